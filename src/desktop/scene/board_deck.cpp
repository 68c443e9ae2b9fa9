// The pages of courseware pages: what the window's stepper shows and the turn it posts.
#include "desktop/scene/board.hpp"
#include "desktop/scene/embedded_media.hpp"

namespace scene {

// Joins three records kept per page id: the page count its host got on connecting, the current
// page number and the interaction grant. The turn uses the same answer as its guard, so a page
// without a count or a grant is posted nothing. Posting a turn leaves the stored number alone;
// set_courseware_page changes it.
std::optional<CoursewarePages> EmbeddedMedia::courseware_page_info(const Id& id) const {
  const auto host = state_.page_hosts.find(id);
  if (host == state_.page_hosts.end() || !host->second.courseware() || host->second.turn_pages == 0)
    return std::nullopt;
  CoursewarePages out;
  out.count = host->second.turn_pages;
  if (const auto page = courseware_pages_.find(id); page != courseware_pages_.end())
    out.page = page->second;
  const auto grant = state_.interaction_grants.find(id);
  out.operable = grant != state_.interaction_grants.end() && grant->second;
  return out;
}

void EmbeddedMedia::turn_courseware_page(const Id& id, std::int64_t direction) {
  const auto info = courseware_page_info(id);
  if (!info || !info->operable) return;
  web::Json turn = web::Json::object();
  turn["type"] = "turn";
  turn["dir"] = direction;
  (void)post_courseware_message(id, turn);
}

void EmbeddedMedia::set_courseware_page(const Id& id, std::optional<std::uint64_t> page, Cx& cx) {
  const auto known = courseware_pages_.find(id);
  if (!page) {
    if (known == courseware_pages_.end()) return;
    courseware_pages_.erase(known);
  } else {
    // Only a real change reaches the redraw below: setting page 4 twice notifies once, and
    // clearing an unknown page not at all.
    if (known != courseware_pages_.end() && known->second == *page) return;
    courseware_pages_.insert_or_assign(id, *page);
  }
  cx.notify();
}

}  // namespace scene
