// PDF documents through Qt PDF. The handle keeps its own copy of the file's bytes, since the
// document reads from them for as long as it is open.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <cstring>
#include <memory>

#include "desktop/native/pdf/limits.hpp"
#include "desktop/native/wexa.h"

struct PdfHandle {
  QByteArray bytes;
  QBuffer device;
  QPdfDocument document;
};

namespace {

// One pixel (0xAARRGGBB) over opaque white, as the BGRA bytes of the raster.
struct Bgra {
  unsigned char bytes[4];
  operator const unsigned char*() const { return bytes; }  // NOLINT: read as bytes
};

Bgra over_white_premultiplied(std::uint32_t argb) {
  const unsigned rest = 255 - (argb >> 24);
  // A channel above its alpha is not premultiplied; it saturates instead of wrapping.
  auto channel = [&](unsigned c) { return static_cast<unsigned char>(std::min(255u, c + rest)); };
  return {{channel(argb & 0xFF), channel((argb >> 8) & 0xFF), channel((argb >> 16) & 0xFF), 255}};
}

Bgra over_white(std::uint32_t argb) {
  const unsigned a = argb >> 24, rest = 255 - a;
  auto channel = [&](unsigned c) {
    return static_cast<unsigned char>((c * a + 255 * rest + 127) / 255);
  };
  return {{channel(argb & 0xFF), channel((argb >> 8) & 0xFF), channel((argb >> 16) & 0xFF), 255}};
}

}  // namespace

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
                         std::uint32_t height, unsigned char* destination, std::uint64_t capacity) {
  if (!handle || !destination || !native::pdf::render_size_allowed(width, height, capacity))
    return 0;
  if (index >= wexa_pdf_page_count(handle)) return 0;
  try {
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    QImage page = handle->document.render(static_cast<int>(index), size);
    if (page.isNull() || page.size() != size) return 0;
    if (page.format() != QImage::Format_ARGB32 &&
        page.format() != QImage::Format_ARGB32_Premultiplied) {
      page.convertTo(QImage::Format_ARGB32_Premultiplied);
      if (page.isNull()) return 0;
    }
    // Qt PDF leaves the paper transparent; pages are shown on white paper, composed here in
    // one pass (a painter's general blend took most of the render's time).
    const bool premultiplied = page.format() == QImage::Format_ARGB32_Premultiplied;
    for (std::uint32_t y = 0; y < height; ++y) {
      const auto* in =
          reinterpret_cast<const std::uint32_t*>(page.constScanLine(static_cast<int>(y)));
      unsigned char* out = destination + std::size_t{width} * 4 * y;
      for (std::uint32_t x = 0; x < width; ++x, out += 4)
        std::memcpy(out, premultiplied ? over_white_premultiplied(in[x]) : over_white(in[x]), 4);
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

void wexa_pdf_close(PdfHandle* handle) {
  delete handle;
}
}
