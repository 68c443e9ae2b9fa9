// Other participants' erasers, strokes and texts in progress, replaced whole by the live room
// view.
#include "desktop/scene/board.hpp"

namespace scene {

void Board::set_live_ink(const std::vector<LiveEraser>& erasers, Cx& cx) {
  if (live::update_live_erasers(live_.erasers, erasers, model.doc)) cx.notify();
}

// Reports the keys of erasers with a nonzero state once every object they hit has left the
// document. A record without hits is reported at once, as nothing is left to wait for.
std::vector<Id> Board::finished_live_erasers() const {
  std::vector<Id> out;
  for (const auto& record : live_.erasers) {
    if (record.state == 0) continue;
    bool gone = true;
    for (const auto& [id, cut] : record.preview.hits)
      if (model.doc.get(id)) gone = false;
    if (gone) out.push_back(record.key);
  }
  return out;
}

void Board::set_live_strokes(std::vector<LiveStrokePreview> strokes, Cx& cx) {
  if (strokes == live_.strokes) return;
  live_.strokes = std::move(strokes);
  cx.notify();
}

void Board::set_live_texts(std::vector<LiveTextPreview> texts, Cx& cx) {
  // Texts are not compared as strokes are: only empty after empty is skipped, and clearing a
  // filled list still repaints.
  if (texts.empty() && live_.texts.empty()) return;
  live_.texts = std::move(texts);
  cx.notify();
}

}  // namespace scene
