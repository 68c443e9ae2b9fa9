/*
 * Reads picture files and PDFs into plain values, handing failures back as text for the user.
 * Files go through one size-limited read. A picture is then decoded, shrunk to fit and turned into
 * packed premultiplied pixels; a PDF is opened for its page sizes, and render_page later takes
 * that source and those sizes to draw one page. The functions share no mutable state, so each
 * result depends on its arguments and the file.
 */
#include "desktop/scene/loaders.hpp"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/base/utf8.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "desktop/scene/picture_reader.hpp"

namespace scene {
namespace {

std::string read_error(const std::error_code& ec) {
  return "无法读取文件：" + ec.message();
}

// At most limit + 1 bytes, so that a file that grew past the limit after its size was checked
// is still refused.
std::expected<QByteArray, std::string> read_limited(const std::filesystem::path& path,
                                                    std::uint64_t limit,
                                                    const std::string& too_big) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(read_error(ec));
  if (size > limit) return std::unexpected(too_big);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("无法读取文件：" + file_label(path));
  QByteArray bytes;
  // The extra byte is what reveals growth: a file of exactly `limit` bytes gets room for limit +
  // 1, and filling it means the file is now too big. Normally the read stops short, which sets eof
  // and fail but not bad, so only bad() counts as an error.
  bytes.resize(static_cast<qsizetype>(std::min<std::uint64_t>(size, limit)) + 1);
  in.read(bytes.data(), bytes.size());
  if (in.bad()) return std::unexpected("无法读取文件：" + file_label(path));
  const auto got = static_cast<std::uint64_t>(in.gcount());
  if (got > limit) return std::unexpected(too_big);
  bytes.resize(static_cast<qsizetype>(got));
  return bytes;
}

// Keeps NaN, infinite, zero and negative sides out of the page sizes; render_page divides by the
// longer side.
bool valid_size(Vec2 s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && s.x > 0 && s.y > 0;
}

}  // namespace

PixelExtent picture_extent(std::uint32_t width, std::uint32_t height) {
  // A zero side is returned as it is, before it could be divided by.
  if (width == 0 || height == 0) return {width, height};
  // The 1.0 keeps small pictures from growing. 4096 × 1024 gives 0.5 and so 2048 × 512; 10000 × 1
  // gives 0.2048, where the short side would round to 0 and is held at 1.
  const double s = std::min({double(kPictureSide) / width, double(kPictureSide) / height, 1.0});
  auto side = [s](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(v * s)));
  };
  return {side(width), side(height)};
}

void premultiply_rgba_to_bgra(std::vector<std::uint8_t>& px) {
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    // All four channels are read before any is written, because red and blue swap places. Red 200
    // at alpha 128 becomes 25600 / 255 = 100; alpha itself stays.
    const unsigned r = px[i], g = px[i + 1], b = px[i + 2], a = px[i + 3];
    px[i] = static_cast<std::uint8_t>(b * a / 255);
    px[i + 1] = static_cast<std::uint8_t>(g * a / 255);
    px[i + 2] = static_cast<std::uint8_t>(r * a / 255);
  }
}

std::string file_label(const std::filesystem::path& path) {
  return base::utf8::replace_invalid(path.filename().string());
}

PictureResult decode_picture(const std::filesystem::path& path) {
  auto bytes = read_limited(path, kPictureFileBytes, "图片超过 32 MB");
  if (!bytes) return std::unexpected(bytes.error());
  auto read = read_picture(*bytes);
  if (!read) {
    const std::string why = read.error().toStdString();
    // The reader's own reason is preferred; the general message stands in when it gives none.
    return std::unexpected(why.empty() ? std::string("无法识别图片格式") : why);
  }
  QImage image = std::move(*read);
  const PixelExtent target = picture_extent(static_cast<std::uint32_t>(image.width()),
                                            static_cast<std::uint32_t>(image.height()));
  if (static_cast<std::uint32_t>(image.width()) != target.width ||
      static_cast<std::uint32_t>(image.height()) != target.height) {
    // The target already keeps the aspect, so Qt is told to ignore it and hit exactly these sides.
    image = image.scaled(static_cast<int>(target.width), static_cast<int>(target.height),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // This format fixes the byte order as R, G, B, A with alpha not yet multiplied in, which is what
  // premultiply_rgba_to_bgra expects.
  image = std::move(image).convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::unexpected(std::string("图片解码失败"));
  DecodedPicture out;
  out.label = file_label(path);
  out.width = static_cast<std::uint32_t>(image.width());
  out.height = static_cast<std::uint32_t>(image.height());
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  // Copying line by line packs the rows tightly whatever stride the image uses.
  const std::size_t row = std::size_t{out.width} * 4;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::copy_n(image.constScanLine(static_cast<int>(y)), row, out.pixels.data() + y * row);
  }
  premultiply_rgba_to_bgra(out.pixels);
  return out;
}

PdfOpenResult open_pdf(const PdfInsertSource& source) {
  OpenedPdf out;
  if (std::holds_alternative<BuiltinPdf>(source)) {
    out.source = pdf::from_bytes(builtin_pdf_bytes());
    out.label = kBuiltinPdfLabel;
  } else {
    const auto& path = std::get<std::filesystem::path>(source);
    auto bytes = read_limited(path, kPdfFileBytes, "PDF 超过 128 MB");
    if (!bytes) return std::unexpected(bytes.error());
    out.source = pdf::from_bytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    out.label = file_label(path);
  }
  auto sizes = pdf::open_checked(out.source);
  if (!sizes) return std::unexpected(sizes.error());
  for (const auto& s : *sizes) {
    const Vec2 v{s.width, s.height};
    // One page with an unusable size refuses the whole document.
    if (!valid_size(v)) return std::unexpected(std::string("PDF 页面尺寸无效"));
    out.page_sizes.push_back(v);
  }
  return out;
}

PageRenderResult render_page(const pdf::PdfSource& source, const std::vector<Vec2>& sizes,
                             std::uint64_t page) {
  // Checked on the full 64 bits, before the page number is used as an index and narrowed for the
  // renderer.
  if (page >= sizes.size()) return std::unexpected(std::string("PDF 页码无效"));
  const Vec2 s = sizes[static_cast<std::size_t>(page)];
  const double w = s.x;
  const double h = s.y;
  const double longer = std::isnan(h) ? w : std::max(w, h);
  // The longer side becomes kPageSide, so unlike pictures a small page is enlarged: 595 × 842
  // scales by about 2.432 to 1447 × 2048.
  const double scale = kPageSide / longer;
  auto side = [scale](double v) {
    const double px = std::round(v * scale);
    // Bounded before the cast, since converting a non-finite or out-of-range double to an integer
    // is undefined; a very thin page keeps one pixel.
    return static_cast<std::uint32_t>(std::isfinite(px) ? std::clamp(px, 1.0, 16384.0) : 1.0);
  };
  const std::uint32_t pw = side(w);
  const std::uint32_t ph = side(h);
  auto raster = pdf::render_page_bgra(source, static_cast<std::uint32_t>(page), pw, ph);
  if (!raster) return std::unexpected(raster.error());
  return RenderedPage{std::move(raster->pixels), raster->width, raster->height};
}

std::vector<std::uint8_t> builtin_pdf_bytes() {
  return pdf::test_pdf_copy();
}

}  // namespace scene
