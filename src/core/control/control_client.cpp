#include "core/control/control_client.hpp"

#include <mutex>

#include <fmt/format.h>

#include "core/control/auth/session.hpp"
#include "core/control/data_folders.hpp"
#include "core/control/digest.hpp"
#include "core/control/guarded.hpp"
#include "core/control/service_address.hpp"

namespace control {

struct ControlClient::Shared {
  explicit Shared(const ClientOptions& options)
      : agent(options.agent), clock(options.clock ? options.clock : &base::system_clock()) {}
  PendingRequests pending;
  HttpAgent agent;
  Guarded<std::optional<LoginSession>> session;
  const base::Clock* clock;
  std::mutex renewal_mutex;
  TokenRenewal renewal;
};

bool has_dot_dot(std::string_view text) {
  return text.find("..") != std::string_view::npos;
}

std::expected<ControlClient, std::string> ControlClient::create(std::string_view address,
                                                                ClientOptions options) {
  auto base = normalize_service_address(address);
  if (!base) return std::unexpected(base.error());
  if (base->path() != "/") return std::unexpected("服务地址不能包含路径");
  auto shared = std::make_shared<Shared>(options);
  shared->renewal = &auth::refresh;
  auto folder = options.login_folder ? options.login_folder : saved_login_dir();
  return ControlClient(std::move(*base), LoginStore(std::move(folder)), std::move(shared));
}

PendingRequests& ControlClient::pending() const {
  return shared_->pending;
}
HttpAgent& ControlClient::agent() const {
  return shared_->agent;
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
  shared_->renewal = std::move(renewal);
}

std::expected<std::string, std::string> ControlClient::bearer_token() const {
  std::expected<std::string, std::string> result = std::unexpected(std::string("请先登录"));
  const bool locked = shared_->session.with([&](std::optional<LoginSession>& session) {
    if (!session) return;
    if (session->expires_at_ms > clock().unix_ms() + 30'000) {
      result = session->access_token;
      return;
    }
    TokenRenewal renewal;
    {
      std::lock_guard lock(shared_->renewal_mutex);
      renewal = shared_->renewal;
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

std::expected<ControlClient::Prepared, std::string> ControlClient::prepare(
    std::string_view method, std::string_view path, const std::optional<Json>& body) const {
  if (!(path.starts_with("v1/") || path.starts_with("asset-api/v1/")) || has_dot_dot(path))
    return std::unexpected("请求路径无效");
  auto url = Url::parse(path, &base_);
  if (!url) return std::unexpected("请求路径无效");
  if (!url->same_origin(base_)) return std::unexpected("请求来源无效");
  auto token = bearer_token();
  if (!token) return std::unexpected(token.error());
  Prepared prepared;
  prepared.authorization = "Bearer " + *token;
  if (method != "POST" && method != "GET" && method != "PUT")
    return std::unexpected("请求方法无效");
  prepared.method = std::string(method);
  prepared.url = url->href();
  // Only writes carry a body and a pending entry; a GET needs neither its text nor its digest.
  if (method != "GET") {
    prepared.body_text = base::json::dump(body ? *body : Json::object());
    prepared.request_key =
        fmt::format("{}:{}::{}", method, path, hex_lower(body_digest(prepared.body_text)));
    auto key = shared_->pending.idempotency_key(prepared.request_key);
    if (!key) return std::unexpected(std::string(kNoPendingStateText));
    if (key->empty()) return std::unexpected("待核对请求过多，请重新登录后核对操作结果");
    prepared.idempotency_key = std::move(*key);
  }
  return prepared;
}

std::expected<HttpAnswer, std::string> ControlClient::exchange(const Prepared& prepared) const {
  HttpRequest request;
  request.method = prepared.method;
  request.url = prepared.url;
  request.headers.emplace_back("Authorization", prepared.authorization);
  if (prepared.idempotency_key) {
    request.headers.emplace_back("Idempotency-Key", *prepared.idempotency_key);
    request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    request.body = prepared.body_text;
  }
  auto answer = shared_->agent.send(request, kSuccessBodyLimit);
  if (!answer) return std::unexpected("网络请求未完成，请刷新后核对结果");
  return std::move(*answer);
}

std::optional<std::string> ControlClient::settle(const Prepared& prepared, int status,
                                                 bool read_ok) const {
  if (!prepared.idempotency_key) return std::nullopt;
  const bool settled =
      read_ok || (status >= 400 && status <= 499 && status != 408 && status != 429);
  if (settled && !shared_->pending.remove(prepared.request_key))
    return std::string(kNoPendingStateText);
  return std::nullopt;
}

}  // namespace control
