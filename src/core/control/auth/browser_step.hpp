#pragma once
// What a browser sign-in or sign-out is handed: the step that shows an address to the user,
// and the flag that stops its wait.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace control::auth {

// Shared with the caller, who may set it at any time to stop the wait.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag new_cancel_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

// Shows an address of the identity service to the user; the system browser unless a test
// replaces it.
using BrowserStep = std::function<std::expected<void, std::string>(const std::string& address)>;

// The wait for the browser's return, counted on the client's monotonic clock.
inline constexpr std::int64_t kBrowserWaitMs = 180'000;
// The sign-out's wait: past it the login has ended here and the provider is left unconfirmed,
// since a provider that never sends the browser back must not hold the user.
inline constexpr std::int64_t kSignOutWaitMs = 10'000;
inline constexpr int kPollMs = 50;

}  // namespace control::auth
