/*
 * Carries a login from its saved record through renewal to sign-out. restore_login rebuilds a
 * session from the record and the freshly fetched configuration, renews it through refresh and
 * installs it. install_login also registers refresh as the client's renewal, so that bearer_token
 * can call it when the access token nears its end. logout takes the session out of the client
 * first, then clears the pending writes and the saved file, and only then turns to the remote
 * services.
 */
#include "core/control/auth/session.hpp"

#include "core/base/log.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/auth/discovery.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/provider_logout.hpp"
#include "core/control/auth/records.hpp"
#include "core/control/auth/save_login.hpp"
#include "core/control/auth/system_browser.hpp"
#include "core/control/auth/token.hpp"
#include "core/control/sign_in_config.hpp"

namespace control::auth {

namespace {
constexpr std::string_view kTarget = "core::control::auth";
}

std::expected<bool, std::string> restore_login(const ControlClient& client) {
  auto loaded = client.login_store().load(client.address_text());
  if (!loaded) {
    base::log::warn(kTarget, "Saved login unavailable ({}); showing login", loaded.error().kind);
    // A store that cannot be read counts as no login, while a record that loads but does not parse
    // is returned as an error.
    return false;
  }
  if (!*loaded) return false;
  auto saved = Saved::from_slice(**loaded);
  if (!saved) return std::unexpected("保存的登录数据无效，请重新登录");

  auto config = fetch_config(client);
  if (!config) return std::unexpected(config.error());
  // E-mail logins branch off before the issuer and client comparison, which is for
  // identity-service logins.
  if (config->method == "email") return email_auth::refresh_tokens(client, *saved);
  // A refresh token belongs to the issuer and client it was made for, so after a change of either
  // the record counts as nothing to restore.
  if (config->development_only || saved->issuer != config->issuer ||
      saved->client != config->client_id)
    return false;
  auto discovery = discover(client, *config);
  if (!discovery) return std::unexpected(discovery.error());

  LoginSession session;
  session.issuer = config->issuer;
  session.client = config->client_id;
  session.token_endpoint = discovery->token_endpoint;
  session.revocation_endpoint = discovery->revocation_endpoint;
  session.end_session_endpoint = discovery->end_session_endpoint;
  session.refresh = saved->refresh;
  // Without this, save_login would return early inside refresh, and a refresh token replaced by
  // the renewal would not reach the file.
  session.persist = true;
  // The session has no access token of its own yet; it is installed only once the renewal has
  // filled that in.
  if (auto renewed = refresh(client, session); !renewed) return std::unexpected(renewed.error());
  if (auto set = install_login(client, std::move(session)); !set)
    return std::unexpected(set.error());
  return true;
}

std::expected<void, std::string> refresh(const ControlClient& client, LoginSession& session) {
  // Changes go into this copy, which replaces session as the last step, so an error on the way
  // leaves the caller's login as it was.
  LoginSession renewed = session;
  if (session.issuer == kEmailIssuer) {
    if (!session.refresh) return std::unexpected("请重新登录");
    auto tokens = login_service_post<email_auth::Tokens>(client, "v1/auth/email/refresh",
                                                         Json{{"refreshToken", *session.refresh}});
    if (!tokens) return std::unexpected(tokens.error());
    if (auto checked = email_auth::check_tokens(renewed, *tokens, client.clock().unix_ms());
        !checked)
      return std::unexpected(checked.error());
  } else {
    if (!session.refresh) return std::unexpected("登录已过期，请重新登录");
    auto token = exchange_token(client, session.token_endpoint,
                                {{"grant_type", "refresh_token"},
                                 {"client_id", session.client},
                                 {"refresh_token", *session.refresh}});
    if (!token) return std::unexpected(token.error());
    if (auto applied = apply_token(renewed, *token, client.clock().unix_ms()); !applied)
      return std::unexpected(applied.error());
  }
  if (auto saved = save_login(client, renewed); !saved) return std::unexpected(saved.error());
  session = std::move(renewed);
  return {};
}

std::expected<void, std::string> install_login(const ControlClient& client, LoginSession session) {
  // The renewal is registered before the session, so another thread that finds the new session
  // also finds the means to renew it.
  client.use_sign_in_renewal(&refresh);
  return client.set_session(std::move(session));
}

std::expected<SignOut, std::string> logout(const ControlClient& client, const CancelFlag& cancel) {
  return logout(client, cancel, &open_system_browser);
}

std::expected<SignOut, std::string> logout(const ControlClient& client, const CancelFlag& cancel,
                                           const BrowserStep& browser) {
  // The steps below work on the taken session, since bearer_token finds none in the client from
  // here on. A renewal under way holds the session lock, so this waits for it and takes its
  // refresh token, not the one it replaced.
  auto taken = client.take_session();
  if (!taken) return std::unexpected(taken.error());
  if (!client.pending().clear()) return std::unexpected(std::string(kNoPendingStateText));
  if (!client.login_store().clear(client.address_text()))
    return std::unexpected("无法清除本机登录信息，请重试");
  const auto& session = *taken;
  // Even with nobody signed in, the pending writes and the saved file have been cleared by now.
  if (!session) return SignOut{};
  // The login is gone locally whatever the services answer; a refresh token or a provider
  // session that they still honour is only logged, since the user cannot do more about it
  // than sign out.
  bool remote_done = true;
  SignOut out;
  if (session->issuer == kEmailIssuer) {
    if (session->refresh) remote_done = email_auth::logout(client, *session->refresh).has_value();
  } else {
    // Without a refresh token there is nothing to revoke and remote_done stays true; a token
    // without a revocation endpoint counts as not done.
    if (session->refresh)
      remote_done = session->revocation_endpoint &&
                    revoke_refresh_token(client, *session->revocation_endpoint, session->client,
                                         *session->refresh)
                        .has_value();
    // Revoking the refresh token leaves the provider's own login in the browser: on a shared
    // computer the next person to sign in would be let in as this one without a password.
    if (session->end_session_endpoint) {
      // Only a timed-out or cancelled wait makes provider_confirmed false. Another failure, such
      // as a browser that does not start, leaves it true and shows up in the log alone.
      const auto ended = end_provider_session(client, *session->end_session_endpoint,
                                              session->client, cancel, browser);
      // The browser was shown and the user waited: the wait's end is theirs to know.
      out.provider_confirmed = ended || !(ended.error() == kSignOutTimedOutText ||
                                          ended.error() == kSignOutCancelledText);
      remote_done = ended.has_value() && remote_done;
    }
  }
  if (!remote_done)
    base::log::warn(kTarget, "Local logout complete; remote session revocation unavailable");
  return out;
}

}  // namespace control::auth
