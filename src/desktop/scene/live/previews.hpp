#pragma once
// Other participants' strokes and texts still in progress, as the live room view hands them to
// the board: drawn above their parent (or among the free ink) until the committed object comes;
// their erasers and pointer marks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/object.hpp"
#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/live/erasers.hpp"

namespace scene::live {

// A pen stroke another participant is drawing.
struct LiveStrokePreview {
  Id id;                     // the ink object the stroke becomes
  std::optional<Id> parent;  // the object it is attached to
  // Board units for a free stroke; else relative to `anchor` in units of `base_size`.
  std::vector<Vec2> points;
  // Where the parent (or the parent's page) lies on the board now; (0, 0, 1, 1) when free.
  Rect anchor = make_rect(0, 0, 1, 1);
  Vec2 base_size{1, 1};
  std::uint32_t color = 0;
  float width = 0;
  friend bool operator==(const LiveStrokePreview&, const LiveStrokePreview&) = default;
};

// A text another participant is typing: the object as it reads now, placed like a text.
struct LiveTextPreview {
  std::optional<gui::ByteRange> composing;
  SceneObject object;
  std::string author;
};

// One pointer mark of another participant, board units.
struct RemotePointer {
  std::string name;
  float x = 0, y = 0;
  std::uint32_t color = 0;  // the participant's pen colour, 0xAARRGGBB as the local pen
  bool eraser = false;
  bool cursor = false;  // a plain arrow pointer
  friend bool operator==(const RemotePointer&, const RemotePointer&) = default;
};

// What the board shows of the other participants' work in progress; the live room view replaces
// each list through the board's setters.
struct Previews {
  std::vector<LiveEraserRecord> erasers;
  std::vector<RemotePointer> pointers;
  std::vector<LiveStrokePreview> strokes;
  std::vector<LiveTextPreview> texts;
};

}  // namespace scene::live
