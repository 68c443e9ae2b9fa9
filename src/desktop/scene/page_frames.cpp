/*
 * Places each web object's page in window pixels, scaled to fit, centred and clipped to the
 * visible rectangle, and separately turns text segments into styled runs.
 */
#include "desktop/scene/page_frames.hpp"

#include <algorithm>
#include <cmath>

namespace scene {

std::vector<PageFrame> page_frames(const std::vector<PageFrameInput>& objects, float zoom, Vec2 pan,
                                   Vec2 origin, const Rect& visible) {
  std::vector<PageFrame> out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const PageFrameInput& o = objects[i];
    if (!o.placed) continue;
    const Vec2 at{o.frame.position.x * zoom + pan.x + origin.x,
                  o.frame.position.y * zoom + pan.y + origin.y};
    const Vec2 size{o.frame.size.x * zoom, o.frame.size.y * zoom};
    const float h = o.page_height.value_or(kPageDesignHeight);
    const float by_width = size.x / kPageDesignWidth;
    const float by_height = size.y / h;
    // The smaller ratio fits the whole page: a 512 × 768 object at zoom 1 with the default height
    // gives min(0.5, 1), so a 512 × 384 page with 192 pixels free above and below.
    float s = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
    if (std::isnan(s) || s < 0) s = 0;
    const Vec2 page{kPageDesignWidth * s, h * s};
    const Vec2 p0{at.x + (size.x - page.x) * 0.5f, at.y + (size.y - page.y) * 0.5f};
    const float left = std::max(p0.x, visible.position.x);
    const float top = std::max(p0.y, visible.position.y);
    const float right = std::min(p0.x + page.x, visible.right());
    const float bottom = std::min(p0.y + page.y, visible.bottom());
    // `i` counts the skipped objects too, so it indexes the caller's list and not this result.
    out.push_back({i, make_rect(left, top, right - left, bottom - top)});
  }
  return out;
}

std::vector<gui::TextRun> text_runs(const std::vector<TextSegment>& segments, std::uint32_t color) {
  std::vector<gui::TextRun> out;
  for (const TextSegment& s : segments) {
    // An empty segment covers no bytes, so the run lengths still add up to the same total.
    if (s.length == 0) continue;
    gui::TextRun run;
    run.len = s.length;
    run.underline = s.underline;
    run.color = gui::rgb(color);
    out.push_back(run);
  }
  return out;
}

}  // namespace scene
