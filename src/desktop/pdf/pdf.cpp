/*
 * Opens PDFs through the `wexa_pdf` functions and turns their pages into sizes, pixels and images.
 * `open_document` gets the bytes from memory or from the cached file and hands the library's
 * handle to a Document, which closes it when it goes out of scope, on error returns as well.
 * `open_checked` and `render_page_bgra` both start from it and report failures as message strings.
 * The pixels of a raster can then be moved into `image_from_bgra`.
 */
#include "desktop/pdf/pdf.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <QImage>

#include "desktop/native/wexa.h"

namespace pdf {
namespace {

constexpr char kOpenFailed[] = "无法打开 PDF，请检查文件或密码保护";

// Null when the file cannot be opened. An empty file gives an empty buffer instead, which
// `open_document` passes on to the library.
std::shared_ptr<const std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return bytes;
}

}  // namespace

PdfSource from_bytes(std::vector<std::uint8_t> bytes) {
  return Bytes{std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))};
}

PdfSource from_cached_file(std::filesystem::path path) {
  return CachedFile{std::make_shared<const std::filesystem::path>(std::move(path))};
}

Document& Document::operator=(Document&& other) noexcept {
  // Without this test a self-move would close the handle and then store it again, to be closed a
  // second time by the destructor.
  if (this != &other) {
    wexa_pdf_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

// A moved-from Document arrives here with a null handle.
Document::~Document() {
  wexa_pdf_close(handle_);
}

std::expected<Document, std::string> open_document(const PdfSource& source) {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  if (const auto* cached = std::get_if<CachedFile>(&source)) {
    if (cached->path) bytes = read_whole(*cached->path);
    if (!bytes) return std::unexpected("无法读取 PDF 缓存");
  } else {
    bytes = std::get<Bytes>(source).data;
  }
  // The size is tested before it is narrowed to 32 bits; otherwise a file of 4 GiB plus 10 bytes
  // would be passed on as 10 bytes long. Null bytes from a Bytes source also end here.
  if (!bytes || bytes->size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(kOpenFailed);
  PdfHandle* handle = wexa_pdf_open(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
  if (!handle) return std::unexpected(kOpenFailed);
  return Document(handle);
}

std::expected<std::vector<PageSize>, std::string> open_checked(const PdfSource& source) {
  auto document = open_document(source);
  if (!document) return std::unexpected(document.error());
  const std::uint32_t count = wexa_pdf_page_count(document->handle());
  // Checked before the reserve, so an absurd page count cannot size the vector.
  if (count < 1 || count > kMaxPages) return std::unexpected("支持 1–2000 页 PDF");
  std::vector<PageSize> sizes;
  sizes.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    PageSize size;
    // One unreadable page fails the whole document; a partial list is not returned.
    if (wexa_pdf_page_size(document->handle(), i, &size.width, &size.height) != 1)
      return std::unexpected("PDF 页码无效");
    sizes.push_back(size);
  }
  return sizes;
}

std::expected<PageRaster, std::string> render_page_bgra(const PdfSource& source,
                                                        std::uint32_t index, std::uint32_t width,
                                                        std::uint32_t height) {
  auto document = open_document(source);
  if (!document) return std::unexpected(document.error());
  const std::uint64_t length = std::uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || length > std::numeric_limits<std::size_t>::max() / 2)
    return std::unexpected("PDF 渲染失败");
  PageRaster raster;
  // A size that passes the test above may still be more than memory can hold; that becomes the
  // same error as a failed render.
  try {
    raster.pixels.assign(static_cast<std::size_t>(length), 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected("PDF 渲染失败");
  }
  if (wexa_pdf_render_page(document->handle(), index, width, height, raster.pixels.data(),
                           raster.pixels.size()) != 1)
    return std::unexpected("PDF 渲染失败");
  raster.width = width;
  raster.height = height;
  return raster;
}

PixelSize display_size(PageSize page, std::uint32_t longer_side) {
  const double w = page.width, h = page.height;
  const double longer = std::max(w, h);
  // Written as a negation so that a NaN is caught along with zero and negative sizes.
  if (!(longer > 0) || !std::isfinite(longer)) return {1, 1};
  // A 600 × 760 page at 2048 gives 600 × 2048 / 760 = 1616.8, so 1617 × 2048. The floor of 1 keeps
  // a very thin page from losing a side.
  auto side = [&](double v) {
    const double scaled = std::round(v * longer_side / longer);  // halves away from zero
    return static_cast<std::uint32_t>(std::max(1.0, scaled));
  };
  return {side(w), side(h)};
}

gui::Image image_from_bgra(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height) {
  const std::uint64_t needed = std::uint64_t{width} * height;
  // The width limit keeps the row length of width × 4 bytes within an int. The test on `needed`
  // must come before the last one, which multiplies it by 4.
  if (width > static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4) ||
      height > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      needed > std::numeric_limits<std::uint64_t>::max() / 4 || pixels.size() < needed * 4)
    throw std::logic_error("BGRA raster length");
  // The vector moves to the heap because QImage only borrows its memory; the cleanup function
  // deletes it once the last image sharing the data is gone.
  auto* owned = new std::vector<std::uint8_t>(std::move(pixels));
  QImage image(
      owned->data(), static_cast<int>(width), static_cast<int>(height),
      static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32_Premultiplied,
      [](void* info) { delete static_cast<std::vector<std::uint8_t>*>(info); }, owned);
  return gui::ImageData::from_qimage(std::move(image));
}

}  // namespace pdf
