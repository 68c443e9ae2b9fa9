#pragma once
// Shared images from pixel buffers. Compared by identity; windows cache scaled copies, dropped
// all at once with App::drop_image.
#include <cstdint>
#include <memory>
#include <span>

#include <QImage>

namespace gui::inline window {

class ImageData {
 public:
  enum class Format : std::uint8_t { Bgra, Rgba };
  // bytes.size() must be width * height * 4; otherwise nothing is made.
  static std::shared_ptr<const ImageData> from_pixels(std::span<const std::uint8_t> bytes,
                                                      int width, int height, Format format);
  static std::shared_ptr<const ImageData> from_qimage(QImage image);
  std::uint64_t id() const { return id_; }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const QImage& image() const { return image_; }

 private:
  ImageData(QImage image);
  QImage image_;
  std::uint64_t id_;
};

using Image = std::shared_ptr<const ImageData>;

}  // namespace gui::inline window
