// The desktop's page wrappers: checks before the native call, the fixture page, deck heights,
// status records and closing once.
#include "desktop/native/web_page.hpp"
#include "desktop/web/web_harness.hpp"

namespace native {
namespace {

using web_testing::PageTest;
using WebWrappers = PageTest;

TEST_F(WebWrappers, RefusedBeforeTheNativeCall) {
  // Window 0 would make the native layer refuse: these fail earlier, with their own texts.
  auto link = web_create_page("http://example.com/", scene::PlainAddress{}, 0);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), "网页仅支持不含账号密码的 HTTPS 地址");
  // The entry climbs out of the package folder, so it is refused as an entry before any file is
  // looked for.
  auto entry = web_create_page("../index.html", scene::CoursewarePackage{dir.path().string()}, 0);
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error(), "课件入口无效");
  // This address is well formed, so with window 0 the general creation error comes back and not an
  // address text.
  auto refused = web_create_page("https://example.com/", scene::HostedCourseware{}, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "无法创建网页视图");
  auto package = web_create_page("index.html", scene::CoursewarePackage{dir.path().string()}, 0);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error(), "此系统暂不支持课件包");
  auto nul = web_create_app_page(std::string_view("https://a\0b", 11), nlohmann::json::object(), 0);
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error(), "网页地址无效");
}

TEST_F(WebWrappers, RequestsByTarget) {
  // The deck's size sets the page height at the fixed width of 1024: 1024 × 1080 / 1920 = 576.
  write("deck.js", "window.__DECK__ = {\"size\":{\"width\":1920,\"height\":1080}};");
  auto deck = web_page_request("index.html", scene::CoursewarePackage{dir.path().string()});
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->height, 576u);
  EXPECT_EQ(deck->kind, 2);
  EXPECT_EQ(deck->folder, dir.path().string());
  std::filesystem::remove(dir.path() / "deck.js");
  // With deck.js gone the same request falls back to 768, so the file is read anew for each
  // request.
  EXPECT_EQ(web_page_request("index.html", scene::CoursewarePackage{dir.path().string()})->height,
            768u);
  EXPECT_EQ(web_page_request("https://cw.example/c/", scene::HostedCourseware{})->kind, 1);

  {
    // The inner block ends this override before the variable is set below. The fixture's html
    // needs both the variable and the fixture address; either one alone gives an empty html.
    ScopedEnv unset("WEXA_WEB_SCENE_TEST", std::nullopt);
    EXPECT_EQ(web_page_request(kWebFixtureAddress, scene::PlainAddress{})->html, "");
  }
  ScopedEnv set("WEXA_WEB_SCENE_TEST", "1");
  EXPECT_EQ(web_page_request(kWebFixtureAddress, scene::PlainAddress{})->html, web_fixture_page());
  // The fixture's size is pinned in bytes, so any edit to that page must update this number.
  EXPECT_EQ(web_fixture_page().size(), 649u);
  EXPECT_EQ(web_page_request("https://example.com/", scene::PlainAddress{})->html, "");
}

// Reading is all or nothing: empty text, broken JSON or anything but white space after the object
// gives a default record, while a trailing line break is accepted.
TEST(WebStatusRecord, Reading) {
  EXPECT_EQ(read_web_status(""), WebStatus{});
  EXPECT_EQ(read_web_status("not json"), WebStatus{});
  EXPECT_EQ(read_web_status("{\"ready\":true} x"), WebStatus{});
  const auto s = read_web_status(
      "{\"crashes\":1,\"error\":\"e\",\"frames\":4,\"interactive\":true,\"nonblank\":true,"
      "\"ready\":true,\"shown\":false,\"title\":\"t\",\"url\":\"u\"}\r\n ");
  EXPECT_TRUE(s.ready && s.interactive && s.nonblank && !s.shown);
  EXPECT_EQ(s.frames, 4u);
  EXPECT_EQ(s.crashes, 1u);
  EXPECT_EQ(s.error + s.title + s.url, "etu");
}

TEST_F(WebWrappers, FixturePageRunsTheInputSelfTest) {
  ScopedEnv set("WEXA_WEB_SCENE_TEST", "1");
  // This page is not made through open(), so it is missing from the fixture's list and TearDown
  // does not close it; the WebPage owns the handle.
  auto page = web_create_page(kWebFixtureAddress, scene::PlainAddress{}, parent());
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->height(), 768u);
  ASSERT_TRUE(wait_for([&] { return web_page_state(*page).ready; }));
  EXPECT_EQ(web_page_state(*page).title, "课堂网页 · 输入测试");
  // The action is sent only once the page is ready, and its effect arrives later through the
  // title, so the test waits for the new title and does not read it at once.
  wexa_web_action(page->handle(), 10);
  ASSERT_TRUE(wait_for([&] { return web_page_state(*page).title == "网页交互完成"; }));
  // Moving the page hands the one native page on; the moved-from owner closes nothing.
  WebPage moved = std::move(*page);
  EXPECT_EQ(page->handle(), nullptr);
  EXPECT_TRUE(web_page_state(moved).ready);
}

}  // namespace
}  // namespace native
