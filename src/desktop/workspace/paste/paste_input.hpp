#pragma once
// The paste's decisions that need no view: which key pastes, what a file list and a text
// become, where a paste lands, and the point the paste self-checks may fix.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gui/input/input.hpp"
#include "desktop/gui/layout/geometry.hpp"

namespace workspace::paste {

inline constexpr std::size_t kMaxPastedText = 16'384;  // bytes of UTF-8
inline constexpr float kFileCascade = 24;              // view pixels between pasted files

inline constexpr std::string_view kNotEditable = "老师允许操作后才能粘贴";
inline constexpr std::string_view kNothingToPaste = "剪贴板里没有可以粘贴的图片、文件或文字";
inline constexpr std::string_view kTeacherOnly = "只有老师可以粘贴图片和文件";
inline constexpr std::string_view kNotConnected = "课堂连接恢复后才能粘贴图片和文件";
inline constexpr std::string_view kEmptyText = "剪贴板里的文字是空的";
inline constexpr std::string_view kTextTooLong = "文字太长，一次最多粘贴约 5000 个汉字";

// "v" with Control held and Alt not; no other modifier counts.
bool is_paste_key(const gui::Keystroke& key);

// A file list's lines as paths: UTF-8 with invalid sequences replaced, a line feed ending a line
// and a carriage return before it dropped; empty lines name no file.
std::vector<std::filesystem::path> pasted_paths(std::string_view bytes);

// CR LF and then a lone CR become LF; the text goes on untrimmed, or the notice that refuses it.
std::expected<std::string, std::string_view> pasted_text(std::string_view bytes);

// The view point of a paste without a pointer over the board: the top-left corner of a 420 × 315
// box centred in the board's visible part (right of its left inset).
gui::Point default_paste_point(float width, float height, float left_inset, float zoom);

// A view point in board units: (point − pan) / zoom.
gui::Point to_board_point(gui::Point view, gui::Point pan, float zoom);

// Where the paste self-checks put the pointer: not set (the real pointer), a fixed point in
// window pixels, or no point at all.
struct PastePointOverride {
  enum class Mode { Unset, At, Nowhere } mode = Mode::Unset;
  gui::Point at{};
};
void set_paste_point(PastePointOverride value);
// The value as last set.
PastePointOverride paste_point_override();

// The paste point relative to the board: the override or the pointer (window pixels), kept
// only inside the board's bounds.
std::optional<gui::Point> paste_point(std::optional<gui::Point> pointer, gui::Bounds board);

}  // namespace workspace::paste
