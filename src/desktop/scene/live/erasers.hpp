#pragma once
// Live erasers of other participants: the live room view hands the board the whole list each
// time it processes live packets; the board keeps one eraser pass per live eraser and extends it
// point by point, so a long path is not hit-tested again from its start on every packet.
#include <cstdint>
#include <vector>

#include "core/scene/document.hpp"
#include "core/scene/eraser.hpp"

namespace scene::live {

struct LiveEraser {
  Id key;                    // the live eraser stroke
  std::vector<Vec2> points;  // the path so far, board units
  float radius = 0;          // board units
  std::uint8_t state = 0;    // a change of it alone counts as a change
  IdSet erasable;            // the ink this eraser may cut (derived from its author)
};

struct LiveEraserRecord {
  EraserPass preview;
  Id key;
  std::uint8_t state = 0;
};

// Replaces `records` by the received list, extending kept passes where the received path starts
// with their points; true when anything a frame shows changed.
bool update_live_erasers(std::vector<LiveEraserRecord>& records,
                         const std::vector<LiveEraser>& received, const SceneDocument& doc);

}  // namespace scene::live
