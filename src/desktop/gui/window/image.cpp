/*
 * Turns raw pixels or a QImage into an immutable shared image, converted once to premultiplied
 * ARGB32 so that later users meet a single format. Each ImageData built takes a fresh id from an
 * atomic counter, so equal pixels loaded twice have different ids.
 */
#include "desktop/gui/window/image.hpp"

#include <atomic>
#include <cstring>

namespace gui::inline window {

ImageData::ImageData(QImage image) : image_(std::move(image)) {
  static std::atomic<std::uint64_t> counter{1};
  id_ = counter++;
}

std::shared_ptr<const ImageData> ImageData::from_pixels(std::span<const std::uint8_t> bytes,
                                                        int width, int height, Format format) {
  // Each side is widened before multiplying, so large dimensions don't overflow int; a 2 by 3
  // image needs exactly 24 bytes.
  if (width <= 0 || height <= 0 ||
      bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return nullptr;
  // BGRA bytes are ARGB32 words on little-endian machines.
  QImage img(width, height,
             format == Format::Bgra ? QImage::Format_ARGB32 : QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    std::memcpy(img.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * width * 4,
                static_cast<std::size_t>(width) * 4);
  }
  return std::shared_ptr<const ImageData>(
      new ImageData(img.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

std::shared_ptr<const ImageData> ImageData::from_qimage(QImage image) {
  if (image.isNull()) return nullptr;
  return std::shared_ptr<const ImageData>(
      new ImageData(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

}  // namespace gui::inline window
