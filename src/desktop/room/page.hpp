#pragma once
// The room page's pieces around the classroom window: the banners above it, the side panels
// with their rows, the device check's cover, and the text of the class-ended banner.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "desktop/gui/gui.hpp"

namespace room {

class RoomView;

// "本节课已结束", then " · " and one star line per student in document order.
std::string class_ended_text(const base::json::Json& participants,
                             const std::vector<std::pair<base::json::Json, std::uint64_t>>& counts,
                             const base::json::Json& local_id);

// Lit segments of a level meter of `segments` with `step` (the room meter is 14 by 7, the
// classroom one 5 by 20).
std::uint32_t lit_segments(std::uint32_t level, std::uint32_t segments, std::uint32_t step);
gui::Div level_meter(std::uint32_t level, std::uint32_t segments, std::uint32_t step, float width,
                     float height, float space);

// The banners in their fixed order; empty when none shows.
std::vector<gui::Div> banners(RoomView& view, gui::Context<RoomView>& cx);
gui::Div members_panel(RoomView& view, gui::Context<RoomView>& cx);
gui::Div messages_panel(RoomView& view, gui::Context<RoomView>& cx);
gui::Div device_check_cover(RoomView& view, gui::Context<RoomView>& cx);

}  // namespace room
