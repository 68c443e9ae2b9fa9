// Other participants' erasers, strokes and texts in progress, replaced whole by the live room
// view.
#include "desktop/scene/board.hpp"

namespace scene {

void Board::set_live_ink(const std::vector<LiveEraser>& erasers, Cx& cx) {
  if (live::update_live_erasers(live_.erasers, erasers, model.doc)) cx.notify();
}

void Board::set_live_strokes(std::vector<LiveStrokePreview> strokes, Cx& cx) {
  if (strokes == live_.strokes) return;
  live_.strokes = std::move(strokes);
  cx.notify();
}

void Board::set_live_texts(std::vector<LiveTextPreview> texts, Cx& cx) {
  if (texts.empty() && live_.texts.empty()) return;
  live_.texts = std::move(texts);
  cx.notify();
}

}  // namespace scene
