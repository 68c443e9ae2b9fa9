#pragma once
// Keeping a renewable login on disk, in the client's saved-login file.
#include <expected>
#include <string>

#include "core/control/control_client.hpp"

namespace control::auth {

// The saved-login record {"issuer", "client", "refresh"} as compact JSON, members in this order.
std::string saved_login_text(const LoginSession& session);

// Writes the login when it is to be kept (persist and a refresh token); a persisting login
// without refresh token removes the file instead. A store that cannot write is logged and the
// login lives in memory only; only a failure to serialise is an error.
std::expected<void, std::string> save_login(const ControlClient& client,
                                            const LoginSession& session);

}  // namespace control::auth
