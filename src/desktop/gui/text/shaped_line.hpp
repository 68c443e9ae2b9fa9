#pragma once
// One line of text shaped with Qt's text layout (HarfBuzz underneath): the glyph runs with the
// font each came from (fallback fonts for CJK and symbols included), caret positions for x ↔
// index, and runs that draw underlined. Offsets are UTF-8 byte offsets into the text.
#include <QTextLayout>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gui/layout/color.hpp"
#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/text/text_system.hpp"

class QPainter;

namespace gui::inline text {

struct ShapedGlyph {
  std::uint32_t id = 0;
  Point position;  // relative to the line's origin on the baseline
};

struct ShapedRun {
  std::string family;  // the font actually used for these glyphs
  std::vector<ShapedGlyph> glyphs;
};

class ShapedLine {
 public:
  ShapedLine(std::string_view text, const FontSpec& font, std::vector<TextRun> runs);
  const std::string& text() const { return text_; }
  float width() const { return width_; }
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float font_size() const { return font_.size; }
  const std::vector<ShapedRun>& runs() const { return runs_; }
  // The x of the first caret position at or after byte; the line's width when there is none.
  float x_for_index(std::size_t byte) const;
  // The caret position closest to x.
  std::size_t closest_index_for_x(float x) const;
  // The index of the character under x, if any.
  std::optional<std::size_t> index_for_x(float x) const;
  // Draws with the top of the line box at origin, text centred in line_height.
  void paint(QPainter& painter, Point origin, float line_height, Color color) const;

 private:
  std::string text_;
  FontSpec font_;
  std::vector<TextRun> text_runs_;
  std::unique_ptr<QTextLayout> layout_;
  std::vector<ShapedRun> runs_;
  std::vector<std::pair<std::size_t, float>> carets_;  // (byte, x) at each caret position
  float width_ = 0, ascent_ = 0, descent_ = 0;
};

}  // namespace gui::inline text
