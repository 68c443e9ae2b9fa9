#pragma once
// Ending the identity service's own browser session at sign-out (OpenID RP-initiated logout),
// so that the next person to sign in at this computer meets its login page rather than being
// signed in as the one before.
#include <expected>
#include <string>

#include "core/control/auth/browser_step.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

inline constexpr const char* kSignOutCancelledText = "已取消退出";
inline constexpr const char* kSignOutTimedOutText = "退出超时";

// Opens `endpoint` in the browser with "client_id", a loopback "post_logout_redirect_uri" and a
// "state", then waits (up to kSignOutWaitMs; run it off the UI thread) until the identity
// service sends the browser back with that state, or the cancel flag is set.
std::expected<void, std::string> end_provider_session(const ControlClient& client,
                                                      const std::string& endpoint,
                                                      const std::string& client_id,
                                                      const CancelFlag& cancel,
                                                      const BrowserStep& browser);

}  // namespace control::auth
