#pragma once
// Screenshots of the self-checks: the window's own frame saved as "{folder}/{name}.png" when
// "WEXA_UI_SHOT_DIR" is set to valid text, then the line "UI_SHOT ok|failed {path}". No folder is
// made and no link is followed; a failed shot is reported and never fails the check.
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "desktop/gui/gui.hpp"

namespace check_support {

// The folder the shots go to, when one is asked for.
std::optional<std::string> shot_folder();

// Writes the PNG to the path (created or replaced, never through a link); false on any failure.
bool save_png(const QImage& image, const std::string& path);

// Captures the window and saves "{folder}/{name}.png", printing the UI_SHOT line; nothing without
// a folder. The path when a shot was attempted.
std::optional<std::string> save_shot(gui::Window& window, std::string_view name);

}  // namespace check_support
