/*
 * Posts forms to the identity service's token and revocation endpoints and moves a token answer
 * into a session. exchange_token only fetches and parses; its caller passes the result to
 * apply_token, which checks the values before it writes any of them.
 */
#include "core/control/auth/token.hpp"

#include "core/base/url.hpp"

namespace control::auth {
namespace {

// Makes "Bearer" and "bearer" equal for apply_token. Only A to Z are folded, so the result does
// not depend on the locale.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::expected<Token, std::string> exchange_token(const ControlClient& client,
                                                 const std::string& token_endpoint,
                                                 const FormPairs& pairs) {
  // The endpoint's origin was checked as the URL rules read it; sending that reading keeps the
  // code and the refresh token on it, whatever another parser would make of the text.
  auto url = base::Url::parse(token_endpoint);
  if (!url) return std::unexpected("登录服务暂时无法连接");
  auto answer = client.agent().send(
      ControlClient::identity_provider(*url, base::form::encode(pairs)), kTokenAnswerLimit);
  if (!answer) return std::unexpected("登录服务暂时无法连接");
  if (answer->status < 200 || answer->status > 299)
    return std::unexpected("登录已失效或被撤销，请重新登录");
  if (answer->body_failed || answer->body.size() > kTokenAnswerLimit)
    return std::unexpected("登录服务响应无效");
  auto token = Token::from_slice(answer->body);
  if (!token) return std::unexpected("登录服务响应无效");
  return std::move(*token);
}

std::expected<void, std::string> revoke_refresh_token(const ControlClient& client,
                                                      const std::string& revocation_endpoint,
                                                      const std::string& client_id,
                                                      const std::string& refresh_token) {
  auto url = base::Url::parse(revocation_endpoint);
  if (!url) return std::unexpected("登录服务暂时无法连接");
  const FormPairs pairs = {
      {"token", refresh_token}, {"token_type_hint", "refresh_token"}, {"client_id", client_id}};
  // The status alone decides below; the answer's body is not looked at.
  auto answer = client.agent().send(
      ControlClient::identity_provider(*url, base::form::encode(pairs)), kRevocationAnswerLimit);
  if (!answer) return std::unexpected("登录服务暂时无法连接");
  if (answer->status < 200 || answer->status > 299) return std::unexpected("登录服务暂时无法连接");
  return {};
}

std::expected<void, std::string> apply_token(LoginSession& session, const Token& token,
                                             std::int64_t now_unix_ms) {
  // An answer without expires_in is taken to last 300 seconds. Accepted lifetimes run from 1
  // second to 86,400, a day, which also keeps the conversion to milliseconds below far from
  // overflowing.
  const std::uint64_t lifetime = token.expires_in.value_or(300);
  if (!equals_ignoring_ascii_case(token.token_type, "bearer") || token.access_token.empty() ||
      token.access_token.size() > 16'384 || lifetime < 1 || lifetime > 86'400)
    return std::unexpected("登录凭证格式无效");
  // An empty refresh token is refused here, since it would otherwise replace a working one in the
  // session.
  if (token.refresh_token && (token.refresh_token->empty() || token.refresh_token->size() > 16'384))
    return std::unexpected("刷新凭证格式无效");
  session.access_token = token.access_token;
  session.expires_at_ms = now_unix_ms + static_cast<std::int64_t>(lifetime) * 1000;
  // An answer without a refresh token leaves the session's present one in place for the next
  // renewal.
  if (token.refresh_token) session.refresh = token.refresh_token;
  return {};
}

}  // namespace control::auth
