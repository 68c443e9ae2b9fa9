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
#include <utility>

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
  // How expiring tokens are renewed: the renewal of the sign-in that installed the login
  // (auth::refresh) unless set_token_renewal replaced it; without one, renewal fails as for a
  // login without a refresh token. The sign-in builds on this client, so it hands its renewal in.
  void set_token_renewal(TokenRenewal renewal) const;
  void use_sign_in_renewal(TokenRenewal renewal) const;

  // The access token, renewed first when it runs out within 30 seconds.
  std::expected<std::string, std::string> bearer_token() const;
  // The same token, for a hosted page that asks for one.
  std::expected<std::string, std::string> access_token() const { return bearer_token(); }

  // A client on the same address and HTTP agent with a login and pending writes of its own and
  // no renewal: what a guest's access is held in. This client is left as it was.
  ControlClient with_own_login(LoginSession session) const;

  // The one request builder: every request the client sends is one of its named forms, so that the
  // headers are put together in one place (Authorization, Idempotency-Key, Content-Type).
  struct Outgoing {
    HttpRequest request;
    std::string request_key;  // the pending entry of a keyed write; empty otherwise
    bool keyed = false;       // carries an Idempotency-Key
  };
  enum class Keys { idempotent, none };
  // Signed in: a service path under the path rules, on the service's origin, with the bearer
  // token (renewed first when it runs out within 30 seconds). POST and PUT carry the JSON body
  // (an empty object when none) and, unless `keys` is none, the write's Idempotency-Key. A keyed
  // write leaves a pending entry that only request settles, so callers of their own send unkeyed.
  std::expected<Outgoing, std::string> signed_in(std::string_view method, std::string_view path,
                                                 const std::optional<Json>& body,
                                                 Keys keys = Keys::idempotent) const;
  // Signed in, with an Idempotency-Key the caller derives from what the write stands for, so
  // that a repeat after a lost answer is recognised even from a later run; no pending entry.
  std::expected<Outgoing, std::string> signed_in_keyed(std::string_view method,
                                                       std::string_view path, const Json& body,
                                                       std::string idempotency_key) const;
  // Anonymous: an address on the service, without Authorization or key; a POST when there is a
  // body (JSON), a GET otherwise.
  static HttpRequest anonymous(const Url& url, const std::optional<Json>& body);
  // With a given token: a GET on the service with a bearer token not installed yet.
  static HttpRequest with_token(const Url& url, std::string_view access_token);
  // Identity provider: an address of the identity service itself; a POST of a form body when
  // there is one, a GET otherwise.
  static HttpRequest identity_provider(const Url& url, std::optional<std::string> form_body);

  // The signed-in request: path rules, same origin, bearer token, idempotent writes.
  template <class Answer>
  std::expected<Answer, std::string> request(std::string_view method, std::string_view path,
                                             const std::optional<Json>& body = std::nullopt) const;

  // As request, with the answer's Date header (none when it had none).
  template <class Answer>
  std::expected<std::pair<Answer, std::optional<std::string>>, std::string> request_dated(
      std::string_view method, std::string_view path,
      const std::optional<Json>& body = std::nullopt) const;

  // Every item of a list that the service sends page by page.
  template <class Item>
  std::expected<std::vector<Item>, std::string> get_all_pages(std::string_view path) const;

  static std::string unavailable_error() { return "服务暂时无法完成请求"; }

 private:
  static HttpRequest build(std::string_view method, std::string url,
                           std::optional<std::string> authorization,
                           std::optional<std::string> idempotency_key,
                           std::optional<std::pair<std::string_view, std::string>> body);
  // The executor's steps after signed_in, shared by request and get_all_pages.
  // A body that `consumer` takes is read by it as it arrives.
  std::expected<HttpAnswer, std::string> exchange(const Outgoing& outgoing,
                                                  BodyConsumer* consumer = nullptr) const;
  // Drops or keeps the pending entry after an answer; an error text when its lock is broken.
  std::optional<std::string> settle(const Outgoing& outgoing, int status, bool read_ok) const;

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
  auto prepared = signed_in(method, path, body);
  if (!prepared) return std::unexpected(prepared.error());
  std::expected<Answer, std::string> result;
  if constexpr (StreamReadable<Answer>) {
    StreamedRead<Answer> streamed;
    auto answer = exchange(*prepared, &streamed);
    if (!answer) return std::unexpected(answer.error());
    result = read_response<Answer>(*answer, streamed);
    if (auto broken = settle(*prepared, answer->status, result.has_value()))
      return std::unexpected(*broken);
    return result;
  }
  auto answer = exchange(*prepared);
  if (!answer) return std::unexpected(answer.error());
  result = read_response<Answer>(*answer);
  if (auto broken = settle(*prepared, answer->status, result.has_value()))
    return std::unexpected(*broken);
  return result;
}

template <class Answer>
std::expected<std::pair<Answer, std::optional<std::string>>, std::string>
ControlClient::request_dated(std::string_view method, std::string_view path,
                             const std::optional<Json>& body) const {
  auto prepared = signed_in(method, path, body);
  if (!prepared) return std::unexpected(prepared.error());
  auto answer = exchange(*prepared);
  if (!answer) return std::unexpected(answer.error());
  auto result = read_response<Answer>(*answer);
  if (auto broken = settle(*prepared, answer->status, result.has_value()))
    return std::unexpected(*broken);
  if (!result) return std::unexpected(result.error());
  return std::pair{std::move(*result), std::move(answer->date)};
}

}  // namespace control
