// PDF documents through Qt PDF. The handle keeps its own copy of the file's bytes, since the
// document reads from them for as long as it is open.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>
#include <QPainter>

#include <cstring>
#include <memory>

#include "desktop/native/pdf/limits.hpp"
#include "desktop/native/wexa.h"

struct PdfHandle {
  QByteArray bytes;
  QBuffer device;
  QPdfDocument document;
};

extern "C" {

PdfHandle* wexa_pdf_open(const unsigned char* data, std::uint32_t length) {
  if (!data || length == 0) return nullptr;
  try {
    auto handle = std::make_unique<PdfHandle>();
    handle->bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    handle->device.setBuffer(&handle->bytes);
    if (!handle->device.open(QIODevice::ReadOnly)) return nullptr;
    handle->document.load(&handle->device);
    // A random-access device loads at once; anything short of ready (a broken file, a
    // password) is a document we cannot show.
    if (handle->document.status() != QPdfDocument::Status::Ready ||
        handle->document.error() != QPdfDocument::Error::None)
      return nullptr;
    return handle.release();
  } catch (...) {
    return nullptr;
  }
}

std::uint32_t wexa_pdf_page_count(PdfHandle* handle) {
  if (!handle) return 0;
  const int count = handle->document.pageCount();
  return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

int wexa_pdf_page_size(PdfHandle* handle, std::uint32_t index, float* width, float* height) {
  if (!handle || !width || !height || index >= wexa_pdf_page_count(handle)) return 0;
  const QSizeF size = handle->document.pagePointSize(static_cast<int>(index));
  if (!size.isValid() || size.isEmpty()) return 0;
  *width = static_cast<float>(size.width());
  *height = static_cast<float>(size.height());
  return 1;
}

int wexa_pdf_render_page(PdfHandle* handle, std::uint32_t index, std::uint32_t width,
                         std::uint32_t height, unsigned char* destination,
                         std::uint64_t capacity) {
  if (!handle || !destination || !native::pdf::render_size_allowed(width, height, capacity))
    return 0;
  if (index >= wexa_pdf_page_count(handle)) return 0;
  try {
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    const QImage page = handle->document.render(static_cast<int>(index), size);
    if (page.isNull() || page.size() != size) return 0;
    // Qt PDF leaves the paper transparent; pages are shown on white paper.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);  // BGRA in memory
    if (image.isNull()) return 0;
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.drawImage(0, 0, page);
    }
    const std::size_t row = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(destination + row * y, image.constScanLine(static_cast<int>(y)), row);
    return 1;
  } catch (...) {
    return 0;
  }
}

void wexa_pdf_close(PdfHandle* handle) {
  delete handle;
}
}
