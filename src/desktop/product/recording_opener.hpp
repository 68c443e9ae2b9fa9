#pragma once
// Playing a lesson's recording: the local MP4 when the recordings folder holds it, else the
// service's address in the browser.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/url.hpp"
#include "core/control/control_client.hpp"
#include "desktop/product/window_parts.hpp"

namespace product {

// The recording's MP4 in `folder`, as a canonical path, only when it is a regular file (no link,
// no device or pipe) whose real path lies inside the folder's real path.
std::optional<std::filesystem::path> playable_local_recording(const std::filesystem::path& folder,
                                                              std::string_view recording_id);

// The service's recording link when it may be played for a client of that service: https, or
// plain http to a loopback address while the service itself is on loopback (https alone
// without a client); no user, password or fragment.
std::optional<base::Url> playable_recording_link(
    const std::optional<control::ControlClient>& client, std::string_view link);

// xdg-open with the absolute path, started directly (no shell).
OpenResult open_local_file(const std::filesystem::path& file);

}  // namespace product
