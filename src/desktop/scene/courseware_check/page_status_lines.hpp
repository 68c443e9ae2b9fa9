#pragma once
// The courseware self-check's report of the board's page windows.
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/scene/board_media.hpp"

namespace scene::courseware_check {

// One line "ready={} frames={} error={} url={}" per page window, from its last status.
std::vector<std::string> page_status_lines(
    const std::unordered_map<Id, WebPageHost, IdHash>& pages);

}  // namespace scene::courseware_check
