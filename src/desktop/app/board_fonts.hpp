#pragma once
// The board's text fonts: the three font files the program brings, registered with the text
// system at start, and the probe that checks, before the window shows anything, that each board
// font resolves to the program's own file and covers Chinese text.
#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/scene/text_font.hpp"
#include "desktop/gui/text/text_system.hpp"

namespace app {

struct BoardFontFile {
  const char* family;
  const char* file;
};

// In registration order; the build writes the files (their sources are in tools/board-fonts).
inline constexpr std::array<BoardFontFile, 3> kBoardFontFiles{{
    {"LXGW WenKai GB Lite", "board-kai.ttf"},
    {"Noto Serif SC", "board-song.otf"},
    {"ZCOOL KuaiLe", "board-round.ttf"},
}};

// "assets/fonts" beside the executable when it is there, else the build tree's copy.
std::filesystem::path board_font_folder();

// Registers the three files from the folder, once per process (a family still registered from
// an earlier call is kept). A file missing, refused, or naming another family fails with
// "bundled board fonts".
std::expected<void, std::string> register_board_fonts(gui::TextSystem& text_system,
                                                      const std::filesystem::path& folder);

// The families of the fonts that shaping the text in the board font (regular) uses.
std::set<std::string> fonts_used_for_text(scene::TextFont font, gui::TextSystem& text_system,
                                          std::string_view text);

using RecordEvent = std::function<void(std::string_view event, base::json::Json data)>;

// The board-font probe: the result line for standard error, or the message that stops start-up.
// Fallbacks that only need noting are passed to `record`.
std::expected<std::string, std::string> probe_board_fonts(gui::TextSystem& text_system,
                                                          const RecordEvent& record);

}  // namespace app
