#pragma once
// Opening an address in the user's default browser.
#include <expected>
#include <string>

namespace control::auth {

// Hands an https address, or an http address on 127.0.0.1, to xdg-open (started directly, no
// shell) and returns without waiting for the browser. The address is parsed and passed on in its
// normalised form; any other address is refused as the opener would refuse it.
std::expected<void, std::string> open_system_browser(const std::string& address);

}  // namespace control::auth
