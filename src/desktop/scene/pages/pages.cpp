/*
 * Sums decoded pictures at four bytes a pixel, and gives up the held images; release drops them
 * from the app by id first, since clearing the maps loses those ids.
 */
#include "desktop/scene/pages/pages.hpp"

namespace scene::pages {

std::uint64_t PageCache::picture_bytes() const {
  std::uint64_t sum = 0;
  for (const auto& [key, image] : images) {
    if (image) sum += std::uint64_t(image->width()) * std::uint64_t(image->height()) * 4;
  }
  return sum;
}

void PageCache::release(gui::App& app) {
  for (const auto& [key, page] : page_images) {
    if (page.image) app.drop_image(page.image->id());
  }
  for (const auto& [key, image] : images) {
    if (image) app.drop_image(image->id());
  }
  for (const auto& [key, sizes] : display_rasters) {
    for (const DisplayRaster& raster : sizes) {
      if (raster.ready) app.drop_image(raster.ready->id());
    }
  }
  page_images.clear();
  // Cleared along with page_images, so the order names no page the map has lost.
  page_image_order.clear();
  images.clear();
  display_rasters.clear();
}

}  // namespace scene::pages
