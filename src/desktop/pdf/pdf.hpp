#pragma once
// PDF documents for the board and the materials library: checked page sizes, page rasters in
// BGRA, and images of them. Every operation opens the document from its source and closes it
// before returning; callers run them off the UI thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "desktop/gui/window/image.hpp"

struct PdfHandle;

namespace pdf {

inline constexpr std::uint32_t kMaxPages = 2000;

struct Bytes {
  std::shared_ptr<const std::vector<std::uint8_t>> data;
};
// A file of the private PDF cache, read whole on every open.
struct CachedFile {
  std::shared_ptr<const std::filesystem::path> path;
};
using PdfSource = std::variant<Bytes, CachedFile>;

PdfSource from_bytes(std::vector<std::uint8_t> bytes);
PdfSource from_cached_file(std::filesystem::path path);

class Document {
 public:
  explicit Document(PdfHandle* handle) : handle_(handle) {}
  Document(Document&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Document& operator=(Document&& other) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();
  PdfHandle* handle() const { return handle_; }

 private:
  PdfHandle* handle_;
};

struct PageSize {
  float width = 0;
  float height = 0;
};

struct PageRaster {
  std::vector<std::uint8_t> pixels;  // width * height * 4, BGRA premultiplied, top row first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::expected<Document, std::string> open_document(const PdfSource& source);
std::expected<std::vector<PageSize>, std::string> open_checked(const PdfSource& source);
std::expected<PageRaster, std::string> render_page_bgra(const PdfSource& source,
                                                        std::uint32_t index, std::uint32_t width,
                                                        std::uint32_t height);

// The render size of a page with its longer side at `longer_side` pixels (halves round away
// from zero, each side at least 1).
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
PixelSize display_size(PageSize page, std::uint32_t longer_side = 2048);

// Wraps the buffer, without copying, as an image; a buffer shorter than width * height * 4 is
// a caller fault and throws std::logic_error("BGRA raster length").
gui::Image image_from_bgra(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height);

}  // namespace pdf
