// A PDF card shows the document's first page, rendered by the client when the service has no
// real thumbnail.
#include "desktop/library/pdf_card.hpp"
#include "screen_fixture.hpp"
#include "support/pdf_fixture.hpp"

namespace library::testing {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The BGRA of the picture's centre.
std::array<int, 4> centre_of(const Picture& p) {
  const std::size_t at = (static_cast<std::size_t>(p.height / 2) * p.width + p.width / 2) * 4;
  return {p.bgra[at], p.bgra[at + 1], p.bgra[at + 2], p.bgra[at + 3]};
}

TEST(PdfCardPicture, TheFirstPageFittedIntoTheCardOnWhite) {
  // Red first page, blue second: the card is the first.
  auto red_then_blue = test_pdf::filled({{1, 0, 0}, {0, 0, 1}}, 595, 842);
  auto picture = pdf_first_page_picture(red_then_blue);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->height, kThumbnailHeight);  // portrait: the height fills the box
  EXPECT_NEAR(picture->width, 254, 1);
  const auto [b, g, r, a] = centre_of(*picture);
  EXPECT_GT(r, 200);
  EXPECT_LT(b, 60);
  EXPECT_EQ(a, 255);
  // A blank page shows as paper, not as a transparent hole.
  auto blank = pdf_first_page_picture(test_pdf::make(1, 842, 595));
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_EQ(blank->width, kThumbnailWidth);
  EXPECT_EQ(centre_of(*blank), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(PdfCardPicture, WhatCannotBeDrawnIsAnErrorNotAPicture) {
  const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'};
  EXPECT_FALSE(pdf_first_page_picture(garbage));
  EXPECT_FALSE(pdf_first_page_picture({}));
  // A page of no width: the engine may give it a size of its own; never a picture of no size.
  for (const auto& [w, h] : {std::pair{0.0, 842.0}, std::pair{595.0, 0.0}, std::pair{0.0, 0.0}}) {
    const auto drawn = pdf_first_page_picture(test_pdf::make(1, w, h));
    if (!drawn) continue;
    EXPECT_GE(drawn->width, 1) << w << " x " << h;
    EXPECT_GE(drawn->height, 1) << w << " x " << h;
    EXPECT_EQ(drawn->bgra.size(), static_cast<std::size_t>(drawn->width) * drawn->height * 4);
  }
}

TEST(PdfCardPicture, OnlyAMissingOrStandInThumbnailIsReplaced) {
  EXPECT_TRUE(needs_own_pdf_picture(std::nullopt));
  EXPECT_TRUE(needs_own_pdf_picture(Picture{std::vector<std::uint8_t>(16 * 12 * 4), 16, 12}));
  EXPECT_FALSE(needs_own_pdf_picture(Picture{std::vector<std::uint8_t>(480 * 360 * 4), 480, 360}));
}

class PdfCards : public LibraryScreen {};

TEST_F(PdfCards, ACardWithoutAThumbnailShowsItsFirstPage) {
  const Json seeded = seed(Json::array(
      {{{"name", "讲义.pdf"},
        {"kind", "pdf"},
        {"originalHex", hex(as_text(test_pdf::filled({{0, 0, 1}, {1, 0, 0}}, 842, 595)))}},
       {{"name", "坏的.pdf"},
        {"kind", "pdf"},
        {"originalHex", hex(as_text(test_pdf::make(1, 0, 842)))}},
       {{"name", "图"}, {"thumbnail", "not a picture"}}}));
  open();
  settle();
  const auto& thumbs = state().catalogue.thumbnails;
  ASSERT_EQ(thumbs.size(), 3u);
  const auto page = thumbs.find(seeded[0]["currentVersionId"].get<std::string>());
  ASSERT_NE(page, thumbs.end());
  ASSERT_TRUE(page->second);
  EXPECT_EQ(page->second->width(), kThumbnailWidth);  // landscape: the width fills the box
  const QColor centre =
      page->second->image().pixelColor(page->second->width() / 2, page->second->height() / 2);
  EXPECT_GT(centre.blue(), 200);
  EXPECT_LT(centre.red(), 60);
  // Whatever the unreadable PDF gives, the screen goes on; the picture without a thumbnail
  // keeps its placeholder.
  EXPECT_FALSE(thumbs.at(seeded[2]["currentVersionId"].get<std::string>()));
  EXPECT_TRUE(shown("讲义.pdf"));
  EXPECT_TRUE(shown("坏的.pdf"));
}

}  // namespace
}  // namespace library::testing
