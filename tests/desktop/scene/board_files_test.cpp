// Pictures and PDFs: decoding off the UI thread, the limits, and the page-image cache.
#include <gtest/gtest.h>

#include <fstream>

#include "board_fixture.hpp"
#include "support/pdf_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using testing::write_picture;

// Exercises picture and PDF import at two levels: the plain decode helpers, and a board in an
// offscreen window. A first insert only starts a load, so the board tests call it inside `with`,
// then `settle` to run the background work and draw, and only then look at the document, the
// notice and the cache. The limit tests skip loading and hand finished results straight to
// apply_picture and apply_page, after seeding through BoardProbe the cache state those calls work
// against. The loading_file flag and the page_renders set mark work in flight, and the tests check
// that both are cleared when that work ends.
TEST(PictureDecode, ScalesDownToFitAndNeverEnlarges) {
  struct Case {
    std::uint32_t w, h;
    PixelExtent stored;
  };
  // The longer side is capped at 2048 and the other follows: 3000 × 4000 scales by 0.512 to 1536 ×
  // 2048. For 5000 × 1 the height would come to 0.41, so it is held at 1 rather than vanishing.
  for (const Case c :
       {Case{10, 10, {10, 10}}, Case{4000, 1000, {2048, 512}}, Case{3000, 4000, {1536, 2048}},
        Case{2048, 2048, {2048, 2048}}, Case{5000, 1, {2048, 1}}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(picture_extent(c.w, c.h), c.stored);
  }
}

TEST(PictureDecode, PremultipliesIntoBgraWithIntegerDivision) {
  // Three RGBA pixels. In the first, 200 × 128 ÷ 255 gives 100, 100 gives 50 and 50 gives 25, then
  // red and blue swap places. Alpha 0 wipes the colour, and alpha 255 leaves the values as they
  // are, only swapped.
  std::vector<std::uint8_t> px{200, 100, 50, 128, 255, 255, 255, 0, 9, 8, 7, 255};
  premultiply_rgba_to_bgra(px);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{25, 50, 100, 128, 0, 0, 0, 0, 7, 8, 9, 255}));
}

TEST(PictureDecode, ReadsAFileAndRefusesWhatItCannotUse) {
  TempFolder tmp;
  BoardFixture f;  // images want the application object
  // The name is not ASCII, so the label check also covers the path conversion. Unequal sides would
  // show a swap of width and height.
  const auto png = write_picture(tmp.path(), "红.png", 40, 20, QColor(255, 0, 0, 128));
  auto ok = decode_picture(png);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->label, "红.png");
  EXPECT_EQ(ok->width, 40u);
  EXPECT_EQ(ok->height, 20u);
  EXPECT_EQ(ok->pixels[2], 128u);  // red 255 × 128 ÷ 255, in the third byte
  EXPECT_EQ(ok->pixels[3], 128u);

  const auto junk = tmp.path() / "junk.png";
  // The name ends in .png but the content does not match, so a decoder that trusted the extension
  // would be caught here.
  std::ofstream(junk) << "not a picture";
  EXPECT_FALSE(decode_picture(junk));
  EXPECT_FALSE(decode_picture(tmp.path() / "missing.png"));

  const auto big = tmp.path() / "big.png";
  // The copy begins as a valid picture and is then grown one byte past the limit, so the size is
  // the only ground for refusing it.
  std::filesystem::copy_file(png, big);
  std::filesystem::resize_file(big, kPictureFileBytes + 1);
  auto refused = decode_picture(big);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "图片超过 32 MB");
}

TEST(BoardPictures, InsertsOffTheUiThreadOneAtATime) {
  TempFolder tmp;
  BoardFixture f;
  const auto wide = write_picture(tmp.path(), "wide.jpg", 4000, 1000, QColor(20, 120, 220), "JPG");
  const auto tiny = write_picture(tmp.path(), "tiny.png", 10, 10, QColor(20, 120, 220));
  f.with([&](Board& b, Board::Cx& cx) {
    b.pictures().insert_picture(b, wide, cx);
    // The flag and the notice are set within the call, before any background work runs. That is
    // what lets the next insert in the same turn be turned away.
    EXPECT_TRUE(b.pictures().cache().loading_file);
    EXPECT_EQ(b.notice, "正在读取图片…");
    b.pictures().insert_picture(b, tiny, cx);  // dropped: the first is still loading
  });
  f.settle();
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  // Taken as a copy because the second insert below adds to the same vector, which may move its
  // elements, and this frame is needed again for the pixel check.
  const SceneObject o = f.b().model.doc.objects[0];
  // The placed size is separate from the stored one: 2048 × 512 pixels fitted to a width of 600
  // gives 512 × 600 ÷ 2048 = 150 high.
  EXPECT_FLOAT_EQ(o.frame.size.x, 600);
  EXPECT_FLOAT_EQ(o.frame.size.y, 150);
  // The object holds only a resource id; the pixels sit in the cache under that id, and `at`
  // throws if the two ever disagree.
  const auto& image = f.b().pictures().cache().images.at(o.as<ImageContent>()->resource);
  EXPECT_EQ(image->width(), 2048);
  EXPECT_EQ(image->height(), 512);
  EXPECT_EQ(f.b().notice, "wide.jpg");
  EXPECT_FALSE(f.b().pictures().cache().loading_file);

  f.with([&](Board& b, Board::Cx& cx) { b.pictures().insert_picture(b, tiny, cx); });
  f.settle();
  ASSERT_EQ(f.b().model.doc.objects.size(), 2u);
  const SceneObject& small = f.b().model.doc.objects[1];
  EXPECT_FLOAT_EQ(small.frame.size.x, 10);  // stored and placed at its own size
  EXPECT_EQ(f.b().pictures().cache().images.at(small.as<ImageContent>()->resource)->width(), 10);

  // Shown in the window where it was placed.
  const gui::Point centre = f.on_screen({o.frame.position.x + 300, o.frame.position.y + 75});
  // The offsets 300 and 75 are half of the 600 × 150 frame. The fill 20, 120, 220 is 0x1478DC, and
  // the tolerance leaves room for JPEG loss.
  EXPECT_TRUE(testing::close_to(f.d().pixel(centre), 0x1478DC, 16));
}

TEST(BoardPictures, AFailedDecodeOnlyLeavesTheNotice) {
  TempFolder tmp;
  BoardFixture f;
  const auto junk = tmp.path() / "bad.png";
  std::ofstream(junk) << "nope";
  f.with([&](Board& b, Board::Cx& cx) { b.pictures().insert_picture(b, junk, cx); });
  f.settle();
  EXPECT_TRUE(f.b().model.doc.objects.empty());
  EXPECT_TRUE(f.b().pictures().cache().images.empty());
  // A flag left up after a failure would make the board drop each later insert.
  EXPECT_FALSE(f.b().pictures().cache().loading_file);
  EXPECT_FALSE(f.b().notice.empty());
  // The exact error text is left open; what matters is that the loading notice does not stay
  // behind.
  EXPECT_NE(f.b().notice, "正在读取图片…");
}

TEST(BoardPictures, The96MiBCacheRefusesTheSeventhLargePicture) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    for (int i = 0; i < 7; ++i) {
      // apply_picture is the closing step of a load, so the flag is raised by hand first.
      // Otherwise the check below would pass even if the call never lowered it, also for the
      // refused seventh picture.
      BoardProbe::pages(b).loading_file = true;
      // Each picture takes 2048 × 2048 × 4 bytes, which is 16 MiB. Six fill the 96 MiB exactly and
      // are accepted; the seventh would make 112.
      DecodedPicture p{"大图.png", std::vector<std::uint8_t>(2048u * 2048u * 4u, 0xFF), 2048, 2048};
      b.pictures().apply_picture(b, std::move(p), cx);
      EXPECT_FALSE(b.pictures().cache().loading_file);
    }
    EXPECT_EQ(b.pictures().cache().images.size(), 6u);
    // The refused picture must not leave an object behind either, since it would point at an image
    // that is not in the cache.
    EXPECT_EQ(b.model.doc.objects.size(), 6u);
    EXPECT_EQ(b.notice, "当前课堂图片缓存已达 96 MB，请开启新的课堂");
    EXPECT_FLOAT_EQ(b.model.doc.objects[0].frame.size.x, 500);  // fits 600 × 500
  });
}

TEST(BoardPdf, TheSameSourceOpensOnce) {
  TempFolder tmp;
  BoardFixture f;
  const auto file = tmp.path() / "讲义.pdf";
  const auto bytes = test_pdf::make(3, 400, 300);
  // Binary mode keeps the bytes exact, as newline translation would shift the offsets a PDF relies
  // on. The temporary stream closes at the end of the statement, so the file is complete before
  // the insert reads it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  f.with([&](Board& b, Board::Cx& cx) {
    b.pictures().insert_pdf(b, file, Vec2{10, 10}, cx);
    b.pictures().insert_pdf(b, BuiltinPdf{}, std::nullopt, cx);  // dropped while the file loads
  });
  f.settle();
  f.with([&](Board& b, Board::Cx& cx) {
    b.pictures().insert_pdf(b, file, Vec2{10, 10}, cx);  // known: placed at once
    // The flag is still down in the same turn as the insert, which shows that the known document
    // was used without a second load.
    EXPECT_FALSE(b.pictures().cache().loading_file);
  });
  // The first round loads the built-in document and the second finds it known. Settling in between
  // matters: a second insert during the load would be dropped.
  for (int round = 0; round < 2; ++round) {
    f.with([&](Board& b, Board::Cx& cx) {
      b.pictures().insert_pdf(b, BuiltinPdf{}, Vec2{500, 10}, cx);
    });
    f.settle();
  }
  const auto& objects = f.b().model.doc.objects;
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(f.b().pictures().cache().pdfs.size(), 2u);
  // Equal ids within each pair, together with just two entries in pdfs, mean that four objects
  // share two documents.
  EXPECT_EQ(objects[0].as<PdfContent>()->document, objects[1].as<PdfContent>()->document);
  EXPECT_EQ(objects[2].as<PdfContent>()->document, objects[3].as<PdfContent>()->document);
  EXPECT_EQ(objects[0].title, "讲义.pdf");
  EXPECT_EQ(objects[2].title, "课堂测试.pdf");
  EXPECT_FLOAT_EQ(objects[0].frame.size.x, 400);
  EXPECT_FLOAT_EQ(objects[0].frame.size.y, 300);
  // The built-in document has no path to be remembered by, so it is filed under a fixed key.
  EXPECT_EQ(f.b().pictures().cache().pdf_sources.count(kBuiltinPdfKey), 1u);
}

TEST(BoardPdf, AFileThatIsNoPdfOrTooLargeChangesNothing) {
  TempFolder tmp;
  BoardFixture f;
  const auto junk = tmp.path() / "假.pdf";
  std::ofstream(junk) << "plain text";
  const auto big = tmp.path() / "大.pdf";
  // The file starts with a PDF header and is then grown one byte past the limit, so the expected
  // notice can come only from the size check.
  std::ofstream(big) << "%PDF-1.4";
  std::filesystem::resize_file(big, kPdfFileBytes + 1);
  struct Case {
    std::filesystem::path file;
    std::string notice;  // empty: any failure text
  };
  // All cases run on one board, so anything left by one failure would show in the next: a stuck
  // loading flag, for instance, would get the following insert dropped.
  for (const Case& c :
       {Case{junk, ""}, Case{big, "PDF 超过 128 MB"}, Case{tmp.path() / "无.pdf", ""}}) {
    f.with([&](Board& b, Board::Cx& cx) { b.pictures().insert_pdf(b, c.file, std::nullopt, cx); });
    f.settle();
    SCOPED_TRACE(c.file.string());
    EXPECT_TRUE(f.b().model.doc.objects.empty());
    EXPECT_TRUE(f.b().pictures().cache().pdfs.empty());
    EXPECT_TRUE(f.b().pictures().cache().pdf_sources.empty());
    EXPECT_FALSE(f.b().pictures().cache().loading_file);
    EXPECT_NE(f.b().notice, "正在读取 PDF…");
    if (!c.notice.empty()) {
      EXPECT_EQ(f.b().notice, c.notice);
    }
  }
}

TEST(BoardPdf, PagesRenderOnScreen) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.pictures().insert_pdf(b, BuiltinPdf{}, Vec2{100, 100}, cx);
  });
  // Running and drawing alternate here, so the document can load in one round and its page can be
  // rendered and painted in a later one.
  f.settle();
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  EXPECT_EQ(f.b().pictures().cache().page_images.size(), 1u);
  EXPECT_GT(f.b().counts().pdf_page_paints, 0u);
  // The built-in first page is 600 × 760 points with a pot at (120..230, 400..500) from the top.
  const gui::Point pot = f.on_screen({100 + 150, 100 + 450});
  // Page point (150, 450) is at least 30 inside each edge of the pot, so smoothed edges do not
  // reach the sampled pixel.
  EXPECT_TRUE(testing::close_to(f.d().pixel(pot), 0xD1B38D, 20));
}

TEST(BoardPdf, FailedPagesStayFailedAndStaleResultsAreDropped) {
  BoardFixture f;
  Id document = Id::new_v4();
  Id object;
  f.with([&](Board& b, Board::Cx& cx) {
    // One shared list of page sizes serves both the cached document and the object's content.
    auto sizes =
        std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{100, 100}, {100, 100}});
    BoardProbe::pages(b).pdfs[document] =
        PdfDocument{pdf::from_bytes(test_pdf::make(2, 100, 100)), "d", sizes};
    object = b.insert_object(PdfContent{sizes, document, 0}, "d", 100, 100, Vec2{0, 0}, cx);
    const PageKey key{document, 1};
    // Marks the render as in flight, as a request would, because apply_page is the step that ends
    // one.
    BoardProbe::pages(b).page_renders.insert(key);
    b.pictures().apply_page(b, key, std::unexpected(std::string("PDF 渲染失败")), cx);
    EXPECT_TRUE(b.pictures().cache().failed_pages.contains(key));
    EXPECT_EQ(b.notice, "PDF 渲染失败");
    // Works on a copy turned to the failed page, so the request can be tried without changing the
    // object on the board.
    SceneObject shown = *b.model.doc.get(object);
    shown.as<PdfContent>()->page = 1;
    b.pictures().request_page_image(shown, cx);
    EXPECT_FALSE(b.pictures().cache().page_renders.contains(key));  // never asked again

    // A render for a document nothing refers to any more is dropped.
    const PageKey gone{Id::new_v4(), 0};
    BoardProbe::pages(b).page_renders.insert(gone);
    // The image is well formed, 2 × 2 × 4 = 16 bytes, so the unknown document is the only reason
    // to drop it.
    b.pictures().apply_page(b, gone, RenderedPage{std::vector<std::uint8_t>(16, 0), 2, 2}, cx);
    EXPECT_FALSE(b.pictures().cache().page_images.contains(gone));
    // Even a dropped result must take its key out, or it would go on counting towards the limit on
    // renders in flight.
    EXPECT_FALSE(b.pictures().cache().page_renders.contains(gone));
  });
}

TEST(BoardPdf, PageImagesBeyond96MiBEvictTheLeastRecentlyUsed) {
  BoardFixture f;
  const Id document = Id::new_v4();
  f.with([&](Board& b, Board::Cx& cx) {
    auto sizes = std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>(8, Vec2{100, 100}));
    BoardProbe::pages(b).pdfs[document] =
        PdfDocument{pdf::from_bytes(test_pdf::make(8, 100, 100)), "d", sizes};
    // The object keeps the document in use; without it the results applied below would count as
    // stale and be dropped.
    const Id object =
        b.insert_object(PdfContent{sizes, document, 0}, "d", 100, 100, Vec2{0, 0}, cx);
    auto page = [&](std::uint64_t p) {
      b.pictures().apply_page(
          b, {document, p}, RenderedPage{std::vector<std::uint8_t>(2048u * 2048u * 4u), 2048, 2048},
          cx);
    };
    for (std::uint64_t p = 0; p < 6; ++p) page(p);  // 96 MiB exactly: all kept
    EXPECT_EQ(b.pictures().cache().page_images.size(), 6u);
    // Showing page 0 again makes it the most recent.
    SceneObject shown = *b.model.doc.get(object);
    // The image is already cached, so the visible effect of this request is to move page 0 to the
    // back of the order, which then reads 1, 2, 3, 4, 5, 0.
    b.pictures().request_page_image(shown, cx);
    EXPECT_EQ(b.pictures().cache().page_image_order.back(), (PageKey{document, 0}));
    // A seventh 16 MiB image goes past the limit, so the front of the order, page 1, has to leave.
    // Without the request above it would have been page 0.
    page(6);
    EXPECT_EQ(b.pictures().cache().page_images.size(), 6u);
    EXPECT_TRUE(b.pictures().cache().page_images.contains({document, 0}));
    EXPECT_FALSE(b.pictures().cache().page_images.contains({document, 1}));
    page(7);
    EXPECT_FALSE(b.pictures().cache().page_images.contains({document, 2}));
    // The order list must shrink along with the image map, or later evictions would pick keys that
    // are already gone.
    EXPECT_EQ(b.pictures().cache().page_image_order.size(), 6u);
  });
}

TEST(BoardPdf, AtMostFourPagesRenderAtOnce) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    const Id document = Id::new_v4();
    auto sizes = std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>(6, Vec2{100, 100}));
    BoardProbe::pages(b).pdfs[document] =
        PdfDocument{pdf::from_bytes(test_pdf::make(6, 100, 100)), "d", sizes};
    // This object is never added to the board, which is why the results that arrive later have no
    // user and are dropped.
    SceneObject o;
    o.content = PdfContent{sizes, document, 0};
    for (std::uint64_t p = 0; p < 6; ++p) {
      o.as<PdfContent>()->page = p;
      b.pictures().request_page_image(o, cx);
    }
    // Six different pages were requested in one turn, and those beyond the limit are not entered
    // in the set.
    EXPECT_EQ(b.pictures().cache().page_renders.size(), kPageRendersInFlight);
  });
  f.app.run_until_idle();  // late results for a document no object shows: dropped
  EXPECT_TRUE(f.b().pictures().cache().page_images.empty());
  EXPECT_TRUE(f.b().pictures().cache().page_renders.empty());
}

}  // namespace
}  // namespace scene
