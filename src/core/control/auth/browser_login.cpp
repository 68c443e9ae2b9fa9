#include "core/control/auth/browser_login.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/base/base64.hpp"
#include "core/base/json.hpp"
#include "core/control/account.hpp"
#include "core/control/auth/callback.hpp"
#include "core/control/auth/discovery.hpp"
#include "core/control/auth/loopback_listener.hpp"
#include "core/control/auth/pkce.hpp"
#include "core/control/auth/save_login.hpp"
#include "core/control/auth/session.hpp"
#include "core/control/auth/system_browser.hpp"
#include "core/control/auth/token.hpp"
#include "core/control/sign_in_config.hpp"

namespace control::auth {
namespace {

bool cancelled(const CancelFlag& cancel) {
  return cancel && cancel->load();
}

}  // namespace

std::optional<std::string> authorization_address(const std::string& endpoint,
                                                 const FormPairs& pairs) {
  auto url = base::Url::parse(endpoint);
  if (!url) return std::nullopt;
  std::string query = url->query().value_or("");
  if (!query.empty()) query += "&";
  query += base::form::encode(pairs);
  url->set_query(std::move(query));
  return url->href();
}

namespace {

// Whether the claims of a JWT carry "nonce" equal to `nonce`. The token came straight from the
// discovered token endpoint, over that origin's connection, so its signature is not what
// vouches for it (OpenID Connect Core 3.1.3.7); the nonce ties it to this sign-in.
bool carries_nonce(const std::string& jwt, const std::string& nonce) {
  const auto first = jwt.find('.');
  const auto second = first == std::string::npos ? first : jwt.find('.', first + 1);
  if (second == std::string::npos) return false;
  std::string text = jwt.substr(first + 1, second - first - 1);
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  if (text.size() % 4 == 1) return false;
  text.append((4 - text.size() % 4) % 4, '=');
  const auto bytes = base::decode_base64(text);
  if (!bytes) return false;
  const base::json::Json claims =
      base::json::Json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (!claims.is_object() || !claims.contains("nonce") || !claims["nonce"].is_string())
    return false;
  return claims["nonce"].get_ref<const std::string&>() == nonce;
}

// Waits for the browser's good callback; every other request is answered and the wait goes on.
std::expected<std::string, std::string> wait_for_code(
    const ControlClient& client, const LoopbackListener& listener, const base::Url& redirect,
    const std::string& state, const std::string& issuer, const CancelFlag& cancel) {
  return listener.wait(client, cancel, {"已取消登录", "登录超时，请重新登录", "登录回调失败"},
                       [&](int fd) -> Answered {
                         auto outcome = read_callback(fd, redirect, state, issuer, client.clock());
                         if (std::holds_alternative<CallbackInvalid>(outcome)) {
                           write_callback_answer(fd, 400, "Invalid login callback.");
                           return std::nullopt;
                         }
                         if (std::holds_alternative<CallbackRefused>(outcome)) {
                           write_callback_answer(fd, 400, "Login cancelled.");
                           return std::unexpected("登录未完成，请重试");
                         }
                         write_callback_answer(fd, 200, "Login received. You can return to Wexa.");
                         return std::get<CallbackCode>(std::move(outcome)).code;
                       });
}

}  // namespace

std::expected<void, std::string> browser_login(const ControlClient& client,
                                               const CancelFlag& cancel) {
  return browser_login(client, cancel, &open_system_browser);
}

std::expected<void, std::string> browser_login(const ControlClient& client,
                                               const CancelFlag& cancel,
                                               const BrowserStep& browser) {
  auto config = fetch_config(client);
  if (!config) return std::unexpected(config.error());
  auto discovery = discover(client, *config);
  if (!discovery) return std::unexpected(discovery.error());

  auto listener = LoopbackListener::open();
  if (!listener) return std::unexpected(listener.error());
  const std::string redirect_text = fmt::format("http://127.0.0.1:{}/callback", listener->port());
  const auto redirect = base::Url::parse(redirect_text);
  if (!redirect) return std::unexpected("无法获取登录回调地址");
  const std::string verifier = code_verifier();
  const std::string state = random_state();
  const std::string challenge = code_challenge(verifier);
  // Ties the ID token to this sign-in: one answered for another request is refused.
  const std::string nonce = random_state();

  FormPairs pairs{{"response_type", "code"},
                  {"client_id", config->client_id},
                  {"redirect_uri", redirect_text},
                  {"scope", "openid profile offline_access"},
                  {"state", state},
                  {"code_challenge", challenge},
                  {"code_challenge_method", "S256"},
                  {"nonce", nonce}};
  // A provider that lists "offline_access" grants it by its own policy for this client; one that
  // does not (or lists no scopes) gives a refresh token, if at all, only after asking the user,
  // so it is asked to.
  const auto& scopes = discovery->scopes_supported;
  if (!scopes || std::ranges::find(*scopes, "offline_access") == scopes->end())
    pairs.emplace_back("prompt", "consent");
  auto address = authorization_address(discovery->authorization_endpoint, pairs);
  if (!address) return std::unexpected("登录地址无效");
  if (auto shown = browser(*address); !shown) return std::unexpected(shown.error());

  auto code = wait_for_code(client, *listener, *redirect, state, config->issuer, cancel);
  if (!code) return std::unexpected(code.error());

  // The answer's "id_token" is not read, let alone verified: who signed in is the classroom
  // service's account for the access token (the proof below), not the ID token's claims.
  auto token = exchange_token(client, discovery->token_endpoint,
                              {{"grant_type", "authorization_code"},
                               {"client_id", config->client_id},
                               {"code", *code},
                               {"redirect_uri", redirect_text},
                               {"code_verifier", verifier}});
  if (!token) return std::unexpected(token.error());
  if (token->id_token && !carries_nonce(*token->id_token, nonce))
    return std::unexpected("登录凭证与本次登录不符");
  if (cancelled(cancel)) return std::unexpected("已取消登录");

  LoginSession session;
  session.issuer = config->issuer;
  session.client = config->client_id;
  session.token_endpoint = discovery->token_endpoint;
  session.revocation_endpoint = discovery->revocation_endpoint;
  session.end_session_endpoint = discovery->end_session_endpoint;
  session.persist = true;
  if (auto applied = apply_token(session, *token, client.clock().unix_ms()); !applied)
    return std::unexpected(applied.error());

  auto account_url = Url::parse("v1/account", &client.base_address());
  if (!account_url) return std::unexpected("登录后无法连接课堂服务");
  auto answer = client.agent().send(ControlClient::with_token(*account_url, session.access_token),
                                    kSuccessBodyLimit);
  if (!answer) return std::unexpected("登录后无法连接课堂服务");
  if (auto account = read_response<Account>(*answer); !account)
    return std::unexpected(account.error());
  if (cancelled(cancel)) return std::unexpected("登录已取消");

  if (!client.pending().clear()) return std::unexpected(std::string(kNoPendingStateText));
  if (auto saved = save_login(client, session); !saved) return std::unexpected(saved.error());
  return install_login(client, std::move(session));
}

}  // namespace control::auth
