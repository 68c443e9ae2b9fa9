/*
 * Builds the service client's requests and holds the state they depend on: the login, its renewal
 * and the pending writes. A write starts in signed_in, which gets a token from bearer_token and,
 * if keyed, an idempotency key from the pending requests. exchange then sends it, and settle, told
 * how that went, decides whether the pending entry can go. The methods are const because the state
 * they change sits in a Shared block behind a pointer.
 */
#include "core/control/control_client.hpp"

#include <mutex>

#include <fmt/format.h>

#include "core/base/digest.hpp"
#include "core/control/data_folders.hpp"
#include "core/control/guarded.hpp"
#include "core/control/service_address.hpp"

namespace control {
namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

}  // namespace

// The state that const methods change. The session has its own lock in Guarded, and renewal_mutex
// covers the two renewal functions. The clock is a plain pointer and not owned, so one given in
// the options must outlive the clients that use it.
struct ControlClient::Shared {
  explicit Shared(const ClientOptions& options)
      : agent(std::make_shared<HttpAgent>(options.agent)),
        clock(options.clock ? options.clock : &base::system_clock()) {}
  Shared(std::shared_ptr<HttpAgent> shared_agent, const base::Clock* shared_clock)
      : agent(std::move(shared_agent)), clock(shared_clock) {}
  PendingRequests pending;
  std::shared_ptr<HttpAgent> agent;
  Guarded<std::optional<LoginSession>> session;
  const base::Clock* clock;
  std::mutex renewal_mutex;
  // Once set, this wins over sign_in_renewal, even if the function it holds is empty; an expired
  // token then cannot be renewed.
  std::optional<TokenRenewal> replaced_renewal;
  TokenRenewal sign_in_renewal;
};

// Matches any two dots in a row, so a harmless "a..b" is refused along with a real parent step.
bool has_dot_dot(std::string_view text) {
  return text.find("..") != std::string_view::npos;
}

std::expected<ControlClient, std::string> ControlClient::create(std::string_view address,
                                                                ClientOptions options) {
  auto base = normalize_service_address(address);
  if (!base) return std::unexpected(base.error());
  // Request paths such as "v1/x" are resolved against this address, so with the root as its path
  // they land at "/v1/x".
  if (base->path() != "/") return std::unexpected("服务地址不能包含路径");
  auto shared = std::make_shared<Shared>(options);
  auto folder = options.login_folder ? options.login_folder : saved_login_dir();
  return ControlClient(std::move(*base), LoginStore(std::move(folder)), std::move(shared));
}

PendingRequests& ControlClient::pending() const {
  return shared_->pending;
}
HttpAgent& ControlClient::agent() const {
  return *shared_->agent;
}

// The new client uses the same HTTP agent and clock and is given this one's store, but it starts
// with no pending requests and no renewal. Its access token therefore cannot be renewed until a
// renewal is set on it.
ControlClient ControlClient::with_own_login(LoginSession session) const {
  auto shared = std::make_shared<Shared>(shared_->agent, shared_->clock);
  shared->session.with([&](auto& slot) { slot = std::move(session); });
  return ControlClient(base_, store_, std::move(shared));
}
const base::Clock& ControlClient::clock() const {
  return *shared_->clock;
}
std::expected<void, std::string> ControlClient::set_session(
    std::optional<LoginSession> session) const {
  if (!shared_->session.with([&](auto& slot) { slot = std::move(session); }))
    return std::unexpected(std::string(kNoSessionStateText));
  return {};
}

std::expected<std::optional<LoginSession>, std::string> ControlClient::session() const {
  std::optional<LoginSession> copy;
  if (!shared_->session.with([&](auto& slot) { copy = slot; }))
    return std::unexpected(std::string(kNoSessionStateText));
  return copy;
}

std::expected<std::optional<LoginSession>, std::string> ControlClient::take_session() const {
  std::optional<LoginSession> taken;
  // Reading and emptying the slot happen under one hold of the lock, so of two sign-outs at once
  // only one gets the login.
  if (!shared_->session.with([&](auto& slot) { taken = std::exchange(slot, std::nullopt); }))
    return std::unexpected(std::string(kNoSessionStateText));
  return taken;
}

std::expected<void, std::string> ControlClient::modify_session(
    const std::function<void(std::optional<LoginSession>&)>& fn) const {
  if (!shared_->session.with(fn)) return std::unexpected(std::string(kNoSessionStateText));
  return {};
}

void ControlClient::set_token_renewal(TokenRenewal renewal) const {
  std::lock_guard lock(shared_->renewal_mutex);
  shared_->replaced_renewal = std::move(renewal);
}

void ControlClient::use_sign_in_renewal(TokenRenewal renewal) const {
  std::lock_guard lock(shared_->renewal_mutex);
  shared_->sign_in_renewal = std::move(renewal);
}

// Runs under the session lock from the expiry check to the stored result. Callers that arrive
// during a renewal wait and then find the new token, instead of spending the same refresh token a
// second time. The renewal must not call this client's session methods or bearer_token, since they
// need the lock already held here.
std::expected<std::string, std::string> ControlClient::bearer_token() const {
  std::expected<std::string, std::string> result = std::unexpected(std::string("请先登录"));
  const bool locked = shared_->session.with([&](std::optional<LoginSession>& session) {
    if (!session) return;
    // The 30-second margin keeps a token from running out on its way to the service. With an
    // expiry of 1,300,000 ms it is still handed out at 1,269,999 and renewed from 1,270,000.
    if (session->expires_at_ms > clock().unix_ms() + 30'000) {
      result = session->access_token;
      return;
    }
    TokenRenewal renewal;
    {
      // The function is copied and the mutex released before the renewal runs, so setting a
      // renewal does not have to wait for a network exchange.
      std::lock_guard lock(shared_->renewal_mutex);
      renewal = shared_->replaced_renewal ? *shared_->replaced_renewal : shared_->sign_in_renewal;
    }
    if (!renewal) {
      result = std::unexpected(std::string("登录已过期，请重新登录"));
      return;
    }
    // Renew a copy so that a failed renewal leaves the session as it was.
    LoginSession renewed = *session;
    if (auto done = renewal(*this, renewed); !done) {
      result = std::unexpected(done.error());
      return;
    }
    *session = std::move(renewed);
    result = session->access_token;
  });
  if (!locked) return std::unexpected(std::string(kNoSessionStateText));
  return result;
}

// Authorization, when given, is the first header; signed_in_keyed relies on that when it inserts
// its key.
HttpRequest ControlClient::build(std::string_view method, std::string url,
                                 std::optional<std::string> authorization,
                                 std::optional<std::string> idempotency_key,
                                 std::optional<std::pair<std::string_view, std::string>> body) {
  HttpRequest request;
  request.method = std::string(method);
  request.url = std::move(url);
  if (authorization) request.headers.emplace_back("Authorization", std::move(*authorization));
  if (idempotency_key) request.headers.emplace_back("Idempotency-Key", std::move(*idempotency_key));
  if (body) {
    request.headers.emplace_back("Content-Type", std::string(body->first));
    request.body = std::move(body->second);
  }
  return request;
}

// The body chooses the method: none makes a GET, one makes a POST, as identity_provider does with
// its form.
HttpRequest ControlClient::anonymous(const Url& url, const std::optional<Json>& body) {
  if (!body) return build("GET", url.href(), std::nullopt, std::nullopt, std::nullopt);
  return build("POST", url.href(), std::nullopt, std::nullopt,
               std::pair{kJsonType, base::json::dump(*body)});
}

HttpRequest ControlClient::with_token(const Url& url, std::string_view access_token) {
  return build("GET", url.href(), "Bearer " + std::string(access_token), std::nullopt,
               std::nullopt);
}

HttpRequest ControlClient::identity_provider(const Url& url, std::optional<std::string> form_body) {
  if (!form_body) return build("GET", url.href(), std::nullopt, std::nullopt, std::nullopt);
  return build("POST", url.href(), std::nullopt, std::nullopt,
               std::pair{kFormType, std::move(*form_body)});
}

std::expected<ControlClient::Outgoing, std::string> ControlClient::signed_in(
    std::string_view method, std::string_view path, const std::optional<Json>& body,
    Keys keys) const {
  if (!(path.starts_with("v1/") || path.starts_with("asset-api/v1/")) || has_dot_dot(path))
    return std::unexpected("请求路径无效");
  auto url = Url::parse(path, &base_);
  if (!url) return std::unexpected("请求路径无效");
  // Checked before a token is fetched, so the bearer token is not put on a request to another
  // origin.
  if (!url->same_origin(base_)) return std::unexpected("请求来源无效");
  auto token = bearer_token();
  if (!token) return std::unexpected(token.error());
  if (method != "POST" && method != "GET" && method != "PUT")
    return std::unexpected("请求方法无效");
  Outgoing outgoing;
  // Only writes carry a body; only keyed writes a pending entry, so a GET needs neither its text
  // nor its digest.
  if (method == "GET") {
    outgoing.request = build(method, url->href(), "Bearer " + *token, std::nullopt, std::nullopt);
    return outgoing;
  }
  // A missing body is sent as {} and digested as that text, so leaving it out and passing an empty
  // object give the same request key.
  std::string body_text = base::json::dump(body ? *body : Json::object());
  std::optional<std::string> key;
  if (keys == Keys::idempotent) {
    // The same method, path and body text give the same request key, so a repeated write is looked
    // up under its earlier entry, while a change in any of the three makes a new one.
    outgoing.request_key =
        fmt::format("{}:{}::{}", method, path, base::hex_lower(base::sha256(body_text)));
    key = shared_->pending.idempotency_key(outgoing.request_key);
    // No value means that the pending state could not be used; an empty key means that too many
    // writes are still unsettled.
    if (!key) return std::unexpected(std::string(kNoPendingStateText));
    if (key->empty()) return std::unexpected("待核对请求过多，请重新登录后核对操作结果");
    outgoing.keyed = true;
  }
  outgoing.request = build(method, url->href(), "Bearer " + *token, std::move(key),
                           std::pair{kJsonType, std::move(body_text)});
  return outgoing;
}

std::expected<ControlClient::Outgoing, std::string> ControlClient::signed_in_keyed(
    std::string_view method, std::string_view path, const Json& body,
    std::string idempotency_key) const {
  // Keys::none leaves keyed false, so the caller's key does not enter the pending requests and
  // settle does nothing for this request.
  auto outgoing = signed_in(method, path, body, Keys::none);
  if (!outgoing || method == "GET") return outgoing;
  // The key goes with the other headers, before the body's type.
  auto& headers = outgoing->request.headers;
  // build put Authorization at index 0 and Content-Type after it, so the key goes in at index 1.
  headers.insert(headers.begin() + 1, {"Idempotency-Key", std::move(idempotency_key)});
  return outgoing;
}

std::expected<HttpAnswer, std::string> ControlClient::exchange(const Outgoing& outgoing,
                                                               BodyConsumer* consumer) const {
  auto answer = shared_->agent->send(outgoing.request, kSuccessBodyLimit, consumer);
  if (!answer) return std::unexpected("网络请求未完成，请刷新后核对结果");
  return std::move(*answer);
}

// Removes a keyed write's pending entry once its outcome is final: the caller read the answer, or
// the service refused with a 4xx. After a 408, a 429 or a 5xx that was not read, the write may
// still have to be repeated, so its entry stays. With read_ok false, a 409 removes it and a 503
// keeps it. A returned text is an error; nullopt means that nothing went wrong, whether or not the
// entry was removed.
std::optional<std::string> ControlClient::settle(const Outgoing& outgoing, int status,
                                                 bool read_ok) const {
  if (!outgoing.keyed) return std::nullopt;
  const bool settled =
      read_ok || (status >= 400 && status <= 499 && status != 408 && status != 429);
  if (settled && !shared_->pending.remove(outgoing.request_key))
    return std::string(kNoPendingStateText);
  return std::nullopt;
}

}  // namespace control
