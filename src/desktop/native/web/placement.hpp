#pragma once
// Where a page window goes: the fitted, clipped page of a courseware, the operated link page,
// the cut-outs of the board's overlays and the park-after-silence rule. Rectangles come out in
// device pixels for a scale s (logical × s); the host turns them into its own units.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace native::web {

inline constexpr int kParkX = -4096;
inline constexpr std::uint64_t kPlacementLapseMs = 600;

struct RectF {
  double x = 0, y = 0, width = 0, height = 0;
};
struct RectI {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const RectI&, const RectI&) = default;
};

struct Occluder {
  float x = 0, y = 0, width = 0, height = 0;
};

// Entries of five floats: a marker that must be exactly 0, then x, y, width, height in page
// units. Reading stops at the first entry whose marker is not 0 and at a partial entry.
std::vector<Occluder> read_occluders(std::span<const float> floats);

// A courseware page fitted into its object's rectangle and cut to the clip rectangle.
struct Fitted {
  double page_x = 0, page_y = 0, zoom = 0;
  double clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
  double scale = 1;
  RectI window;  // device pixels, relative to the parent
  double zoom_factor() const;
};
// None when less than one logical pixel of the page stays visible (the page parks).
std::optional<Fitted> fit_bridge(RectF object, RectF clip, double page_height, double scale);

// The visible part of a fitted page less the occluders, in device pixels relative to the page
// window: the first rectangle is the visible area, the rest are cut out of it.
struct Region {
  RectI visible;
  std::vector<RectI> holes;
};
Region region(const Fitted& fitted, const std::vector<Occluder>& occluders);

// A web link page while it is operated: the window over the object, zoomed to fit 1024 units.
struct LinkPlacement {
  RectI window;
  double zoom = 1;
};
LinkPlacement place_link(RectF object, double scale);

// An app page: the window over its rectangle at zoom 1.
RectI place_app(RectF object, double scale);

// A shown page whose owner stopped placing it leaves the screen on the next poll.
inline bool placement_lapsed(std::uint64_t now_ms, std::uint64_t placed_at_ms) {
  return now_ms > placed_at_ms && now_ms - placed_at_ms > kPlacementLapseMs;
}

}  // namespace native::web
