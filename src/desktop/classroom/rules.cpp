/*
 * Decides from plain facts which popover survives a render, whether the screen-source list is
 * dropped, and how the camera column lies. settle_popover must run first, as drops_screen_sources
 * expects its result.
 */
#include "desktop/classroom/rules.hpp"

namespace classroom {

ClassroomPopover settle_popover(ClassroomPopover popover, const PopoverFacts& f) {
  switch (popover) {
    case ClassroomPopover::PrepTray:
      return f.teaching_ready ? popover : ClassroomPopover::None;
    case ClassroomPopover::PenOptions:
      return f.tool == scene::Tool::Pen ? popover : ClassroomPopover::None;
    case ClassroomPopover::EraserOptions:
      return f.tool == scene::Tool::Eraser ? popover : ClassroomPopover::None;
    case ClassroomPopover::ScreenPicker:
      return f.screen_sources ? popover : ClassroomPopover::None;
    // The remaining popovers have no closing rule here.
    default:
      return popover;
  }
}

bool drops_screen_sources(ClassroomPopover settled, const PopoverFacts& f) {
  return f.screen_sources && settled != ClassroomPopover::ScreenPicker;
}

ColumnLayout camera_column_layout(const ColumnFacts& f) {
  const bool placed_hidden = f.all_placed && !f.show_placed_videos;
  ColumnLayout out;
  if (f.lesson_live)
    out.reserved_width = placed_hidden ? 0 : kCameraColumnCover;
  else
    out.reserved_width = f.phase != 0 && !placed_hidden ? kCameraColumnCover : 0;
  const bool idle = f.phase == 0 && !f.lesson_live;
  // Without a visible screen this comes down to idle or placed_hidden. A visible screen overrides
  // both, so a live lesson with placed videos off can show the column while reserving width 0.
  const bool hidden = !f.screen_visible && ((f.all_placed && (idle || !f.show_placed_videos)) ||
                                            (!f.all_placed && idle));
  out.shown = !hidden;
  return out;
}

}  // namespace classroom
