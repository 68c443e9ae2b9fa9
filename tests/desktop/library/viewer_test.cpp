// The material viewer over the local service: what each kind opens as, results that come too
// late (they are dropped and their images handed back), page turns, the readiness test, the
// overlay's bars, and the private PDF and video caches it loads into.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "desktop/pdf/test_pdf.hpp"
#include "screen_fixture.hpp"

namespace library::testing {
namespace {

std::string pdf_hex() {
  const std::string_view bytes = pdf::test_pdf_bytes();
  return hex(std::string(bytes));
}

gui::Image solid(int side) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(side) * side * 4, 200);
  return pdf::image_from_bgra(std::move(px), static_cast<std::uint32_t>(side),
                              static_cast<std::uint32_t>(side));
}

class Viewing : public LibraryScreen {
 protected:
  std::string add(Json spec) { return seed(Json::array({std::move(spec)}))[0]["id"]; }
  void view(const std::string& id) {
    with([&](LibraryView& v, LibraryView::Cx& cx) {
      v.open_viewer(*v.catalogue.find_asset(id), cx);
      v.preview.viewer_focus.focus(*driver->window());
    });
    driver->draw();
  }
  const Shown& now() { return state().preview.viewer->shown; }
  std::uint64_t handed_back() { return state().preview.images_handed_back; }
};

TEST_F(Viewing, EachKindOpensAsItsManifestSays) {
  const std::string picture =
      add({{"name", "大图"}, {"originalHex", hex(picture_bytes(3000, 1500))}});
  const std::string book = add({{"name", "课本"}, {"kind", "pdf"}, {"originalHex", pdf_hex()}});
  const std::string bare_link = add({{"name", "没地址"}, {"kind", "web_link"}});
  const std::string link =
      add({{"name", "外部网页"}, {"kind", "web_link"}, {"url", "https://example.com/a"}});
  const std::string converting =
      add({{"name", "口语"}, {"kind", "presentation"}, {"noVersion", true}});
  const std::string pending = add({{"name", "新图"}, {"noVersion", true}});
  open();
  settle();

  struct Case {
    std::string id;
    std::optional<std::string> failure;
    bool requests;
  };
  for (const Case& c :
       {Case{converting, "正在转换 PPT…，就绪后才能预览", false},
        Case{pending, "正在处理，就绪后才能预览", false}, Case{bare_link, "网页地址缺失", true}}) {
    const auto before = mark();
    view(c.id);
    settle();
    ASSERT_TRUE(std::holds_alternative<shown::Failed>(now()));
    EXPECT_EQ(std::get<shown::Failed>(now()).message, c.failure);
    EXPECT_EQ(!asset_calls(before).empty(), c.requests) << c.id;
    EXPECT_TRUE(shown(*c.failure));
    EXPECT_FALSE(has_id("viewer-add"));
    const auto settled = state().is_settled(app);
    ASSERT_FALSE(settled);
    EXPECT_EQ(settled.error(), "library preview failed: " + *c.failure);
  }

  view(picture);
  EXPECT_TRUE(std::holds_alternative<shown::Loading>(now()));
  EXPECT_EQ(state().is_settled(app), false);
  EXPECT_TRUE(shown("正在加载预览…"));
  settle();
  ASSERT_TRUE(std::holds_alternative<shown::Image>(now()));
  const auto& image = std::get<shown::Image>(now()).image;
  EXPECT_EQ(image->width(), 2048);
  EXPECT_EQ(image->height(), 1024);
  EXPECT_EQ(state().is_settled(app), true);

  view(link);
  settle();
  ASSERT_TRUE(std::holds_alternative<shown::Web>(now()));
  const auto& web = app.read(std::get<shown::Web>(now()).view);
  EXPECT_TRUE(std::holds_alternative<library_web::ExternalPage>(web.origin));
  EXPECT_EQ(web.address, "https://example.com/a");
  EXPECT_TRUE(shown("独立网页预览 · 登录与操作不会发送给其他人"));
  // No snapshot yet: not settled.
  EXPECT_EQ(state().is_settled(app), false);

  view(book);
  settle();
  ASSERT_TRUE(std::holds_alternative<shown::Pdf>(now()));
  const auto& pdf = std::get<shown::Pdf>(now());
  EXPECT_EQ(pdf.document.pages.size(), 4u);
  EXPECT_EQ(pdf.image->height(), 2048);
  EXPECT_EQ(pdf.image->width(), 1617);
  EXPECT_TRUE(shown("第 1 / 4 页"));
  EXPECT_EQ(state().is_settled(app), true);
  // The document lives in the private cache while the viewer holds it.
  EXPECT_GT(cloud_scene::pdf_cache_bytes(), 0u);
  with([](LibraryView& v, LibraryView::Cx& cx) { v.close_viewer(cx); });
  settle();
  EXPECT_EQ(cloud_scene::pdf_cache_bytes(), 0u);
}

TEST_F(Viewing, LateResultsAreDroppedAndTheirImagesHandedBack) {
  const std::string a = add({{"name", "甲"}, {"originalHex", hex(picture_bytes(64, 64))}});
  const std::string b = add({{"name", "乙"}, {"originalHex", hex(picture_bytes(32, 32))}});
  const std::string book = add({{"name", "课本"}, {"kind", "pdf"}, {"originalHex", pdf_hex()}});
  open();
  settle();
  // B opened while A loads: B shows, A's picture goes back.
  view(a);
  view(b);
  settle();
  ASSERT_TRUE(std::holds_alternative<shown::Image>(now()));
  EXPECT_EQ(state().preview.viewer->asset.id, b);
  EXPECT_EQ(std::get<shown::Image>(now()).image->width(), 32);
  EXPECT_EQ(handed_back(), 1u);

  // Two quick turns from page 0: page 2 at once, page 0's picture kept until page 2's comes,
  // page 1's render dropped.
  view(book);
  settle();
  const std::uint64_t start = handed_back();
  const gui::Image page0 = std::get<shown::Pdf>(now()).image;
  for (const char* k : {"pagedown", "pagedown"}) driver->key_down(k);
  EXPECT_EQ(std::get<shown::Pdf>(now()).page, 2u);
  EXPECT_EQ(std::get<shown::Pdf>(now()).image, page0);
  EXPECT_EQ(state().is_settled(app), true);
  settle();
  EXPECT_NE(std::get<shown::Pdf>(now()).image, page0);
  EXPECT_EQ(handed_back(), start + 2);
  EXPECT_TRUE(shown("第 3 / 4 页"));
  // The landscape last page.
  driver->key_down("down");
  settle();
  EXPECT_EQ(std::get<shown::Pdf>(now()).image->width(), 2048);
  EXPECT_EQ(std::get<shown::Pdf>(now()).image->height(), 1399);
  // At the last page and at the first, turning further does nothing and renders nothing.
  const std::uint64_t at_end = handed_back();
  driver->key_down("pagedown");
  settle();
  EXPECT_EQ(std::get<shown::Pdf>(now()).page, 3u);
  EXPECT_EQ(handed_back(), at_end);

  // A slow failure for a page turned past leaves the page shown; one for the page shown
  // replaces the view.
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.apply_viewer_page(book, 1, std::unexpected(std::string(kRenderFailed)), cx);
    v.apply_viewer_page(a, 3, std::unexpected(std::string(kRenderFailed)), cx);
  });
  ASSERT_TRUE(std::holds_alternative<shown::Pdf>(now()));
  EXPECT_TRUE(std::get<shown::Pdf>(now()).image);
  // A late image for another page goes back to the cache.
  with([&](LibraryView& v, LibraryView::Cx& cx) { v.apply_viewer_page(book, 0, solid(4), cx); });
  EXPECT_EQ(handed_back(), at_end + 1);
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.apply_viewer_page(book, 3, std::unexpected(std::string(kRenderFailed)), cx);
  });
  ASSERT_TRUE(std::holds_alternative<shown::Failed>(now()));
  EXPECT_EQ(handed_back(), at_end + 2);
  // A load answered for a viewer already served is dropped with its image.
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.apply_viewer_material(book, loaded::Picture{solid(4)}, cx);
  });
  EXPECT_TRUE(std::holds_alternative<shown::Failed>(now()));
  EXPECT_EQ(handed_back(), at_end + 3);
  // Closing hands back what is shown.
  view(b);
  settle();
  const std::uint64_t open_count = handed_back();
  driver->key_down("escape");
  driver->draw();
  EXPECT_FALSE(state().preview.viewer);
  EXPECT_EQ(handed_back(), open_count + 1);
}

// The shown page is drawn from a copy scaled off the UI thread to the size it is drawn at; a
// turned page of the same size comes with that copy, one of other proportions gets its own,
// and closing lets the copy go.
TEST_F(Viewing, PagesAreDrawnFromCopiesAtTheirDrawnSize) {
  const std::string book = add({{"name", "课本"}, {"kind", "pdf"}, {"originalHex", pdf_hex()}});
  open();
  settle();
  view(book);
  settle();
  settle();  // the copy asked for by the first frame of the page
  const auto drawn_from = [&](const gui::Image& page) {
    const DrawnPicture& d = state().preview.viewer_drawn;
    return d.source == page->id() && d.ready && d.ready->width() == d.width &&
           d.ready->height() == d.height;
  };
  const gui::Image first = std::get<shown::Pdf>(now()).image;
  ASSERT_TRUE(drawn_from(first));
  const DrawnPicture portrait = state().preview.viewer_drawn;
  EXPECT_LT(portrait.height, first->height());
  EXPECT_NEAR(static_cast<double>(portrait.width) / portrait.height, 1617.0 / 2048.0, 0.01);

  const std::uint64_t resampled = state().preview.quick_resamples;
  driver->key_down("pagedown");
  settle();
  EXPECT_TRUE(drawn_from(std::get<shown::Pdf>(now()).image));
  EXPECT_EQ(state().preview.viewer_drawn.width, portrait.width);
  EXPECT_EQ(state().preview.quick_resamples, resampled);

  for (const char* k : {"pagedown", "pagedown"}) {
    driver->key_down(k);
    settle();
  }
  settle();
  const gui::Image landscape = std::get<shown::Pdf>(now()).image;
  ASSERT_EQ(landscape->width(), 2048);
  EXPECT_GT(state().preview.quick_resamples, resampled);  // until its own copy came
  ASSERT_TRUE(drawn_from(landscape));
  EXPECT_NEAR(
      static_cast<double>(state().preview.viewer_drawn.width) / state().preview.viewer_drawn.height,
      2048.0 / 1399.0, 0.01);

  with([](LibraryView& v, LibraryView::Cx& cx) { v.close_viewer(cx); });
  EXPECT_FALSE(state().preview.viewer_drawn.ready);
}

TEST_F(Viewing, TheOverlayBarsAndStepping) {
  const std::string a = add({{"name", "甲"},
                             {"createdAt", "2024-03-03T08:00:00Z"},
                             {"originalHex", hex(picture_bytes(40, 30))}});
  const std::string b = add({{"name", "乙"},
                             {"createdAt", "2024-03-02T08:00:00Z"},
                             {"originalHex", hex(picture_bytes(40, 30))}});
  open();
  settle();
  view(a);
  settle();
  EXPECT_TRUE(shown("第 1 / 2 个")) << driver->dump();
  EXPECT_FALSE(has_id("viewer-add"));  // no preparation open
  EXPECT_EQ(driver->pixel({650, 30}), gui::rgb(0x141C24));
  driver->key_down("left");  // nothing before the first
  EXPECT_EQ(state().preview.viewer->asset.id, a);
  ASSERT_TRUE(driver->click(gui::ElementId("viewer-next")));
  settle();
  EXPECT_EQ(state().preview.viewer->asset.id, b);
  EXPECT_TRUE(shown("第 2 / 2 个"));
  driver->key_down("right");  // nothing after the last
  EXPECT_EQ(state().preview.viewer->asset.id, b);
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  EXPECT_TRUE(shown("加入新知"));
  ASSERT_TRUE(driver->click(gui::ElementId("viewer-add")));
  settle();
  EXPECT_EQ(state().editor.draft->items.size(), 1u);
  ASSERT_TRUE(driver->click(gui::ElementId("viewer-close")));
  driver->draw();
  EXPECT_FALSE(state().preview.viewer);
  EXPECT_EQ(state().catalogue.selected, b);
}

TEST(PageRenderSize, LongerSideAt2048) {
  struct Case {
    float w, h;
    std::uint32_t width, height;
  };
  for (const Case& c :
       {Case{600, 760, 1617, 2048}, Case{820, 560, 2048, 1399}, Case{std::nanf(""), 500, 1, 2048},
        Case{0.01f, 5000, 1, 2048}, Case{std::nanf(""), std::nanf(""), 1, 1}}) {
    const auto size = page_render_size({c.w, c.h});
    EXPECT_EQ(size.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(size.height, c.height) << c.w << "x" << c.h;
  }
}

TEST(PrivateCaches, LimitsTheBudgetAndFilesThatGoWithTheirHolder) {
  struct Case {
    std::size_t bytes;
    std::string_view failure;
  };
  for (const Case& c : {Case{0, cloud_scene::kPdfTooBig},
                        Case{cloud_scene::kMaxCachedFileBytes + 1, cloud_scene::kPdfTooBig},
                        Case{16, cloud_scene::kPdfPageCount}}) {
    auto cached = cloud_scene::cache_shared_pdf("x.pdf", std::vector<std::uint8_t>(c.bytes, '%'));
    ASSERT_FALSE(cached);
    // Refused by the PDF reader or by size: nothing held, no file left.
    EXPECT_TRUE(cached.error() == c.failure || c.bytes == 16) << cached.error();
  }
  EXPECT_EQ(cloud_scene::pdf_cache_bytes(), 0u);
  const auto folder = cloud_scene::private_cache_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(std::filesystem::status(*folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  const auto files_before = std::distance(std::filesystem::directory_iterator(*folder), {});
  {
    auto doc = cloud_scene::cache_shared_pdf("课本.pdf", pdf::test_pdf_copy());
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(cloud_scene::pdf_cache_bytes(), pdf::test_pdf_bytes().size());
    ASSERT_EQ(doc->pages.size(), 4u);
    EXPECT_NEAR(doc->pages[0].width, 568.42, 0.01);
    EXPECT_NEAR(doc->pages[3].height, 423.41, 0.01);
    auto video = cloud_scene::cache_class_video({1, 2, 3});
    ASSERT_TRUE(video);
    EXPECT_TRUE((*video)->path().filename().string().starts_with("wexa-class-video-"));
    EXPECT_EQ((*video)->path().extension(), ".mp4");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*folder), {}), files_before + 2);
    EXPECT_FALSE(cloud_scene::cache_class_video({}));
  }
  EXPECT_EQ(cloud_scene::pdf_cache_bytes(), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*folder), {}), files_before);
}

}  // namespace
}  // namespace library::testing
