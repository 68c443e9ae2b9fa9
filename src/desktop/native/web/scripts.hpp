#pragma once
// The scripts added to pages before their own run: the courseware bridge (`pelu`), the app
// bridge (`peluApp`), the fetch shim of package pages, and the click probe of the self-checks.
// Page messages go up as console messages with a reserved prefix, sent only through the
// bridge's own bound function; the host tells them apart by the script's source name.
#include <string>
#include <string_view>

namespace native::web {

inline constexpr std::string_view kMessagePrefix = "\x01pelu:";
inline constexpr std::string_view kBridgeScriptName = "pelu-bridge";

std::string courseware_bridge_script();
// The app bridge with its configuration text embedded.
std::string app_bridge_script(std::string_view configuration_json);
std::string fetch_shim_script();
std::string click_probe_script(std::uint32_t index);
// The call that hands a message to the page's callback, the text carried as a JSON string.
std::string host_call(std::string_view callback, std::string_view text);

}  // namespace native::web
