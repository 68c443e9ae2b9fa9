#pragma once
// The live-board self-checks' steps on the classroom's board of a room view: a synthetic pen
// stroke, the PDF steps, and what the board's ink shows. Only the self-checks call these.
#include <cstdint>

#include "desktop/gui/gui.hpp"

namespace room {
class RoomView;
}

namespace room::ink_live {

struct InkSummary {
  std::uint64_t strokes = 0;
  bool stroke_in_progress = false;
  std::uint64_t on_board = 0;  // strokes with a rectangle on the board
  bool operator==(const InkSummary&) const = default;
};

// Every ink object must sit on page 0 of its parent, else the check stops with
// "ink escaped original PDF page".
InkSummary pdf_page_ink_summary(const RoomView& view, const gui::App& app);

}  // namespace room::ink_live
