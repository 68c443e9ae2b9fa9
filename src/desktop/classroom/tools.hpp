#pragma once
// The board's tools in the classroom: the tool column at the board's right edge, the pen and
// eraser option panels beside it, and the bar over one selected text or ink object. The
// geometry and the option rules are plain functions; the builders draw them for the view.
#include <array>
#include <cstdint>
#include <optional>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom {

class ClassroomView;

// What the selection bar does to its object.
enum class SelectionEdit : std::uint8_t { Smaller, Bigger, Front, Remove };

// --- geometry, in pixels of the board area
// The column's height: seven tools, two dividers, undo and redo, sending and fitting.
inline constexpr float kToolColumnHeight = 431;
// How far from the board area's right edge the column reaches; its option panels open there.
inline constexpr float kToolColumnReach = 80;
// Top of the vertically centred column.
float tool_column_top(float board_height);
float pen_options_top(float board_height);
float eraser_options_top(float board_height);
// Where the selection bar goes for an object whose frame (board units) is `frame`.
gui::Point selection_bar_position(const scene::Rect& frame, float zoom, scene::Vec2 pan,
                                  scene::Vec2 viewport);

// --- options
inline constexpr std::uint32_t kHighlightAlpha = 0x5C;
inline constexpr std::array<std::uint32_t, 5> kPenColors = {0xD36D61, 0x78A9CF, 0x9EC694, 0xE5CB72,
                                                            0xE5E7E1};
inline constexpr std::array<float, 5> kPenWidths = {1, 3, 6, 10, 16};
struct EraserSize {
  float size;
  const char* label;
};
inline constexpr std::array<EraserSize, 3> kEraserSizes = {{{4, "小"}, {10, "中"}, {20, "大"}}};
inline constexpr float kSmaller = 0.86956525f;  // 1 / 1.15 as a 32-bit float
inline constexpr float kBigger = 1.15f;

struct PenSetting {
  std::uint32_t color = 0;
  float width = 0;
  friend bool operator==(const PenSetting&, const PenSetting&) = default;
};
bool is_highlighter(std::uint32_t pen_color);
// The pen or the highlighter, keeping the colour: the highlighter thickens a thin pen to 16,
// the pen thins a thick one to 3.
PenSetting with_mode(PenSetting pen, bool highlighter);
// A new colour keeps the mode byte.
std::uint32_t with_color(std::uint32_t pen_color, std::uint32_t rgb);
// "16 px".
std::string width_text(float width);

// The one object the selection bar acts on: picked, still in the document, text or ink, and not
// locked for this participant.
const scene::SceneObject* bar_object(const scene::Board& board);

// --- the parts, drawn for the view (each wrapped in the overlay marker by the view)
gui::Div tool_column(const scene::Board& board, bool student, bool imports_open,
                     gui::Context<ClassroomView>& cx);
gui::Div pen_options(const scene::Board& board, gui::Context<ClassroomView>& cx);
gui::Div eraser_options(const scene::Board& board, gui::Context<ClassroomView>& cx);
std::optional<gui::Div> selection_bar(const scene::Board& board, gui::Context<ClassroomView>& cx);

}  // namespace classroom
