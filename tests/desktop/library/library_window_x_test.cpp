// The library screen in a window of its own on a private X server against the local classroom
// service, over a seeded course: the grid with thumbnails and kind chips, a search typed, an
// upload with its progress line, the card menu; read through the element tree and pictures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "library_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_server.hpp"

namespace library::testing {
namespace {

// Both tests start a private X server and a seeded course, point the process environment at them,
// open one LibraryView window and steer it through a TestDriver. Input goes in as clicks, keys,
// drags or direct updates of the view's entities, and results come back from the element dump,
// element bounds, single pixels and the view's own state. Requests to the service finish only as
// the app is run, so a step runs the app until idle and draws again before it reads the screen.
// Later steps build on the state earlier ones left.
TEST(LibraryWindowOnX, GridSearchUploadAndCardMenu) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  // The variables set next must be in place before the App is built, since Qt picks its platform
  // plugin and display at start-up. HOME moves to the course's temporary directory, so the course
  // has to exist first.
  ServiceCourse course;
  ::setenv("HOME", course.temp.path().c_str(), 1);
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  // The reply lists the created materials in this order, and the card lookup below takes its id
  // from it. The first two thumbnails are made in a known colour, which the pixel check relies on.
  const Json seeded = course.seed(Json::array(
      {{{"name", "第三课 课本.pdf"},
        {"kind", "pdf"},
        {"createdAt", "2024-03-05T08:00:00Z"},
        {"thumbnailHex", hex(picture_bytes(480, 360, "JPEG", QColor(236, 226, 200)))}},
       {{"name", "水果图片.png"},
        {"kind", "image"},
        {"createdAt", "2024-03-04T08:00:00Z"},
        {"thumbnailHex", hex(picture_bytes(400, 300, "JPEG", QColor(220, 90, 70)))}},
       {{"name", "口语练习"},
        {"kind", "presentation"},
        {"createdAt", "2024-03-03T08:00:00Z"},
        {"noVersion", true}},
       {{"name", "儿歌视频.mp4"}, {"kind", "video"}, {"createdAt", "2024-03-02T08:00:00Z"}},
       {{"name", "汉字游戏"}, {"kind", "web_package"}, {"createdAt", "2024-03-01T08:00:00Z"}},
       {{"name", "中文网站"}, {"kind", "web_link"}, {"createdAt", "2024-02-28T08:00:00Z"}}}));
  const std::string shots = std::string(PELU_BINARY_DIR);
  {
    gui::App app({.manual_clock = true});
    app.set_assets(::app::assets());
    gui::WindowOptions options;
    options.size = {1300, 900};
    options.title = "备课空间 · PeluClass";
    gui::Entity<LibraryView> view;
    // The view is also kept in the outer variable, because the test reads and updates it directly
    // as well as through the driver.
    auto window = app.open_window<LibraryView>(options, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<LibraryView>([&](LibraryView::Cx& cx) {
        return LibraryView::make(*course.client, course.service.tenant(), kCourse, "小明的中文课",
                                 cx);
      });
      return view;
    });
    gui::TestDriver driver(app, window);
    driver.draw();
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    std::string dump = driver.dump();
    for (const char* text :
         {"备课空间  /  小明的中文课", "6 份", "全部 6", "课件 2", "正在转换 PPT…", "PDF · 3月5日"})
      EXPECT_NE(dump.find(text), std::string::npos) << text;
    const std::string pdf_card = "asset-" + seeded[0]["id"].get<std::string>();
    // Asserted before the dereference below, which would be undefined on an empty optional.
    ASSERT_TRUE(driver.bounds(gui::ElementId(pdf_card)));
    // The thumbnail fills the picture box: its centre has the picture's colour.
    const auto box = *driver.bounds(gui::ElementId(pdf_card));
    const gui::Color middle = driver.pixel({box.center().x, box.top() + 8 + 56});
    // JPEG is lossy, so red and blue are compared within 8 of the seeded 236 and 200 and not for
    // equality.
    EXPECT_NEAR(middle.r, 236, 8);
    EXPECT_NEAR(middle.b, 200, 8);
    EXPECT_TRUE(driver.save_png(shots + "/library-grid.png"));

    // The card menu by a right press.
    driver.click(box.center(), gui::MouseButton::Right);
    driver.draw();
    EXPECT_NE(driver.dump().find("#card-menu"), std::string::npos);
    EXPECT_TRUE(driver.save_png(shots + "/library-card-menu.png"));
    driver.key_down("a");  // nothing: the grid holds no text
    driver.click({650, 30});
    driver.draw();
    EXPECT_EQ(driver.dump().find("#card-menu"), std::string::npos);

    // A search typed into the box.
    app.update(app.read(view).catalogue.search,
               [](TextInput& t, TextInput::Cx& c) { t.set_text("水果", c); });
    driver.draw();
    // Of the six names only 水果图片.png contains the typed text, so one material is left.
    EXPECT_EQ(app.read(view).catalogue.visible_assets(app).size(), 1u);
    EXPECT_TRUE(driver.save_png(shots + "/library-search.png"));
    // Emptying the box lifts the filter, so the pictures after the upload show the full grid.
    app.update(app.read(view).catalogue.search,
               [](TextInput& t, TextInput::Cx& c) { t.set_text("", c); });

    // An upload of two files with its progress line, the first one slow to be created.
    course.service.set_fault(
        {{"path", course.asset_path("assets")}, {"delayMs", 1500}, {"times", 1}});
    // The second file has a picture's name but holds plain text, so one run yields both a success
    // and a failure. The update returns while the upload is still under way, which the steps below
    // depend on.
    app.update(view, [&](LibraryView& v, LibraryView::Cx& cx) {
      v.upload_paths({course.file("a.png", picture_bytes(64, 64)).string(),
                      course.file("notes.png", "a text file named like a picture").string()},
                     cx);
    });
    // Running until idle here would wait the whole upload out, as the later call does, and leave
    // no progress to look at.
    app.run_until_parked();
    // Nothing in this loop runs the app, so the text has to arrive from another thread. It is
    // polled for at most 400 × 5 ms = 2 s of real time; if it never comes, the check on the dump
    // fails.
    for (int i = 0; i < 400 && app.read(view).task.progress->read().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The sleeps above move real time only, so the app's manual clock is moved on separately
    // before the draw.
    app.advance_clock(std::chrono::milliseconds(150));
    driver.draw();
    EXPECT_NE(driver.dump().find("（1/2）a.png · "), std::string::npos);
    EXPECT_TRUE(driver.save_png(shots + "/library-upload.png"));
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
    dump = driver.dump();
    // The six seeded materials and a.png make 7, while notes.png is reported by name and adds
    // nothing to the count.
    EXPECT_NE(dump.find("notes.png："), std::string::npos);
    EXPECT_NE(dump.find("7 份"), std::string::npos);
    EXPECT_TRUE(driver.save_png(shots + "/library-after-upload.png"));
  }
}

TEST(LibraryWindowOnX, ALessonPreparedByDraggingThenThePdfViewer) {
  testing_support::XServer x;
  ASSERT_TRUE(x.ready());
  ServiceCourse course;
  ::setenv("HOME", course.temp.path().c_str(), 1);
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  // The indices used below lean on this order: 0 is the PDF, 1 the picture, 2 the link. The PDF is
  // seeded with real bytes, so the viewer has pages to draw.
  const Json seeded = course.seed(
      Json::array({{{"name", "课堂测试.pdf"},
                    {"kind", "pdf"},
                    {"createdAt", "2024-03-05T08:00:00Z"},
                    {"originalHex", hex(std::string(pdf::test_pdf_bytes()))}},
                   {{"name", "水果图片.png"},
                    {"kind", "image"},
                    {"createdAt", "2024-03-04T08:00:00Z"},
                    {"thumbnailHex", hex(picture_bytes(400, 300, "JPEG", QColor(220, 90, 70)))}},
                   {{"name", "中文网站"},
                    {"kind", "web_link"},
                    {"createdAt", "2024-02-28T08:00:00Z"},
                    {"url", "https://example.com/"}}}));
  const std::string shots = std::string(PELU_BINARY_DIR);
  // Declared after the course and the X server, so it is destroyed before them.
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  gui::WindowOptions options;
  options.size = {1300, 900};
  options.title = "备课空间 · PeluClass";
  gui::Entity<LibraryView> view;
  auto window = app.open_window<LibraryView>(options, [&](gui::Window&, gui::App& a) {
    view = a.new_entity<LibraryView>([&](LibraryView::Cx& cx) {
      return LibraryView::make(*course.client, course.service.tenant(), kCourse, "小明的中文课",
                               cx);
    });
    return view;
  });
  gui::TestDriver driver(app, window);
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  ASSERT_TRUE(driver.click(gui::ElementId("new-preparation")));
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  ASSERT_TRUE(app.read(view).editor.draft);
  // Bounds are looked up at each call, since a dropped item can shift what lies around it. The
  // element must be on the drawn screen, or there is no box to take the centre of.
  auto centre = [&](const gui::ElementId& id) { return driver.bounds(id)->center(); };
  // Three materials into two stages: warm-up gets the picture, teach the PDF and the link.
  const auto id = [&](int i) {
    return gui::ElementId("asset-" + seeded[i]["id"].get<std::string>());
  };
  // Each pair is a material's index and a stage's index, so {0, 2} drags the PDF onto teach.
  // Adding an item reads its manifest from the service, so every drop is finished and drawn before
  // the next one is aimed.
  for (auto [material, stage] : {std::pair{1, 0}, std::pair{0, 2}, std::pair{2, 2}}) {
    driver.drag(centre(id(material)),
                centre(gui::ElementId("stage", static_cast<std::size_t>(stage))));
    ASSERT_TRUE(app.run_until_idle());
    driver.draw();
  }
  ASSERT_EQ(app.read(view).editor.draft->items.size(), 3u);
  ASSERT_TRUE(driver.click(gui::ElementId("more", 2)));
  ASSERT_TRUE(driver.click(gui::ElementId("goal", 2)));
  driver.draw();
  // This fills the input only; pressing "goal-done" moves the text into the draft and closes the
  // goal's editor.
  app.update(app.read(view).editor.goal,
             [](TextInput& t, TextInput::Cx& c) { t.set_text("会说五种水果", c); });
  ASSERT_TRUE(driver.click(gui::ElementId("goal-done", 2)));
  driver.draw();
  ASSERT_TRUE(driver.click(gui::ElementId("save-preparation")));
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  std::string dump = driver.dump();
  for (const char* text : {"3 份素材", "已保存", "目标：会说五种水果", "1 暖场", "3 新知"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  EXPECT_FALSE(app.read(view).editor.dirty(app));
  // The active stage (teach) has the accent border, another the plain one.
  const auto teach = *driver.bounds(gui::ElementId("stage", std::size_t{2}));
  // Half a pixel below the top edge, the sample falls on the stage's border and not on its fill.
  // The expected red is 0x4D = 77 and blue 0x96 = 150, each within 12.
  const gui::Color edge = driver.pixel({teach.center().x, teach.top() + 0.5f});
  EXPECT_NEAR(edge.r, 0x4D, 12);
  EXPECT_NEAR(edge.b, 0x96, 12);
  EXPECT_TRUE(driver.save_png(shots + "/library-preparation.png"));

  // The viewer on the PDF, turned to page 2.
  driver.click(centre(id(0)));
  driver.click(centre(id(0)));
  ASSERT_TRUE(app.read(view).preview.viewer);
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  // The document must be loaded before this key, as paging does nothing on a view without pages;
  // hence the idle run above.
  driver.key_down("pagedown");
  ASSERT_TRUE(app.run_until_idle());
  driver.draw();
  dump = driver.dump();
  EXPECT_NE(dump.find("第 2 / 4 页"), std::string::npos);
  // The button names the active stage, which is still teach (新知) from the work on the lesson.
  EXPECT_NE(dump.find("加入新知"), std::string::npos);
  const gui::Color frame = driver.pixel({6, 450});
  EXPECT_EQ(frame, gui::rgb(0x141C24));
  // The page is drawn: white paper in the middle of the stage.
  const auto page = *driver.bounds(gui::ElementId("pdf-page"));
  const gui::Color paper = driver.pixel({page.center().x, page.top() + 4});
  // Pure white sums to 765 and the frame colour to 20 + 28 + 36 = 84, so 600 tells paper from
  // frame and leaves room for slight shading.
  EXPECT_GT(paper.r + paper.g + paper.b, 600) << int(paper.r);
  EXPECT_TRUE(driver.save_png(shots + "/library-viewer-pdf.png"));
  driver.key_down("escape");
  driver.draw();
  EXPECT_FALSE(app.read(view).preview.viewer);

  // The web-link dialog over the dimmed screen; a click on the backdrop reaches nothing below.
  app.update(view, [](LibraryView& v, LibraryView::Cx& cx) { v.open_link_dialog(cx); });
  driver.draw();
  dump = driver.dump();
  for (const char* text :
       {"添加网页链接", "只保存网址；上课时每个人在自己的电脑上浏览，操作不同步。", "取消"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  const auto card = *driver.bounds(gui::ElementId("library-dialog-card"));
  EXPECT_EQ(card.size.width, 420);
  EXPECT_TRUE(driver.save_png(shots + "/library-link-dialog.png"));
  // The picture's card lies under the backdrop but keeps its bounds, so the click can be aimed
  // straight at it.
  driver.click(centre(id(1)));
  driver.draw();
  EXPECT_NE(app.read(view).catalogue.selected, seeded[1]["id"].get<std::string>());
  driver.key_down("escape");
  driver.draw();
  EXPECT_FALSE(app.read(view).adding.dialog);
}

}  // namespace
}  // namespace library::testing
