// A PDF card shows the document's first page, rendered by the client when the service has no
// real thumbnail; a first page without area is drawn, on the card and on the board, at the
// size the PDF engine reads for it.
#include "desktop/library/pdf_card.hpp"

#include "desktop/cloud_scene/local_cache.hpp"
#include "desktop/pdf/pdf.hpp"
#include "desktop/scene/loaders.hpp"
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
}

// A first page whose MediaBox has no width or no height, red over the whole of a letter page,
// before a blue A4 page. The engine reads such a box as the default letter page, so the card
// shows the first page at that size and the board fits it as any other; a box of a sliver's
// width is kept, its picture one pixel wide.
struct Box {
  const char* media_box;
  float width, height;  // as the engine reads it
  int picture_width;
};

class PdfWithoutArea : public ::testing::TestWithParam<Box> {};

std::vector<std::uint8_t> first_page_in(const char* media_box) {
  test_pdf::Writer w;
  w.object("<< /Type /Catalog /Pages 2 0 R >>");
  w.object("<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
  const std::string red = "1 0 0 rg 0 0 612 792 re f", blue = "0 0 1 rg 0 0 595 842 re f";
  w.object("<< /Length " + std::to_string(red.size()) + " >>\nstream\n" + red + "\nendstream");
  w.object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + media_box +
           " /Contents 3 0 R >>");
  w.object("<< /Length " + std::to_string(blue.size()) + " >>\nstream\n" + blue + "\nendstream");
  w.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>");
  return w.finish();
}

TEST_P(PdfWithoutArea, TheCardAndTheBoardDrawItAtTheSizeTheEngineReads) {
  const Box c = GetParam();
  const auto bytes = first_page_in(c.media_box);

  const auto sizes = pdf::open_checked(pdf::from_bytes(bytes));
  ASSERT_TRUE(sizes) << c.media_box << ": " << sizes.error();
  ASSERT_EQ(sizes->size(), 2u);
  EXPECT_FLOAT_EQ(sizes->front().width, c.width) << c.media_box;
  EXPECT_FLOAT_EQ(sizes->front().height, c.height) << c.media_box;

  const auto picture = pdf_first_page_picture(bytes);
  ASSERT_TRUE(picture) << c.media_box << ": " << picture.error();
  EXPECT_EQ(picture->height, kThumbnailHeight) << c.media_box;
  EXPECT_EQ(picture->width, c.picture_width) << c.media_box;
  EXPECT_EQ(picture->bgra.size(), static_cast<std::size_t>(picture->width) * picture->height * 4);
  const auto [b, g, r, a] = centre_of(*picture);  // the first page's red, not the second's blue
  EXPECT_GT(r, 200) << c.media_box;
  EXPECT_LT(b, 60) << c.media_box;
  EXPECT_EQ(a, 255);

  // The board reads the same document, also through its private cache, fitted into its box.
  cloud_scene::PdfBudget budget;
  for (auto document : {cloud_scene::pdf_from_bytes("零宽.pdf", bytes),
                        cloud_scene::cache_shared_pdf("零宽.pdf", bytes, budget)}) {
    ASSERT_TRUE(document) << c.media_box << ": " << document.error();
    ASSERT_EQ(document->pages.size(), 2u);
    const auto& first = document->pages[0];
    EXPECT_FLOAT_EQ(first.height, cloud_scene::kFitHeight) << c.media_box;
    EXPECT_GT(first.width, 0) << c.media_box;
    EXPECT_LE(first.width, cloud_scene::kFitWidth) << c.media_box;
    EXPECT_NEAR(first.width / first.height, c.width / c.height, 1e-4) << c.media_box;
    // and draws it as the board draws its pages.
    std::vector<scene::Vec2> on_board;
    for (const auto& page : document->pages) on_board.push_back({page.width, page.height});
    const auto drawn = scene::render_page(document->source, on_board, 0);
    ASSERT_TRUE(drawn) << c.media_box << ": " << drawn.error();
    EXPECT_GE(drawn->width, 1u);
    EXPECT_GT(drawn->height, drawn->width) << c.media_box;
    EXPECT_EQ(drawn->pixels.size(), std::size_t{drawn->width} * drawn->height * 4);
  }
  EXPECT_EQ(budget.used(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PdfWithoutArea,
                         ::testing::Values(Box{"[0 0 0 792]", 612, 792, 278},
                                           Box{"[306 0 306 792]", 612, 792, 278},
                                           Box{"[0 0 612 0]", 612, 792, 278},
                                           Box{"[0 0 0 0]", 612, 792, 278},
                                           Box{"[0 0 0.001 792]", 0.001f, 792, 1}));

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
