#pragma once
// The classroom's layout rules as plain functions of what the render reads: which popover
// stays open, how wide the camera column covers the board and whether it shows.
#include <cstdint>

#include "core/scene/model.hpp"
#include "desktop/classroom/events.hpp"

namespace classroom {

struct PopoverFacts {
  scene::Tool tool = scene::Tool::Select;
  bool teaching_ready = true;
  bool screen_sources = false;  // the media session holds a screen-source list
};
// The popover once the closing rules ran (at the start of every render).
ClassroomPopover settle_popover(ClassroomPopover popover, const PopoverFacts& facts);
// Whether the render asks the media session to drop its screen-source list.
bool drops_screen_sources(ClassroomPopover settled, const PopoverFacts& facts);

inline constexpr float kCameraColumnCover = 236;

struct ColumnFacts {
  bool lesson_live = false;  // a pushed class state with `lesson_class`
  std::uint64_t phase = 0;   // the call status's phase, whether or not the call is the class's
  bool all_placed = false;   // the class's call has users and each has a window on the board
  bool show_placed_videos = false;
  bool screen_visible = false;
};
struct ColumnLayout {
  float reserved_width = 0;
  bool shown = false;
};
ColumnLayout camera_column_layout(const ColumnFacts& facts);

}  // namespace classroom
