#pragma once
// The rule every file-store address must pass before the client sends anything to it.
#include <expected>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"

namespace control::materials {

// https anywhere; plain http only to a loopback address (not "localhost") while the client's
// own service is on loopback; no user, password or fragment. The URL parsed, or the user's text.
std::expected<Url, std::string> check_transfer_url(const ControlClient& client,
                                                   std::string_view url);

}  // namespace control::materials
