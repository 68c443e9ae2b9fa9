#pragma once
// Sending the diagnostics logs to the studio's diagnostics endpoint, each file once per size and
// service address, remembered in a ".sent" marker next to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"

namespace media_diagnostics::inline sending {

// One blocking pass over the log folder; every failure only skips a file or ends the pass.
// Whether the service took every log that was due (none due counts as taken): false for a
// studio id that makes no path or a send the service refused.
bool upload(const control::ControlClient& client, std::string_view tenant, std::string_view device);

// Whether a folder entry is one of the recorder's own logs: "media-*-*.jsonl".
bool is_log_name(std::string_view name);
// The gzip stream (one member, no name, time 0, level 6) of the bytes; nothing on failure.
std::optional<std::string> gzip(std::string_view data);
// The marker text after sending `key` ("{address} {size}"): other services' lines kept in order.
std::string updated_marker(std::string_view old_marker, std::string_view address,
                           std::string_view key);

}  // namespace media_diagnostics::inline sending
