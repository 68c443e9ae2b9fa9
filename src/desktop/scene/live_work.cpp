// Other participants' erasers, pointers, strokes and texts in progress, replaced whole by the
// live room view.
#include "desktop/scene/live_work.hpp"

#include "desktop/scene/board.hpp"

namespace scene {

void LiveWork::set_erasers(const Board& board, const std::vector<live::LiveEraser>& erasers,
                           Cx& cx) {
  if (live::update_live_erasers(state_.erasers, erasers, board.model.doc)) cx.notify();
}

std::vector<Id> LiveWork::finished_erasers(const Board& board) const {
  std::vector<Id> out;
  for (const auto& record : state_.erasers) {
    // A record in state 0 is not reported, whatever became of the ink it touched.
    if (record.state == 0) continue;
    // Starts true, so an eraser that hit nothing is finished once its state leaves 0; a single
    // touched object still in the document holds it back.
    bool gone = true;
    for (const auto& [id, cut] : record.preview.hits)
      if (board.model.doc.get(id)) gone = false;
    if (gone) out.push_back(record.key);
  }
  return out;
}

void LiveWork::set_strokes(std::vector<live::LiveStrokePreview> strokes, Cx& cx) {
  // An equal list is dropped here, so repeated packets cause no repaint.
  if (strokes == state_.strokes) return;
  state_.strokes = std::move(strokes);
  cx.notify();
}

void LiveWork::set_texts(std::vector<live::LiveTextPreview> texts, Cx& cx) {
  // Text previews have no equality to compare by, so only empty after empty is skipped.
  if (texts.empty() && state_.texts.empty()) return;
  state_.texts = std::move(texts);
  cx.notify();
}

void LiveWork::set_pointers(std::vector<live::RemotePointer> pointers, Cx& cx) {
  if (pointers == state_.pointers) return;
  state_.pointers = std::move(pointers);
  cx.notify();
}

}  // namespace scene
