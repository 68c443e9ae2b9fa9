#pragma once
// One paragraph (no "\n") wrapped to a width: its visual rows, the position of a byte offset and
// the offset closest to a point. Rows are placed line_height apart, the text centred in each.
#include <QTextLayout>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/text/shaped_line.hpp"

class QPainter;

namespace gui::inline text {

class WrappedText {
 public:
  WrappedText(std::string_view text, const FontSpec& font, float wrap_width,
              std::vector<TextRun> runs = {});
  const std::string& text() const { return text_; }
  std::size_t len() const { return text_.size(); }
  int row_count() const { return static_cast<int>(rows_.size()); }
  float wrap_width() const { return wrap_width_; }
  // The widest row.
  float width() const { return width_; }
  Size size(float line_height) const {
    return {width_, static_cast<float>(row_count()) * line_height};
  }
  // Top-left of the caret at byte within the paragraph; none beyond the text.
  std::optional<Point> position_for_index(std::size_t byte, float line_height) const;
  // The caret position closest to p (relative to the paragraph's origin).
  std::size_t closest_index_for_position(Point p, float line_height) const;
  // The row the character at byte lies in.
  int row_for_index(std::size_t byte) const;
  void paint(QPainter& painter, Point origin, float line_height, Color color) const;

 private:
  struct Row {
    int start16 = 0, len16 = 0;
    float width = 0;
  };
  std::string text_;
  FontSpec font_;
  float wrap_width_ = 0;
  std::vector<TextRun> text_runs_;
  std::unique_ptr<QTextLayout> layout_;
  std::vector<Row> rows_;
  std::vector<std::size_t> byte_of16_;  // byte offset of each UTF-16 position (size n16 + 1)
  float width_ = 0, natural_height_ = 0, ascent_ = 0;
};

}  // namespace gui::inline text
