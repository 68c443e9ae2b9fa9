#pragma once
// What the board keeps of its pictures and PDFs: the decoded pictures, the opened documents,
// the rendered page images in least-recently-used order with the renders in flight and those
// that failed, and the pictures and pages scaled to the device sizes they are drawn at.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/scene/document.hpp"
#include "core/scene/object.hpp"
#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/pdf/pdf.hpp"

namespace scene::pages {

// An opened PDF the board's objects draw from.
struct PdfDocument {
  pdf::PdfSource source;
  std::string label;
  PageSizes sizes;
};

// (document key, page index)
struct PageKey {
  Id document;
  std::uint64_t page = 0;
  friend bool operator==(const PageKey&, const PageKey&) = default;
};
struct PageKeyHash {
  std::size_t operator()(const PageKey& k) const noexcept {
    return ids(k.document) ^ (std::hash<std::uint64_t>{}(k.page) * 0x9e3779b97f4a7c15ULL);
  }
  IdHash ids;  // one seed per map
};

struct PageImage {
  gui::Image image;
  std::uint64_t bytes = 0;
};

// A cached picture or page scaled to a device size it is drawn at, made off the UI thread.
struct DisplayRaster {
  int width = 0, height = 0;
  gui::Image ready;        // none while the scale is in flight
  std::uint64_t used = 0;  // the frame it was last drawn in
};

// Per-board limits.
inline constexpr std::uint64_t kPictureCacheBytes = 100'663'296;  // all decoded pictures
inline constexpr std::uint64_t kPageCacheBytes = 100'663'296;     // all rendered pages
inline constexpr std::size_t kPageRendersInFlight = 4;

struct PageCache {
  bool loading_file = false;  // a picture or PDF is being read; a second insert waits
  std::unordered_map<Id, gui::Image, IdHash> images;
  IdSet supplied_pictures;  // the keys the shared board view supplied last
  std::unordered_map<Id, PdfDocument, IdHash> pdfs;
  std::unordered_map<std::string, Id> pdf_sources;  // file path or the built-in key
  IdSet shared_pdf_keys;
  std::unordered_map<PageKey, PageImage, PageKeyHash> page_images;
  std::deque<PageKey> page_image_order;  // least recently used first
  std::unordered_set<PageKey, PageKeyHash> page_renders;
  std::unordered_set<PageKey, PageKeyHash> failed_pages;
  // By source image id; a source shown at two sizes keeps both, at most kRastersPerSource.
  std::unordered_map<std::uint64_t, std::vector<DisplayRaster>> display_rasters;
  std::size_t scales_in_flight = 0;

  // Bytes of all decoded pictures, as the picture limit counts them.
  std::uint64_t picture_bytes() const;
  // Drops every image from the window's image store and empties the caches.
  void release(gui::App& app);
};

}  // namespace scene::pages
