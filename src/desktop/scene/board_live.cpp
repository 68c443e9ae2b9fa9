// Other participants' strokes and texts in progress, replaced whole by the live room view.
#include "desktop/scene/board.hpp"

namespace scene {

void Board::set_live_strokes(std::vector<LiveStrokePreview> strokes, Cx& cx) {
  if (strokes == live_strokes) return;
  live_strokes = std::move(strokes);
  cx.notify();
}

void Board::set_live_texts(std::vector<LiveTextPreview> texts, Cx& cx) {
  if (texts.empty() && live_texts.empty()) return;
  live_texts = std::move(texts);
  cx.notify();
}

}  // namespace scene
