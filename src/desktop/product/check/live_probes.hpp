#pragma once
// Small steps the live-class and two-process media checks take on a joined room or a window:
// leaving by the process's role, the local board-write grant, whether a PDF page turn handed
// the ink over, and pictures of a window (our own frame, or its area of the screen).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/classroom_check/screenshot.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"

namespace product::check {

// The teacher ("WEXA_MEDIA_ROLE" exactly "teacher") stops the room's realtime connection and
// keeps the call; any other role leaves the call and stays connected.
std::expected<void, std::string> leave_by_media_role(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ClassView>& room);

// "canWriteBoard" of a participant record when it is a JSON boolean; false otherwise.
bool can_write_board(const base::json::Json& participant);
std::expected<bool, std::string> local_can_write_board(gui::App& app, gui::AnyWindowHandle window,
                                                       const gui::Entity<ClassView>& room);

// After the shared PDF turned to its second page: the four strokes drawn on the first are all
// hidden, no stroke is in progress, no live preview is left and the board has caught up.
std::expected<bool, std::string> page_turn_ink_handed_over(gui::App& app,
                                                           gui::AnyWindowHandle window,
                                                           const gui::Entity<ClassView>& room);

using classroom_check::screen_coordinate;

// The window's pictures of the classroom checks, taken inside an update of the window.
// A PNG of the window's own frame at `path`; false for a path holding a NUL byte.
std::expected<bool, std::string> capture_window_file(gui::App& app, gui::AnyWindowHandle window,
                                                     std::string_view path);
// A PNG of the window's area of the screen, grabbed from the display server in this process;
// false for a path holding a NUL byte, off a display server, or when nothing was written.
std::expected<bool, std::string> screencapture_window_file(gui::App& app,
                                                           gui::AnyWindowHandle window,
                                                           std::string_view path);

}  // namespace product::check
