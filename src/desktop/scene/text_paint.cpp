// Texts drawn on the board: shaped per paragraph in their board typeface, wrapped at their width.
#include <QPainter>
#include <algorithm>

#include "desktop/gui/window/window.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/text_writing.hpp"
#include "desktop/workspace/input/board_font.hpp"

namespace scene {

// Counts a paint only if something was drawn; zero height means no text or no usable size.
float TextWriting::paint(const Board& board, const SceneObject& object, float x, float y, float w,
                         std::optional<gui::ByteRange> composing, gui::Window& window, Cx& cx) {
  const float height = paint_onto(board, window.painter(), object, x, y, w, composing, cx);
  if (height > 0) window.count_paint();
  return height;
}

// Takes x, y and w in board units but returns the height in window pixels. Rows are counted as in
// measure_height, with at least one per paragraph, so the two must change together or the stored
// frame no longer fits the drawn text.
float TextWriting::paint_onto(const Board& board, QPainter& painter, const SceneObject& object,
                              float x, float y, float w, std::optional<gui::ByteRange> composing,
                              Cx& cx) {
  const auto* text = object.as<TextContent>();
  if (!text) return 0;
  const SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  const float z = model.zoom;
  const float size = text->size * z * scale(model, object);
  const float row = size * text_edit::kLineFactor;
  if (!(size > 0)) return 0;
  const gui::FontSpec font = workspace::input::board_font(text->font, text->bold, size);
  const gui::Color color = gui::rgb(text->color & 0xFFFFFF);
  const std::string_view all = text->text;
  gui::Point origin{bounds.origin.x + x * z + model.pan.x, bounds.origin.y + y * z + model.pan.y};
  const float wrap = std::max(w * z, 1.f);
  float height = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = all.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? all.size() : nl;
    std::vector<gui::TextRun> runs;
    if (composing) {
      // The composing range covers the whole text, so it is cut to this paragraph and made
      // relative to it. For a paragraph at 6 to 11 and a range of 8 to 14, ms is 2 and me is 5:
      // runs of 2 plain and 3 marked bytes, and the empty third is dropped. A paragraph outside
      // the range gets no runs.
      const std::size_t ms = std::clamp(composing->start, start, end) - start;
      const std::size_t me = std::clamp(composing->end, start, end) - start;
      if (me > ms) {
        for (gui::TextRun r :
             {gui::TextRun{ms}, gui::TextRun{me - ms, true}, gui::TextRun{end - start - me}})
          if (r.len > 0) runs.push_back(r);
      }
    }
    auto shaped =
        cx.app().text_system().shape_wrapped(all.substr(start, end - start), font, wrap, runs);
    const int rows = std::max(shaped ? shaped->row_count() : 0, 1);
    // A paragraph that failed to shape is skipped but still advances by one row.
    if (shaped) shaped->paint(painter, {origin.x, origin.y + height}, row, color);
    height += static_cast<float>(rows) * row;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return std::max(height, row);
}

}  // namespace scene
