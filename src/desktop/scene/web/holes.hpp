#pragma once
// The window pixels that ink and text drawn over a page window cover, as rectangles: cut out of
// the page window, they let the board's own drawing of them show through it. Each annotation's
// rectangles are kept while what it covers stays the same.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"

class QImage;

namespace scene::web {

// A pixel whose alpha reaches this is mostly the annotation's, so it is cut out.
inline constexpr int kCoveredAlpha = 128;

// Runs of covered pixels of a premultiplied ARGB image whose top-left pixel lies at origin
// (window pixels), one rectangle per run; a run repeated on the next rows grows taller instead.
std::vector<gui::Bounds> covered_runs(const QImage& image, gui::Point origin);

// An annotation's covered rectangles, by what they were drawn from.
struct Holes {
  std::uint64_t key = 0;
  std::vector<gui::Bounds> runs;
  std::uint64_t used = 0;  // the last pass that asked for them
};

class HoleCache {
 public:
  // The kept rectangles when the key is the one they were made with, else none.
  const std::vector<gui::Bounds>* find(const Id& id, std::uint64_t key);
  const std::vector<gui::Bounds>& keep(const Id& id, std::uint64_t key,
                                       std::vector<gui::Bounds> runs);
  // Starts a pass; what the last pass did not ask for goes.
  void next_pass();

 private:
  std::unordered_map<Id, Holes, IdHash> kept_;
  std::uint64_t pass_ = 0;
};

// FNV-1a over bytes, for the keys above.
struct KeyHash {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  void add(const void* data, std::size_t n);
  template <class T>
  void add(const T& v) {
    add(&v, sizeof v);
  }
};

}  // namespace scene::web
