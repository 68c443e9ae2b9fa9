/*
 * One function judges whether a service thumbnail is usable, the other turns PDF bytes into a card
 * picture: open, size the first page to the box, rasterize, blend onto white. Each failure returns
 * early with its text.
 */
#include "desktop/library/pdf_card.hpp"

#include <algorithm>
#include <cmath>

#include "desktop/pdf/pdf.hpp"

namespace library {

bool needs_own_pdf_picture(const std::optional<Picture>& from_service) {
  return !from_service ||
         (from_service->width <= kStandInSide && from_service->height <= kStandInSide);
}

std::expected<Picture, std::string> pdf_first_page_picture(std::vector<std::uint8_t> bytes,
                                                           int max_width, int max_height) {
  const pdf::PdfSource source = pdf::from_bytes(std::move(bytes));
  auto pages = pdf::open_checked(source);
  if (!pages) return std::unexpected(pages.error());
  const std::string no_page = "PDF 没有页面";
  if (pages->empty()) return std::unexpected(no_page);
  const pdf::PageSize first = pages->front();
  // A page without area (zero or not a number) has nothing to show.
  if (!(first.width > 0) || !(first.height > 0)) return std::unexpected(no_page);
  // The smaller ratio keeps the whole page inside the box: 600 by 800 into 300 by 200 gives
  // min(0.5, 0.25), so 150 by 200.
  const double scale = std::min(max_width / static_cast<double>(first.width),
                                max_height / static_cast<double>(first.height));
  const auto side = [&](float length) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(length * scale), 1L, 4096L));
  };
  auto raster = pdf::render_page_bgra(source, 0, side(first.width), side(first.height));
  if (!raster) return std::unexpected(raster.error());
  Picture picture{std::move(raster->pixels), static_cast<int>(raster->width),
                  static_cast<int>(raster->height)};
  // Premultiplied over white: a page's transparent parts show as paper.
  for (std::size_t i = 0; i + 3 < picture.bgra.size(); i += 4) {
    // The colours already carry their alpha, so adding the missing coverage lays them on white:
    // black at alpha 128 becomes 0 + 127.
    const int clear = 255 - picture.bgra[i + 3];
    for (int c = 0; c < 3; ++c)
      picture.bgra[i + c] = static_cast<std::uint8_t>(std::min(255, picture.bgra[i + c] + clear));
    picture.bgra[i + 3] = 255;
  }
  return picture;
}

}  // namespace library
