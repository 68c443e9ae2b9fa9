#pragma once
// What the volume check hears of the courseware pages on its board: how many times a page
// connected, and the newest state a page reported (taken out when read).
#include <cstdint>
#include <memory>
#include <optional>

#include "core/base/json.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom_volume_check {

struct PageHeard {
  std::int32_t connects = 0;
  std::optional<base::json::Json> state;
  // The newest state, leaving none behind.
  std::optional<base::json::Json> take_state() { return std::exchange(state, std::nullopt); }
};

// Counts a connect and keeps a reported state (null when the page sent none); others are left.
void hear(PageHeard& heard, const scene::CoursewarePageEvent& event);

// The subscriber: the check drops it at its end.
struct PageWatch {
  std::shared_ptr<PageHeard> heard = std::make_shared<PageHeard>();
  gui::Subscription subscription;
};
gui::Entity<PageWatch> watch_page_events(gui::App& app, const gui::Entity<scene::Board>& board);

}  // namespace classroom_volume_check
