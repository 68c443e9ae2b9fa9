/*
 * Lays a paragraph out once, in the constructor, with QTextLayout, then answers caret queries and
 * paints from that fixed layout. Callers speak in byte offsets and Qt in UTF-16 positions, so
 * offsets are converted on the way in with utf16_from_byte and on the way out through byte_of16_.
 * The layout stacks its rows natural_height_ apart; line_height arrives only with each call, so
 * the queries and paint place rows on that grid themselves.
 */
#include "desktop/gui/text/wrapped_text.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "desktop/gui/text/utf.hpp"

namespace gui::inline text {

namespace detail {
QList<QTextLayout::FormatRange> run_formats(std::string_view text,
                                            const std::vector<TextRun>& runs);
}

WrappedText::WrappedText(std::string_view text, const FontSpec& font, float wrap_width,
                         std::vector<TextRun> runs)
    : text_(text), font_(font), wrap_width_(wrap_width), text_runs_(std::move(runs)) {
  const QFont qfont = qfont_for(font);
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  byte_of16_ = utf16_to_byte_table(text);
  layout_ = std::make_unique<QTextLayout>(qtext, qfont);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  const QFontMetricsF metrics(qfont);
  natural_height_ = static_cast<float>(metrics.height());
  ascent_ = static_cast<float>(metrics.ascent());
  float y = 0;
  layout_->beginLayout();
  for (;;) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1.f, wrap_width));
    line.setPosition(QPointF(0, y));
    y += natural_height_;
    rows_.push_back(
        {line.textStart(), line.textLength(), static_cast<float>(line.naturalTextWidth())});
    width_ = std::max(width_, rows_.back().width);
  }
  layout_->endLayout();
  if (rows_.empty()) rows_.push_back({0, 0, 0});  // an empty paragraph is one empty row
}

// Takes the last row that starts at or before the position, so an offset on a wrap boundary
// belongs to the later row: with rows starting at 0 and 6, position 5 gives row 0 and position 6
// gives row 1.
int WrappedText::row_for_index(std::size_t byte) const {
  const int pos = static_cast<int>(utf16_from_byte(text_, byte));
  int row = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (pos >= rows_[i].start16) row = static_cast<int>(i);
  return row;
}

std::optional<Point> WrappedText::position_for_index(std::size_t byte, float line_height) const {
  if (byte > text_.size()) return std::nullopt;
  const int row = row_for_index(byte);
  const int pos = static_cast<int>(utf16_from_byte(text_, byte));
  float x = 0;
  // rows_ holds one row even when the layout has none, so lineAt is asked only if a line exists;
  // otherwise x stays 0.
  if (layout_->lineCount() > 0) x = static_cast<float>(layout_->lineAt(row).cursorToX(pos));
  return Point{x, static_cast<float>(row) * line_height};
}

std::size_t WrappedText::closest_index_for_position(Point p, float line_height) const {
  if (layout_->lineCount() == 0) return 0;
  // The minimum of 1 avoids dividing by zero, and points above or below the paragraph clamp to its
  // first or last row. With line_height 20, y 45 gives row 2.
  int row = static_cast<int>(std::floor(p.y / std::max(1.f, line_height)));
  row = std::clamp(row, 0, layout_->lineCount() - 1);
  const QTextLine line = layout_->lineAt(row);
  int pos = line.xToCursor(p.x, QTextLine::CursorBetweenCharacters);
  // The end of a wrapped row (its trailing space) belongs to the next row's start.
  const int row_end = line.textStart() + line.textLength();
  // For a row covering positions 0 to 5, a point past its end gives 6, which row_for_index puts on
  // the next row; stepping back to 5 keeps the caret on the row pointed at.
  if (row + 1 < layout_->lineCount() && pos >= row_end)
    pos = std::max(line.textStart(), row_end - 1);
  pos = std::clamp(pos, 0, static_cast<int>(byte_of16_.size()) - 1);
  return byte_of16_[static_cast<std::size_t>(pos)];
}

void WrappedText::paint(QPainter& painter, Point origin, float line_height, Color color) const {
  const float lead = (line_height - natural_height_) / 2;
  painter.save();
  painter.setPen(QColor(color.r, color.g, color.b, color.a));
  const auto formats = detail::run_formats(text_, text_runs_);
  for (int i = 0; i < layout_->lineCount(); ++i) {
    // Drawing a line adds its own y in the layout, so that y is subtracted first. With line_height
    // 24 and natural height 18, lead is 3 and row 2 has y 36: the offset 48 + 3 - 36 = 15 lands it
    // at 51.
    const QTextLine line = layout_->lineAt(i);
    // Each row drawn at its own place in the line_height grid.
    const QPointF at(origin.x, origin.y + static_cast<float>(i) * line_height + lead -
                                   static_cast<float>(line.position().y()));
    line.draw(&painter, at);
  }
  // Coloured runs are a second pass over the base text: the whole row is drawn again in the run's
  // colour, clipped to the part the run covers. IntersectClip keeps the clip the caller set.
  if (!formats.isEmpty()) {
    for (int i = 0; i < layout_->lineCount(); ++i) {
      const QTextLine line = layout_->lineAt(i);
      for (const auto& f : formats) {
        const int s = std::max(f.start, line.textStart());
        const int e = std::min(f.start + f.length, line.textStart() + line.textLength());
        if (e <= s) continue;
        const qreal x0 = line.cursorToX(s), x1 = line.cursorToX(e);
        painter.save();
        const QPointF at(origin.x, origin.y + static_cast<float>(i) * line_height + lead -
                                       static_cast<float>(line.position().y()));
        painter.setClipRect(QRectF(at.x() + x0, origin.y + static_cast<float>(i) * line_height,
                                   x1 - x0, line_height),
                            Qt::IntersectClip);
        painter.setPen(f.format.foreground().color());
        line.draw(&painter, at);
        painter.restore();
      }
    }
  }
  // Underlined runs: 1 px under each row they cover.
  std::size_t at = 0;
  // Runs lie end to end from byte 0, so at must advance past every run, underlined or not; a run
  // longer than the remaining text is cut at its end.
  for (const auto& r : text_runs_) {
    const std::size_t end = std::min(text_.size(), at + r.len);
    if (r.underline && end > at) {
      const Color c = r.color.value_or(color);
      const int s16 = static_cast<int>(utf16_from_byte(text_, at));
      const int e16 = static_cast<int>(utf16_from_byte(text_, end));
      for (int i = 0; i < layout_->lineCount(); ++i) {
        const QTextLine line = layout_->lineAt(i);
        const int s = std::max(s16, line.textStart());
        const int e = std::min(e16, line.textStart() + line.textLength());
        if (e <= s) continue;
        const float y =
            std::round(origin.y + static_cast<float>(i) * line_height + lead + ascent_ + 1);
        const qreal x0 = line.cursorToX(s), x1 = line.cursorToX(e);
        painter.fillRect(QRectF(origin.x + x0, y, x1 - x0, 1), QColor(c.r, c.g, c.b, c.a));
      }
    }
    at = end;
  }
  painter.restore();
}

}  // namespace gui::inline text
