#pragma once
// Pictures of a check window for the product and two-process media checks, saved as
// "{dir}/{name}.png" and reported on standard output as "UI_SHOT ok|failed {path}". A picture
// that cannot be taken or written is only reported; a window that is gone fails the check.
#include <string>
#include <string_view>

#include "desktop/gui/gui.hpp"

namespace product::check {

// The folder text unchanged, then "/", the name and ".png".
std::string shot_path(std::string_view dir, std::string_view name);
std::string ui_shot_line(bool ok, std::string_view path);

// The window's own frame, captured in this process.
void save_ui_shot(std::string_view dir, std::string_view name, gui::AnyWindowHandle window,
                  gui::App& app);
// The window's area of the screen, grabbed from the display server.
void save_window_shot(std::string_view dir, std::string_view name, gui::AnyWindowHandle window,
                      gui::App& app);

}  // namespace product::check
