#pragma once
// Browser sign-in with OpenID Connect: authorization code with PKCE and state, answered to a
// one-shot listener on 127.0.0.1.
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "core/control/auth/token.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

// Shared with the caller, who may set it at any time to stop the sign-in.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag new_cancel_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

// Shows the authorization address to the user; the system browser unless a test replaces it.
using BrowserStep = std::function<std::expected<void, std::string>(const std::string& address)>;

// Blocks up to about three minutes; run it off the UI thread. Nothing in the client changes
// unless the whole sign-in succeeds.
std::expected<void, std::string> browser_login(const ControlClient& client,
                                               const CancelFlag& cancel,
                                               const BrowserStep& browser);
std::expected<void, std::string> browser_login(const ControlClient& client,
                                               const CancelFlag& cancel);

// The authorization address: the endpoint with the pairs form-encoded after any query it
// already has. Nothing when the endpoint does not parse.
std::optional<std::string> authorization_address(const std::string& endpoint,
                                                 const FormPairs& pairs);

// The listener's wait, counted on the client's monotonic clock.
inline constexpr std::int64_t kBrowserWaitMs = 180'000;
inline constexpr int kPollMs = 50;

}  // namespace control::auth
