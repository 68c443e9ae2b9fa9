/*
 * Turns an e-mail code, a password or a saved refresh token into an installed login. verify and
 * refresh_tokens follow the same path: post to the service, let check_tokens fill a fresh
 * LoginSession, write it with save_login, then hand it to install_login. Because the checks come
 * first, a malformed token pair reaches neither the disk nor the running client.
 */
#include "core/control/auth/email_auth.hpp"

#include "core/control/anonymous.hpp"
#include "core/control/auth/save_login.hpp"
#include "core/control/auth/session.hpp"

namespace control::auth::email_auth {
namespace {

// The access token starts empty because check_tokens fills it in later; the issuer is the constant
// that refresh_tokens compares with a saved login.
LoginSession email_session(const ControlClient& client, bool keep) {
  LoginSession session = LoginSession::for_access_token("", client.clock().unix_ms());
  session.issuer = std::string(kEmailIssuer);
  session.persist = keep;
  return session;
}

}  // namespace

std::expected<Challenge, std::string> request_code(const ControlClient& client,
                                                   const std::string& email) {
  return login_service_post<Challenge>(client, "v1/auth/email/code", Json{{"email", email}});
}

std::expected<void, std::string> verify(const ControlClient& client, const std::string& email,
                                        const std::string& challenge, const std::string& code,
                                        const std::optional<std::string>& password, bool keep) {
  // The presence of the optional decides the route, not its content: an empty but present password
  // still goes to the password endpoint.
  auto tokens = password
                    ? login_service_post<Tokens>(client, "v1/auth/email/password",
                                                 Json{{"email", email}, {"password", *password}})
                    : login_service_post<Tokens>(
                          client, "v1/auth/email/verify",
                          Json{{"email", email}, {"challenge", challenge}, {"code", code}});
  if (!tokens) return std::unexpected(tokens.error());
  LoginSession session = email_session(client, keep);
  if (auto checked = check_tokens(session, *tokens, client.clock().unix_ms()); !checked)
    return std::unexpected(checked.error());
  if (auto saved = auth::save_login(client, session); !saved) return std::unexpected(saved.error());
  // The pending state must be gone before the new login is installed; if it cannot be cleared,
  // verify fails and install_login is not reached.
  if (!client.pending().clear()) return std::unexpected(std::string(kNoPendingStateText));
  return install_login(client, std::move(session));
}

std::expected<void, std::string> check_tokens(LoginSession& session, const Tokens& tokens,
                                              std::int64_t now_unix_ms) {
  // Both limits are inclusive, so 1 and 900 pass while 0 and 901 fail. Returning here, ahead of
  // the assignments, leaves the caller's session as it was.
  if (tokens.access_token.size() != 43 || tokens.refresh_token.size() != 43 ||
      tokens.expires_in < 1 || tokens.expires_in > 900)
    return std::unexpected("登录凭证格式无效");
  session.access_token = tokens.access_token;
  session.refresh = tokens.refresh_token;
  // Seconds become an absolute time in milliseconds: with now_unix_ms at 1,000,000 and a lifetime
  // of 900 the session expires at 1,900,000.
  session.expires_at_ms = now_unix_ms + static_cast<std::int64_t>(tokens.expires_in) * 1000;
  return {};
}

std::expected<void, std::string> set_password(const ControlClient& client,
                                              const std::string& password) {
  // A signed-in write the service does not match by key: it goes without one.
  auto outgoing = client.signed_in("POST", "v1/auth/email/password/set",
                                   Json{{"password", password}}, ControlClient::Keys::none);
  if (!outgoing) return std::unexpected(outgoing.error());
  auto answer = client.agent().send(outgoing->request, kSuccessBodyLimit);
  if (!answer) return std::unexpected("无法设置密码");
  if (auto read = read_response<Json>(*answer); !read) return std::unexpected(read.error());
  return {};
}

std::expected<bool, std::string> refresh_tokens(const ControlClient& client,
                                                const auth::Saved& saved) {
  // A login from another issuer is no error: false tells the caller that nothing was restored, and
  // no request is sent.
  if (saved.issuer != kEmailIssuer) return false;
  LoginSession session = email_session(client, true);
  session.refresh = saved.refresh;
  auto url = resolve_anonymous(client, "v1/auth/email/refresh");
  if (!url) return std::unexpected("登录地址无效");
  auto answer = send_anonymous(client, *url, Json{{"refreshToken", saved.refresh}});
  if (!answer) return std::unexpected("登录服务暂时无法连接");
  // Only a 401 discards the saved login. A failed connection or an unreadable answer returns an
  // error and leaves the file, so a later start can try again.
  if (answer->status == 401) {
    if (!client.login_store().clear(client.address_text()))
      return std::unexpected("无法清除过期登录信息");
    return false;
  }
  auto tokens = read_response<Tokens>(*answer);
  if (!tokens) return std::unexpected(tokens.error());
  if (auto checked = check_tokens(session, *tokens, client.clock().unix_ms()); !checked)
    return std::unexpected(checked.error());
  // The answer carries a refresh token of its own, which check_tokens has put in the session, so
  // it is saved before the session is moved into install_login.
  if (auto kept = auth::save_login(client, session); !kept) return std::unexpected(kept.error());
  if (auto set = install_login(client, std::move(session)); !set)
    return std::unexpected(set.error());
  return true;
}

std::expected<void, std::string> logout(const ControlClient& client,
                                        const std::string& refresh_token) {
  auto answer = login_service_post<Json>(client, "v1/auth/email/logout",
                                         Json{{"refreshToken", refresh_token}});
  if (!answer) return std::unexpected(answer.error());
  return {};
}

}  // namespace control::auth::email_auth
