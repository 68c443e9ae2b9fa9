#pragma once
// ControlClient: the one object through which the client talks to the classroom service. Copies
// are cheap and share the HTTP agent, the pending writes and the login session.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/control/answer.hpp"
#include "core/control/http_agent.hpp"
#include "core/control/login_session.hpp"
#include "core/control/login_store.hpp"
#include "core/control/pending_requests.hpp"
#include "core/control/service_address.hpp"

namespace control {

class ControlClient;

// Renews the session in place (called with the session lock held); an error text otherwise.
using TokenRenewal =
    std::function<std::expected<void, std::string>(const ControlClient&, LoginSession&)>;

struct ClientOptions {
  HttpAgent::Settings agent{};
  const base::Clock* clock = nullptr;  // the system clock when none
  // The saved-login folder; the user's own ("PeluClass/login" in the local data folder) when none.
  std::optional<std::filesystem::path> login_folder;
};

inline constexpr std::string_view kNoSessionStateText = "登录状态不可用";
inline constexpr std::string_view kNoPendingStateText = "请求状态不可用";

class ControlClient {
 public:
  // Validates and normalises the address; a client with no login and no pending writes.
  static std::expected<ControlClient, std::string> create(std::string_view address,
                                                          ClientOptions options = {});

  const Url& base_address() const { return base_; }
  // The normalised base address, "https://host[:port]/".
  std::string address_text() const { return base_.href(); }
  const LoginStore& login_store() const { return store_; }
  PendingRequests& pending() const;
  HttpAgent& agent() const;
  const base::Clock& clock() const;

  // The shared login session (none: signed out).
  std::expected<void, std::string> set_session(std::optional<LoginSession> session) const;
  std::expected<std::optional<LoginSession>, std::string> session() const;
  // Takes the session out under its lock: the client is signed out from then on.
  std::expected<std::optional<LoginSession>, std::string> take_session() const;
  // Runs fn on the session under its lock.
  std::expected<void, std::string> modify_session(
      const std::function<void(std::optional<LoginSession>&)>& fn) const;
  // How expiring tokens are renewed: the sign-in's renewal (auth::refresh) unless replaced;
  // without one, renewal fails as for a login without a refresh token.
  void set_token_renewal(TokenRenewal renewal) const;

  // The access token, renewed first when it runs out within 30 seconds.
  std::expected<std::string, std::string> bearer_token() const;

  // The signed-in request: path rules, same origin, bearer token, idempotent writes.
  template <class Answer>
  std::expected<Answer, std::string> request(std::string_view method, std::string_view path,
                                             const std::optional<Json>& body = std::nullopt) const;

  // Every item of a list that the service sends page by page.
  template <class Item>
  std::expected<std::vector<Item>, std::string> get_all_pages(std::string_view path) const;

  static std::string unavailable_error() { return "服务暂时无法完成请求"; }

 private:
  // The executor's steps, shared by request and get_all_pages.
  struct Prepared {
    std::string method;
    std::string url;
    std::string authorization;
    std::string body_text;                       // empty for GET
    std::string request_key;                     // empty for GET
    std::optional<std::string> idempotency_key;  // POST and PUT
  };
  std::expected<Prepared, std::string> prepare(std::string_view method, std::string_view path,
                                               const std::optional<Json>& body) const;
  std::expected<HttpAnswer, std::string> exchange(const Prepared& prepared) const;
  // Drops or keeps the pending entry after an answer; an error text when its lock is broken.
  std::optional<std::string> settle(const Prepared& prepared, int status, bool read_ok) const;

  struct Shared;
  ControlClient(Url base, LoginStore store, std::shared_ptr<Shared> shared)
      : base_(std::move(base)), store_(std::move(store)), shared_(std::move(shared)) {}

  Url base_;
  LoginStore store_;
  std::shared_ptr<Shared> shared_;
};

// True when `text` holds two consecutive full stops anywhere.
bool has_dot_dot(std::string_view text);

template <class Answer>
std::expected<Answer, std::string> ControlClient::request(std::string_view method,
                                                          std::string_view path,
                                                          const std::optional<Json>& body) const {
  auto prepared = prepare(method, path, body);
  if (!prepared) return std::unexpected(prepared.error());
  auto answer = exchange(*prepared);
  if (!answer) return std::unexpected(answer.error());
  auto result = read_response<Answer>(*answer);
  if (auto broken = settle(*prepared, answer->status, result.has_value()))
    return std::unexpected(*broken);
  return result;
}

}  // namespace control
