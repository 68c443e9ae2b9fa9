#pragma once
// Browser sign-in with OpenID Connect: authorization code with PKCE and state, answered to a
// one-shot listener on 127.0.0.1.
#include <expected>
#include <string>

#include "core/control/auth/browser_step.hpp"
#include "core/control/auth/token.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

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

}  // namespace control::auth
