/*
 * Decodes picture bytes in memory through Qt, refusing oversized ones and returning the decoder's
 * error text on failure.
 */
#include "desktop/scene/picture_reader.hpp"

#include <QBuffer>
#include <QImageReader>

namespace scene {

std::expected<QImage, QString> read_picture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::unexpected(QString());
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // Qt takes this limit in whole megabytes: 134217728 / 1048576 = 128.
  reader.setAllocationLimit(static_cast<int>(kPictureAllocationBytes / (1024 * 1024)));
  // The header's size, when the format tells it, is refused before the decoder allocates.
  const QSize announced = reader.size();
  // A side of exactly 16384 still passes.
  if (announced.isValid() &&
      (announced.width() > kPictureMaxSide || announced.height() > kPictureMaxSide))
    return std::unexpected(QStringLiteral("图片尺寸超出限制"));
  QImage image = reader.read();
  if (image.isNull()) return std::unexpected(reader.errorString());
  // Measured again on the decoded image, since a format that announced no size passed the first
  // test unmeasured.
  if (image.width() > kPictureMaxSide || image.height() > kPictureMaxSide)
    return std::unexpected(QStringLiteral("图片尺寸超出限制"));
  return image;
}

}  // namespace scene
