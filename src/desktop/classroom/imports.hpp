#pragma once
// The "add-material" menu: local files and folders sent into the class, and the web-link dialog.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom {

class ClassroomView;

struct ImportEntry {
  const char* id;
  const char* label;
  const char* confirm;  // the picker's confirm button
  bool folders;         // folders only; the others files only
};

// The file entries in menu order; with imports restricted only the video.
std::vector<ImportEntry> import_entries(bool restricted);

// Tops below the tool column, kept inside the board: min(t + 281, max(H − 220, 8)) and
// min(t + 281, max(H − 190, 8)).
float imports_menu_top(float h);
float web_link_dialog_top(float h);

// The address the typed text names: trimmed, "https://" in front unless it holds "://"; none
// for a blank text.
std::optional<std::string> web_link_address(std::string_view typed);

gui::Div imports_menu(const scene::Board& b, bool lesson_class, gui::Context<ClassroomView>& cx);
gui::Div web_link_dialog(const ClassroomView& v, bool lesson_class,
                         gui::Context<ClassroomView>& cx);

}  // namespace classroom
