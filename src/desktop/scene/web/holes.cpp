/*
 * Turns an annotation's image into covered rectangles and keeps them between passes. KeyHash sums
 * up what they were drawn from; find and keep mark an entry as used in the current pass, and
 * next_pass drops those left unmarked.
 */
#include "desktop/scene/web/holes.hpp"

#include <QImage>
#include <algorithm>
#include <cstring>

namespace scene::web {

std::vector<gui::Bounds> covered_runs(const QImage& image, gui::Point origin) {
  std::vector<gui::Bounds> out;
  if (image.isNull()) return out;
  const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  struct Open {
    int left, right;
    std::size_t at;
  };
  std::vector<Open> open, next;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    next.clear();
    std::size_t o = 0;
    for (int x = 0; x < argb.width();) {
      if (qAlpha(row[x]) < kCoveredAlpha) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < argb.width() && qAlpha(row[x]) >= kCoveredAlpha) ++x;
      // Runs of both rows go left to right: the one above with the same ends grows.
      while (o < open.size() && open[o].left < left) ++o;
      // Only a run with both ends equal grows: columns 2 to 5 on two rows make one rectangle of
      // height 2, while 2 to 6 below starts a new one.
      if (o < open.size() && open[o].left == left && open[o].right == x) {
        out[open[o].at].size.height += 1;
        next.push_back(open[o]);
      } else {
        next.push_back({left, x, out.size()});
        out.push_back({{origin.x + static_cast<float>(left), origin.y + static_cast<float>(y)},
                       {static_cast<float>(x - left), 1.0f}});
      }
    }
    std::swap(open, next);
  }
  return out;
}

const std::vector<gui::Bounds>* HoleCache::find(const Id& id, std::uint64_t key) {
  auto it = kept_.find(id);
  // A stale entry is not marked as used, so it goes at the next pass unless keep replaces it.
  if (it == kept_.end() || it->second.key != key) return nullptr;
  it->second.used = pass_;
  return &it->second.runs;
}

const std::vector<gui::Bounds>& HoleCache::keep(const Id& id, std::uint64_t key,
                                                std::vector<gui::Bounds> runs) {
  Holes& h = kept_[id];
  h = {key, std::move(runs), pass_};
  return h.runs;
}

void HoleCache::next_pass() {
  // Must come before the increment, or every entry would look unused and go.
  std::erase_if(kept_, [&](const auto& e) { return e.second.used != pass_; });
  ++pass_;
}

// Continues from the current hash, so the order in which values are added matters.
void KeyHash::add(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ULL;
  }
}

}  // namespace scene::web
