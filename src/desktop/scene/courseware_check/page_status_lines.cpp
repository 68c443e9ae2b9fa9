/*
 * Turns the last known status of each page window into one line of text for the check's failure
 * report.
 */
#include "desktop/scene/courseware_check/page_status_lines.hpp"

namespace scene::courseware_check {

std::vector<std::string> page_status_lines(
    const std::unordered_map<Id, WebPageHost, IdHash>& pages) {
  std::vector<std::string> out;
  out.reserve(pages.size());
  // The map is unordered, so the lines come in no fixed order.
  for (const auto& [id, page] : pages) {
    const native::WebStatus& s = page.status;
    out.push_back("ready=" + std::string(s.ready ? "true" : "false") +
                  " frames=" + std::to_string(s.frames) + " error=" + s.error + " url=" + s.url);
  }
  return out;
}

}  // namespace scene::courseware_check
