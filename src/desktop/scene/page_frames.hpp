#pragma once
// Two small computations of the board's drawing: where an embedded page window goes over its
// web object, and the text runs of a board text's segments.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/scene/types.hpp"
#include "desktop/gui/text/text_system.hpp"

namespace scene {

inline constexpr float kPageDesignWidth = 1024;
inline constexpr float kPageDesignHeight = 768;

struct PageFrameInput {
  Rect frame;                        // board units
  bool placed = false;               // the board places a page for this object
  std::optional<float> page_height;  // reported by the page, CSS pixels
};

struct PageFrame {
  std::size_t position = 0;  // in the object list
  Rect rect;                 // window pixels, clipped to the visible rectangle
  friend bool operator==(const PageFrame&, const PageFrame&) = default;
};

// objects: in drawing order; board_origin and visible: window pixels.
std::vector<PageFrame> page_frames(const std::vector<PageFrameInput>& objects, float zoom, Vec2 pan,
                                   Vec2 board_origin, const Rect& visible);

struct TextSegment {
  std::size_t length = 0;  // bytes
  bool underline = false;
};

// One run per non-empty segment; underlined ones in the text colour.
std::vector<gui::TextRun> text_runs(const std::vector<TextSegment>& segments, std::uint32_t color);

}  // namespace scene
