#pragma once
// What happens to an existing login: restoring the saved one at start, renewing the access token
// before it runs out, and signing out. E-mail logins go through the classroom service's e-mail
// endpoints, others through the identity service's token endpoint.
#include <expected>
#include <string>

#include "core/control/auth/browser_step.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

// True when a saved login was renewed and installed; false when there is none to restore.
std::expected<bool, std::string> restore_login(const ControlClient& client);

// Renews `session` in place (all checks before any change) and keeps it on disk. The client's
// token renewal: it runs under the session lock and takes no lock itself.
std::expected<void, std::string> refresh(const ControlClient& client, LoginSession& session);

// Installs a login made by the sign-in, with its renewal (refresh) for when it runs out.
std::expected<void, std::string> install_login(const ControlClient& client, LoginSession session);

// Clears the login from memory, the pending writes and the disk, then revokes the refresh token:
// an e-mail login's at the classroom service, a browser login's at the identity service's
// revocation endpoint; then ends a browser login's session at the identity service by its
// end-session endpoint in `browser`, waiting for its return at most kSignOutWaitMs, or until
// `cancel` is set (so run it off the UI thread). A failed or impossible remote step is only
// logged; one the user waited for in vain is reported in the result.
struct SignOut {
  bool provider_confirmed = true;  // false: the provider's sign-out step timed out or was cancelled
};
// What the user is told when the login has ended here but the provider did not confirm it.
inline constexpr const char* kSignedOutLocallyText = "已在本机退出登录，身份服务未确认退出";
std::expected<SignOut, std::string> logout(const ControlClient& client, const CancelFlag& cancel,
                                           const BrowserStep& browser);
// The same in the system browser.
std::expected<SignOut, std::string> logout(const ControlClient& client,
                                           const CancelFlag& cancel = new_cancel_flag());

}  // namespace control::auth
