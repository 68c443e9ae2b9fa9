#pragma once
// The board's view of other participants at work: their live erasers, pointer marks, and the
// strokes and texts they are still drawing, each replaced whole by the live room view. It keeps
// them apart from the model; the painter draws them over it.
#include <vector>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/live/previews.hpp"

namespace scene {

class Board;

class LiveWork {
 public:
  using Cx = gui::Context<Board>;

  const live::Previews& state() const { return state_; }
  // Erasers in progress, matched against the document they erase from.
  void set_erasers(const Board& board, const std::vector<live::LiveEraser>& erasers, Cx& cx);
  // Keys of the live erasers that have ended and whose touched ink has all left the document:
  // their commit has arrived, so the live room view may forget them.
  std::vector<Id> finished_erasers(const Board& board) const;
  void set_pointers(std::vector<live::RemotePointer> pointers, Cx& cx);
  // Strokes and texts others are still drawing.
  void set_strokes(std::vector<live::LiveStrokePreview> strokes, Cx& cx);
  void set_texts(std::vector<live::LiveTextPreview> texts, Cx& cx);

 private:
  friend struct BoardProbe;  // tests set the previews directly
  live::Previews state_;
};

}  // namespace scene
