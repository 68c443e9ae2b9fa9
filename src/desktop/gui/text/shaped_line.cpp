/*
 * Shapes a single unwrapped line with Qt once, in the constructor, and keeps the results for
 * measuring, hit testing and drawing. The constructor copies glyph runs out of the layout and
 * builds carets_, a table of byte offsets with their x, which the three lookup methods search
 * without asking Qt again. Callers speak in UTF-8 bytes while Qt counts UTF-16 units, so positions
 * are converted on the way in and out. Painting reuses the kept layout, adding run colours at draw
 * time and underlines by hand.
 */
#include "desktop/gui/text/shaped_line.hpp"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>

#include "desktop/gui/text/utf.hpp"

namespace gui::inline text {

namespace detail {
// Draw-time formats for runs with their own colour, in UTF-16 positions.
QList<QTextLayout::FormatRange> run_formats(std::string_view text,
                                            const std::vector<TextRun>& runs) {
  // Runs lie end to end from byte 0, so a run without a colour still has to advance the position.
  // For "aéb" with runs of 1 and 2 bytes, the second coloured, bytes 1 to 3 become start 1 and
  // length 1 in UTF-16.
  QList<QTextLayout::FormatRange> out;
  std::size_t at = 0;
  for (const auto& r : runs) {
    const std::size_t end = std::min(text.size(), at + r.len);
    if (r.color && end > at) {
      QTextLayout::FormatRange f;
      f.start = static_cast<int>(utf16_from_byte(text, at));
      f.length = static_cast<int>(utf16_from_byte(text, end)) - f.start;
      f.format.setForeground(QColor(r.color->r, r.color->g, r.color->b, r.color->a));
      out.push_back(f);
    }
    at = end;
  }
  return out;
}
}  // namespace detail

ShapedLine::ShapedLine(std::string_view text, const FontSpec& font, std::vector<TextRun> runs)
    : text_(text), font_(font), text_runs_(std::move(runs)) {
  const QFont qfont = qfont_for(font);
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  layout_ = std::make_unique<QTextLayout>(qtext, qfont);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  layout_->beginLayout();
  QTextLine line = layout_->createLine();
  if (line.isValid()) {
    // The width only has to exceed any real line; the measured width is taken from
    // naturalTextWidth below.
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
  }
  layout_->endLayout();
  const QFontMetricsF metrics(qfont);
  ascent_ = static_cast<float>(metrics.ascent());
  descent_ = static_cast<float>(metrics.descent());
  // Without a line the caret table stays empty and the width 0, so lookups answer 0 or nothing.
  if (!line.isValid()) return;
  width_ = static_cast<float>(line.naturalTextWidth());
  // A fallback font can be taller than the requested one, so the larger of both metrics is kept.
  ascent_ = std::max(ascent_, static_cast<float>(line.ascent()));
  descent_ = std::max(descent_, static_cast<float>(line.descent()));
  // Qt gives glyph positions from the top of the layout; taking off the line's ascent makes them
  // relative to the baseline.
  const float baseline = static_cast<float>(line.ascent());
  for (const QGlyphRun& g : line.glyphRuns()) {
    ShapedRun run;
    run.family = g.rawFont().familyName().toStdString();
    const auto ids = g.glyphIndexes();
    const auto pos = g.positions();
    for (qsizetype i = 0; i < ids.size(); ++i)
      run.glyphs.push_back(
          {ids[i], {static_cast<float>(pos[i].x()), static_cast<float>(pos[i].y()) - baseline}});
    runs_.push_back(std::move(run));
  }
  // Caret positions: Qt moves a cursor inside a cluster to the cluster's edge.
  // Malformed UTF-8 decodes to more units than the table has positions: those clamp to its end.
  const auto table = utf16_to_byte_table(text);
  const auto byte_at = [&](int p) {
    return table[std::min(static_cast<std::size_t>(p), table.size() - 1)];
  };
  for (int p = 0; p <= qtext.size(); ++p) {
    // Positions inside a cluster, such as between a letter and its combining accent, get no caret.
    if (p > 0 && p < qtext.size() && !layout_->isValidCursorPosition(p)) continue;
    if (p > 0 && byte_at(p) == byte_at(p - 1)) continue;
    carets_.emplace_back(byte_at(p), static_cast<float>(line.cursorToX(p)));
  }
}

// With carets at bytes 0, 1 and 4, byte 2 gives the x of byte 4.
float ShapedLine::x_for_index(std::size_t byte) const {
  for (const auto& [b, x] : carets_)
    if (b >= byte) return x;
  return width_;
}

// Compares every caret because right-to-left text can place later bytes further left. On a tie the
// earlier entry wins: with carets at x 0 and 10, x 5 picks the first. An empty table gives 0.
std::size_t ShapedLine::closest_index_for_x(float x) const {
  std::size_t best = 0;
  float best_d = INFINITY;
  for (const auto& [b, cx] : carets_) {
    const float d = std::abs(cx - x);
    if (d < best_d) {
      best_d = d;
      best = b;
    }
  }
  return best;
}

// Each character covers its left caret but not its right one, so an x on a shared edge belongs to
// the character that starts there, and x equal to the width hits nothing.
std::optional<std::size_t> ShapedLine::index_for_x(float x) const {
  if (x < 0 || x >= width_ || carets_.size() < 2) return std::nullopt;
  for (std::size_t i = 0; i + 1 < carets_.size(); ++i)
    if (x >= carets_[i].second && x < carets_[i + 1].second) return carets_[i].first;
  return std::nullopt;
}

void ShapedLine::paint(QPainter& painter, Point origin, float line_height, Color color) const {
  const float natural = ascent_ + descent_;
  // With a line height of 20, ascent 12 and descent 4, the text starts 2 below the origin. A line
  // height under the natural one moves it above the origin instead.
  const float top = origin.y + (line_height - natural) / 2;
  painter.save();
  painter.setPen(QColor(color.r, color.g, color.b, color.a));
  layout_->draw(&painter, QPointF(origin.x, top), detail::run_formats(text_, text_runs_));
  // Underlines: 1 px, straight, in the run's colour.
  std::size_t at = 0;
  for (const auto& r : text_runs_) {
    const std::size_t end = std::min(text_.size(), at + r.len);
    if (r.underline && end > at) {
      const Color c = r.color.value_or(color);
      // The line sits a third of the descent below the baseline, at least 1, rounded so that it
      // does not straddle two rows: top 2, ascent 12.4 and descent 4 give 15.73, drawn at 16.
      const float y = std::round(top + ascent_ + std::max(1.f, descent_ / 3));
      painter.fillRect(QRectF(origin.x + x_for_index(at), y, x_for_index(end) - x_for_index(at), 1),
                       QColor(c.r, c.g, c.b, c.a));
    }
    at = end;
  }
  painter.restore();
}

}  // namespace gui::inline text
