#pragma once
// The one-shot listener on 127.0.0.1 where the browser comes back to the client: after a
// sign-in with the authorization code, after a sign-out from the identity service's session.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/auth/browser_step.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

// What a wait answers when it ends without the browser's return.
struct WaitTexts {
  std::string_view cancelled;
  std::string_view timed_out;
  std::string_view failed;
};

// A request's answer: none to go on waiting, else the wait's result.
using Answered = std::optional<std::expected<std::string, std::string>>;

class LoopbackListener {
 public:
  // A listener on a free port of 127.0.0.1, or the error text to show.
  static std::expected<LoopbackListener, std::string> open();
  ~LoopbackListener();
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;

  std::uint16_t port() const { return port_; }

  // Answers each connection from this machine with `answer` (handed the accepted socket) until
  // it gives a result, the cancel flag is set or `limit_ms` pass on the client's clock.
  std::expected<std::string, std::string> wait(const ControlClient& client,
                                               const CancelFlag& cancel, const WaitTexts& texts,
                                               const std::function<Answered(int fd)>& answer,
                                               std::int64_t limit_ms = kBrowserWaitMs) const;

 private:
  LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_;
  std::uint16_t port_;
};

}  // namespace control::auth
