#pragma once
// The browser's request to the loopback listener at the end of a sign-in or a sign-out, and the
// plain-text page answered to it.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/clock.hpp"
#include "core/base/url.hpp"

namespace control::auth {

inline constexpr std::size_t kCallbackRequestLimit = 8'192;

struct CallbackCode {
  std::string code;
};
struct CallbackRefused {};
struct CallbackInvalid {
  std::string reason;
};
using CallbackOutcome = std::variant<CallbackCode, CallbackRefused, CallbackInvalid>;

inline constexpr std::int64_t kCallbackReadMs = 2'000;

// Reads one request (at most 8,192 bytes, within kCallbackReadMs on `clock`'s monotonic time)
// from the accepted socket `fd` and checks its path, state and issuer.
CallbackOutcome read_callback(int fd, const base::Url& redirect, std::string_view expected_state,
                              std::string_view expected_issuer, const base::Clock& clock);

// Reads one request as read_callback does: whether it is the browser's return to the redirect's
// path after the identity service ended its session, with the expected state.
bool read_signed_out(int fd, const base::Url& redirect, std::string_view expected_state,
                     const base::Clock& clock);

// Writes a complete plain-text answer; failures are not reported.
void write_callback_answer(int fd, int status, std::string_view body);

}  // namespace control::auth
