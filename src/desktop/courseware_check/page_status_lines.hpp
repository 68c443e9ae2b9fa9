#pragma once
// The courseware self-check's report of the board's page windows.
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/scene/board_media.hpp"

namespace courseware_check {

// One line "ready={} frames={} error={} url={}" per page window, from its last status.
std::vector<std::string> page_status_lines(
    const std::unordered_map<scene::Id, scene::WebPageHost, scene::IdHash>& pages);

}  // namespace courseware_check
