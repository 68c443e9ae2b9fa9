// Device-size rasters of what the paint pass draws often: pictures and pages scaled off the UI
// thread (a 2048 px picture is not resampled on the UI thread at every size it is shown), and the
// painter's pictures given back when the board goes.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "desktop/scene/board.hpp"

namespace scene {

namespace {

// Pictures are drawn from rasters that match their size in device pixels, so the paint pass need
// not resample them each time. On a miss, paint_picture records an empty slot, starts a background
// scale and draws a rough version meanwhile. apply_scaled later fills the slot and notifies, so
// that a following paint can use it. evict_rasters clears sizes left unused for a number of
// frames, and release_images gives up the ink pictures.
constexpr std::uint64_t kRasterIdleFrames = 120;
constexpr std::size_t kRastersPerSource = 2;

// The coroutine holds source by value across the wait; its id and the requested size are how the
// result finds its slot.
gui::Task<> scale_in_background(gui::WeakEntity<Board> weak, gui::App& app, gui::Image source,
                                int width, int height) {
  gui::Task<gui::Image> job = app.background().spawn([source, width, height] {
    return gui::ImageData::from_qimage(
        source->image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  });
  gui::Image scaled = std::move(co_await job);
  const std::uint64_t id = source->id();
  (void)weak.update(app, [&](Board& b, Board::Cx& c) {
    b.pictures().apply_scaled(id, width, height, std::move(scaled), c);
  });
}

// Rounds up, so a fraction of a pixel still gets a whole one: 100.2 at scale 1.5 is 150.3 and
// becomes 151.
int device_side(float logical, float scale) {
  return static_cast<int>(std::ceil(logical * scale));
}

}  // namespace

void BoardPainter::paint_picture(Board& board, gui::Bounds at, const gui::Image& source,
                                 gui::Window& window, Cx& cx) {
  if (!source || at.size.width <= 0 || at.size.height <= 0) return;
  const float s = window.scale_factor();
  const int w = device_side(at.size.width, s);
  const int h = device_side(at.size.height, s);
  if (source->width() == w && source->height() == h) {
    window.paint_image(at, source, {});
    return;
  }
  pages::PageCache& pages = board.pictures().cache_;
  auto& sizes = pages.display_rasters[source->id()];
  auto it = std::find_if(sizes.begin(), sizes.end(),
                         [&](const DisplayRaster& r) { return r.width == w && r.height == h; });
  if (it != sizes.end()) {
    // Touched even while its scale is still running, so a size in demand is not picked as the
    // oldest. Without a ready raster the rough draw below follows.
    it->used = counts_.frames;
    if (it->ready) {
      window.paint_image(at, it->ready, {});
      return;
    }
  } else if (pages.scales_in_flight < kPageRendersInFlight) {
    // A slot still waiting can be the one to go; its result then finds no match in apply_scaled
    // and is discarded.
    if (sizes.size() >= kRastersPerSource) {
      auto oldest = std::min_element(sizes.begin(), sizes.end(),
                                     [](const auto& a, const auto& b) { return a.used < b.used; });
      if (oldest->ready) cx.app().drop_image(oldest->ready->id());
      sizes.erase(oldest);
    }
    // Stored before the job ends, so the next frame finds it and starts no second scale of the
    // same size.
    sizes.push_back({w, h, nullptr, counts_.frames});
    ++pages.scales_in_flight;
    cx.spawn([source, w, h](gui::WeakEntity<Board> weak, gui::App& app) {
        return scale_in_background(weak, app, source, w, h);
      }).detach();
  }
  // Until then a quick resample straight from the source.
  QPainter& p = window.painter();
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRectF(at.left(), at.top(), at.size.width, at.size.height), source->image());
  p.restore();
  window.count_paint();
}

void Pictures::apply_scaled(std::uint64_t source, int width, int height, gui::Image scaled,
                            Cx& cx) {
  // Given back before any return: a result nobody wants must still free its place, or
  // paint_picture would stop starting scales.
  if (cache_.scales_in_flight > 0) --cache_.scales_in_flight;
  auto sizes = cache_.display_rasters.find(source);
  if (sizes == cache_.display_rasters.end() || !scaled) return;
  auto it = std::find_if(sizes->second.begin(), sizes->second.end(), [&](const DisplayRaster& r) {
    return r.width == width && r.height == height && !r.ready;
  });
  if (it == sizes->second.end()) return;  // given up meanwhile
  it->ready = std::move(scaled);
  cx.notify();
}

void BoardPainter::evict_rasters(Board& board, gui::App& app) {
  pages::PageCache& pages = board.pictures().cache_;
  for (auto it = pages.display_rasters.begin(); it != pages.display_rasters.end();) {
    // Last used at frame 100, a raster stays through frame 220 and goes at 221. Subtracting the
    // idle span from the frame count instead would wrap, being unsigned, during the first frames.
    std::erase_if(it->second, [&](const DisplayRaster& r) {
      // One in flight stays until its result comes back and finds it.
      if (!r.ready || r.used + kRasterIdleFrames >= counts_.frames) return false;
      app.drop_image(r.ready->id());
      return true;
    });
    it = it->second.empty() ? pages.display_rasters.erase(it) : std::next(it);
  }
}

void BoardPainter::release_images(gui::App& app) {
  ink_.tessellations.clear();
  ink_.meshes.clear();
  // Part of the stamp all_ink_ready compares, so an answer worked out with the dropped meshes is
  // not reused.
  ++ink_.readiness_drops;
  for (const auto& [key, tile] : ink_.tiles) {
    if (tile.image) app.drop_image(tile.image->id());
  }
  ink_.tiles.clear();
  ink_.settled_plans.clear();
  for (const auto& [spot, draft] : ink_.drafts) {
    if (draft.image) app.drop_image(draft.image->id());
  }
  ink_.drafts.clear();
}

}  // namespace scene
