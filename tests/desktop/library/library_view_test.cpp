// The library screen in a real offscreen window against the local classroom service: its first
// load, the grid, chips, search and empty texts, the card menu, the task runner's one task at a
// time, uploads from the picker and from a drop, thumbnails asked for once per version, and a
// view dropped while its upload waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <cstdlib>
#include <thread>

#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/library/library_view.hpp"
#include "library_fixture.hpp"
#include "screen_fixture.hpp"

namespace library::testing {
namespace {

// The materials are dated 1, 5 and 3 March, so neither the order of seeding nor its reverse could
// pass for newest first.
TEST_F(LibraryScreen, FirstLoadThenTheGridChipsAndSearch) {
  seed(Json::array(
      {{{"name", "Apple 卡片"}, {"kind", "image"}, {"createdAt", "2024-03-01T08:00:00Z"}},
       {{"name", "课本第三课"}, {"kind", "pdf"}, {"createdAt", "2024-03-05T08:00:00Z"}},
       {{"name", "口语练习"}, {"kind", "presentation"}, {"createdAt", "2024-03-03T08:00:00Z"}}}));
  // The list's answer held back, so the screen is seen before it.
  service.set_fault({{"path", asset_path("assets")}, {"delayMs", 1500}, {"times", 1}});
  // Comes after the fault is set, because opening the screen starts the load that the fault
  // delays.
  open();
  // Before the load's answer: busy, inputs read-only, the running text.
  EXPECT_TRUE(state().task.busy);
  EXPECT_EQ(state().task.status, "正在读取课程素材…");
  EXPECT_FALSE(app.read(state().editor.title).is_enabled());
  // Six members that start empty, in one check: a value in one of them fails it.
  EXPECT_FALSE(state().catalogue.library || state().editor.draft || state().adding.dialog ||
               state().catalogue.selected || state().catalogue.card_menu ||
               state().catalogue.kind_filter);
  EXPECT_EQ(state().editor.active_stage, LessonStage::teach);
  EXPECT_TRUE(shown("正在读取课程素材…"));
  EXPECT_TRUE(shown("双击素材预览，或拖到右侧备课区"));
  // Until the answer is in, an empty grid means "not known yet", so the text for a search without
  // matches must not show.
  EXPECT_FALSE(shown("没有符合条件的素材"));
  settle();
  EXPECT_FALSE(state().task.busy);
  EXPECT_TRUE(app.read(state().editor.title).is_enabled());
  // A success's text stays in the state, not on screen.
  EXPECT_EQ(state().task.status, "素材库已更新");
  EXPECT_FALSE(shown("素材库已更新"));
  EXPECT_TRUE(shown("3 份"));
  for (const char* chip : {"全部 3", "PDF 1", "课件 1", "图片 1"}) EXPECT_TRUE(shown(chip)) << chip;
  EXPECT_TRUE(shown("\"视频\"") || shown("视频")) << driver->dump();

  // Newest first.
  std::vector<std::string> names;
  for (const auto& a : state().catalogue.visible_assets(app)) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"课本第三课", "口语练习", "Apple 卡片"}));
  // The courseware chip shows the converted PowerPoint; the count stays all of them.
  ASSERT_TRUE(driver->click(gui::ElementId("filter", 2)));
  driver->draw();
  ASSERT_EQ(state().catalogue.visible_assets(app).size(), 1u);
  EXPECT_EQ(state().catalogue.visible_assets(app)[0].kind, "presentation");
  EXPECT_TRUE(shown("3 份"));
  // Back to all kinds first: the courseware filter would hide "Apple 卡片", which is an image, from
  // the search below.
  ASSERT_TRUE(driver->click(gui::ElementId("filter", 0)));
  // Upper case finds "Apple 卡片", so the search ignores case.
  type_into(state().catalogue.search, "APPLE");
  ASSERT_EQ(state().catalogue.visible_assets(app).size(), 1u);
  type_into(state().catalogue.search, "没有这个");
  EXPECT_TRUE(shown("没有符合条件的素材"));
  // A library with materials but no match has its own text; the invitation to drop files belongs
  // to an empty library.
  EXPECT_FALSE(shown("把文件拖到这里"));
}

TEST_F(LibraryScreen, EmptyLibraryBlock) {
  open();
  settle();
  EXPECT_TRUE(shown("把文件拖到这里，或点「＋ 添加」"));
  EXPECT_FALSE(shown("没有符合条件的素材"));
  // The unit with its space would be part of a count such as "0 份", so an empty library shows no
  // count at all.
  EXPECT_FALSE(shown(" 份"));
}

TEST_F(LibraryScreen, ChipsWithNothingAreDimmedUnlessMarked) {
  seed(Json::array({{{"name", "课本"}, {"kind", "pdf"}}}));
  open();
  settle();
  // The darkest pixel of a chip is its label's ink: muted, or muted at half opacity on white.
  auto darkest = [&](std::size_t chip) {
    const auto b = driver->bounds(gui::ElementId("filter", chip));
    EXPECT_TRUE(b);
    // White, 255 in each of three channels, is the highest sum there is, so the scan can only
    // lower it.
    int least = 3 * 255;
    for (float y = b->top(); y < b->bottom(); y += 1)
      for (float x = b->left(); x < b->right(); x += 1) {
        const gui::Color c = driver->pixel({x, y});
        least = std::min(least, c.r + c.g + c.b);
      }
    return least;
  };
  // Chip 1 is the PDF kind, with one material; chip 4 is video, with none.
  const int pdf = darkest(1), video = darkest(4);
  // A lower sum is darker ink. The margin of 60 is about 20 a channel, so a slight difference in
  // drawing does not pass for dimming.
  EXPECT_LT(pdf + 60, video) << pdf << " " << video;
  const auto all = driver->bounds(gui::ElementId("filter", 0));
  // One pixel up from the bottom edge, at the middle of the "all" chip, which is the marked one
  // while no kind is chosen.
  const gui::Color underline = driver->pixel({all->center().x, all->bottom() - 1});
  EXPECT_EQ(underline, gui::rgb(0x4D7396));
  // Marked, the empty chip is drawn in full.
  ASSERT_TRUE(driver->click(gui::ElementId("filter", 4)));
  driver->draw();
  // video still holds the reading from before the click, so the chip is compared with its own
  // dimmed state.
  EXPECT_LT(darkest(4) + 60, video);
  EXPECT_TRUE(shown("没有符合条件的素材"));
}

TEST_F(LibraryScreen, CardWidthFollowsTheWindow) {
  const Json seeded = seed(Json::array({{{"name", "图"}}}));
  const std::string id = "asset-" + seeded[0]["id"].get<std::string>();
  // The two sides of the step: cards are 158 px wide at 1150 and 178 px at 1151.
  for (float width : {1150.0f, 1151.0f}) {
    SCOPED_TRACE(width);
    // The driver goes before the window it drives. On the first pass there is neither, hence the
    // check on the handle; running until idle lets the old window finish before the next one
    // opens.
    driver.reset();
    if (handle) app.close_window(*handle);
    app.run_until_idle();
    open(width);
    settle();
    auto bounds = driver->bounds(gui::ElementId(id));
    ASSERT_TRUE(bounds);
    EXPECT_FLOAT_EQ(bounds->size.width, width > 1150 ? 178 : 158);
    if (width > 1150) {
      ASSERT_TRUE(driver->save_png((temp.path() / "grid-1151.png").string()));
    }
  }
}

TEST_F(LibraryScreen, OnlyTheRowsOfCardsThatShowAreBuilt) {
  service.assets({{"pageSize", 200}, {"seed", {{"count", 400}, {"courseId", kCourse}}}});
  open();
  settle();
  auto cards = [&] {
    std::size_t n = 0;
    // An id with "asset-more-" also starts with "asset-", so without the second test a card
    // showing that button would count twice.
    for (const auto& id : driver->ids())
      if (id.starts_with("asset-") && !id.starts_with("asset-more-")) ++n;
    return n;
  };
  // Four cards a row at 1300 px, a few rows on screen.
  const std::size_t shown = cards();
  // More than two rows of four and fewer than ten. Building the whole grid would give 400.
  EXPECT_GT(shown, 8u);
  EXPECT_LT(shown, 40u);
  const auto visible = state().catalogue.visible_assets(app);
  // The service answers in pages of 200, so 400 here means that the pages were joined; the grid
  // limits what is built, not what is listed.
  ASSERT_EQ(visible.size(), 400u);
  // Index 3 is the fourth card, the end of the first row.
  EXPECT_TRUE(has_id("asset-" + visible[3].id));
  EXPECT_FALSE(has_id("asset-" + visible.back().id));
  // Scrolled to the end, the last card is there and the first is gone.
  for (int i = 0; i < 40; ++i) driver->scroll(centre("library-assets-scroll"), {0, -2000});
  driver->draw();
  EXPECT_TRUE(has_id("asset-" + visible.back().id));
  EXPECT_FALSE(has_id("asset-" + visible.front().id));
  EXPECT_LT(cards(), 40u);
}

TEST_F(LibraryScreen, CardMenuOpensOnRightPressAndClosesOnAPressOutside) {
  const Json seeded = seed(Json::array({{{"name", "图一"}}, {{"name", "图二"}}}));
  const std::string first = seeded[0]["id"], second = seeded[1]["id"];
  open();
  settle();
  // A card has no "more" button until it is selected, which the right press below does.
  EXPECT_FALSE(has_id("asset-more-" + first));
  driver->click(centre("asset-" + first), gui::MouseButton::Right);
  driver->draw();
  // The right press sets two members, the selected card and the card whose menu is open. Closing
  // the menu clears the second.
  EXPECT_EQ(state().catalogue.selected, first);
  EXPECT_EQ(state().catalogue.card_menu, first);
  EXPECT_TRUE(has_id("card-menu"));
  EXPECT_TRUE(has_id("asset-more-" + first));
  // Another card's right press moves the one menu.
  driver->click(centre("asset-" + second), gui::MouseButton::Right);
  driver->draw();
  EXPECT_EQ(state().catalogue.card_menu, second);
  // A press on the header closes it before the header's own handlers.
  driver->click(centre("library-assets-scroll"));
  driver->draw();
  EXPECT_FALSE(state().catalogue.card_menu);
  EXPECT_FALSE(has_id("card-menu"));

  // Rename from the menu: the dialog holds the material and the input its name.
  driver->click(centre("asset-" + first), gui::MouseButton::Right);
  driver->draw();
  ASSERT_TRUE(driver->click(gui::ElementId("card-rename")));
  driver->draw();
  ASSERT_TRUE(state().adding.dialog &&
              std::holds_alternative<dialog::Rename>(*state().adding.dialog));
  EXPECT_EQ(app.read(state().adding.asset_name).text(), "图一");
  // Renaming to blanks keeps the dialog; to the same name starts nothing.
  type_into(state().adding.asset_name, "   ");
  // rename_asset takes the new name from the input, so the text is typed before each call; the
  // dialog supplies the material.
  with([](LibraryView& v, LibraryView::Cx& cx) {
    v.rename_asset(std::get<dialog::Rename>(*v.adding.dialog).asset, cx);
  });
  EXPECT_EQ(state().task.status, "请输入素材名称");
  EXPECT_TRUE(state().task.status_error);
  // The refusal comes before a request is made, and the dialog stays open so that the name can be
  // corrected.
  EXPECT_TRUE(state().adding.dialog);
  // Without its outer spaces this is the present name, so the dialog closes but no task starts.
  type_into(state().adding.asset_name, " 图一 ");
  // Both renames below are counted from this one mark, so the single body found at the end also
  // shows that the unchanged name sent nothing.
  const std::size_t before = mark();
  with([](LibraryView& v, LibraryView::Cx& cx) {
    v.rename_asset(std::get<dialog::Rename>(*v.adding.dialog).asset, cx);
  });
  EXPECT_FALSE(state().adding.dialog);
  EXPECT_FALSE(state().task.busy);
  EXPECT_TRUE(bodies_since(before, "assets/" + first + "/rename").empty());
  type_into(state().adding.asset_name, "  新名字 ");
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    // The dialog has closed by now, so the material comes from the catalogue instead.
    v.rename_asset(*v.catalogue.find_asset(first), cx);
  });
  settle();
  const auto sent = bodies_since(before, "assets/" + first + "/rename");
  ASSERT_EQ(sent.size(), 1u);
  // The name is sent trimmed, unlike a web link's, which goes out as typed.
  EXPECT_EQ(sent[0]["name"], "新名字");
  EXPECT_EQ(state().catalogue.find_asset(first)->name, "新名字");
}

TEST_F(LibraryScreen, DeletingAMaterialTheOpenPreparationUsesIsRefused) {
  const Json seeded = seed(Json::array({{{"name", "要用的图"}}}));
  const std::string id = seeded[0]["id"];
  open();
  settle();
  // No id means a new preparation rather than one from the list. It opens with nothing unsaved, so
  // the edit below is what makes it dirty.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  ASSERT_TRUE(state().editor.draft);
  EXPECT_FALSE(state().editor.dirty(app));
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.add_asset_to_stage(*v.catalogue.find_asset(id), LessonStage::warmup, cx);
  });
  // The stage shows at once, before the task ends.
  EXPECT_EQ(state().editor.active_stage, LessonStage::warmup);
  settle();
  // Adding a material changes only the open draft; the service has it after the save further down.
  EXPECT_TRUE(state().editor.dirty(app));
  driver->click(centre("asset-" + id), gui::MouseButton::Right);
  driver->draw();
  ASSERT_TRUE(driver->click(gui::ElementId("card-delete")));
  driver->draw();
  // The check on use comes before the question: the menu closes, no confirmation opens, and the
  // status says why.
  EXPECT_FALSE(state().adding.dialog);
  EXPECT_FALSE(state().catalogue.card_menu);
  EXPECT_TRUE(state().task.status_error);
  EXPECT_EQ(state().task.status, "「要用的图」在当前备课里，先从备课中移除再删除");
  EXPECT_TRUE(shown("「要用的图」在当前备课里，先从备课中移除再删除"));
  // Publishing waits for the save.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.publish_preparation(cx); });
  // A snapshot is made from what was saved, so unsaved edits block it until save_preparation has
  // finished.
  EXPECT_EQ(state().task.status, "请先保存当前修改，再发布课堂快照");
  with([](LibraryView& v, LibraryView::Cx& cx) { v.save_preparation(cx); });
  settle();
  EXPECT_FALSE(state().editor.dirty(app));
  // The draft takes on the revision that the save produced. With the old one, the next save would
  // be answered as a conflict.
  EXPECT_EQ(state().editor.draft->revision, "2");
  with([](LibraryView& v, LibraryView::Cx& cx) { v.publish_preparation(cx); });
  settle();
  EXPECT_TRUE(state().task.status.starts_with("已发布固定快照 · ")) << state().task.status;
  // size() counts bytes on both sides, so the prefix cancels out and exactly 8 bytes are left
  // after it.
  EXPECT_EQ(state().task.status.size(), std::string("已发布固定快照 · ").size() + 8);
}

TEST_F(LibraryScreen, OneTaskAtATimeAndInputsBackAfterAFailure) {
  open();
  settle();
  const std::size_t before = mark();
  // The delay keeps the first refresh running while the second click arrives, so that click meets
  // a busy screen.
  service.set_fault({{"path", asset_path("assets")}, {"delayMs", 1000}, {"times", 1}});
  ASSERT_TRUE(driver->click(gui::ElementId("refresh-library")));
  ASSERT_TRUE(driver->click(gui::ElementId("refresh-library")));
  EXPECT_FALSE(app.read(state().editor.title).is_enabled());
  settle();
  // asset_calls folds only neighbouring repeats, so a second refresh after the first would show as
  // two more entries.
  EXPECT_EQ(asset_calls(before), (std::vector<std::string>{"GET assets", "GET preparations"}));

  service.set_fault({{"path", asset_path("assets")},
                     {"status", 503},
                     {"body", R"({"message":"素材库暂时无法读取"})"}});
  ASSERT_TRUE(driver->click(gui::ElementId("refresh-library")));
  settle();
  // This fault was set without a number of times, so it is taken away before the test goes on.
  service.clear_faults();
  EXPECT_TRUE(app.read(state().editor.title).is_enabled());
  EXPECT_TRUE(state().task.status_error);
  EXPECT_TRUE(shown("素材库暂时无法读取"));

  // A 409 on save keeps the edits and the message; the old revision stays.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  // A copy from before the edit, used for the save from outside and later for the title to put
  // back.
  const Preparation opened = *state().editor.draft;
  // Saved past the view, this moves the service's revision on. The view's draft still has the old
  // one, which brings the conflict below.
  ASSERT_TRUE(control::materials::save_preparation(*client, service.tenant(), opened));
  type_into(state().editor.title, "老师改的标题");
  with([](LibraryView& v, LibraryView::Cx& cx) { v.save_preparation(cx); });
  settle();
  EXPECT_TRUE(state().task.status_error);
  EXPECT_EQ(state().task.status, "数据已改变，请刷新后重试");
  EXPECT_EQ(app.read(state().editor.title).text(), "老师改的标题");
  EXPECT_TRUE(state().editor.dirty(app));
  // Leaving with that edit tries the save and stays.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.close_library(cx); });
  EXPECT_EQ(state().task.status, "保存后返回课程…");
  settle();
  // The save failed again on the same conflict, so leaving is given up and the edit stays on
  // screen.
  EXPECT_EQ(app.read(closed).count, 0);
  // With nothing unsaved it leaves at once.
  type_into(state().editor.title, opened.title);
  with([](LibraryView& v, LibraryView::Cx& cx) { v.close_library(cx); });
  app.run_until_parked();
  EXPECT_EQ(app.read(closed).count, 1);
}

TEST_F(LibraryScreen, StartersRefuseWithTheirMessagesAndStartNothing) {
  const Json seeded = seed(Json::array({{{"name", "图"}}}));
  const std::string id = seeded[0]["id"];
  open();
  settle();
  auto add = [&] {
    with([&](LibraryView& v, LibraryView::Cx& cx) {
      v.add_asset_to_stage(*v.catalogue.find_asset(id), LessonStage::review, cx);
    });
  };
  // No preparation is open yet, so there is no draft to take the material.
  add();
  EXPECT_EQ(state().task.status, "先新建或打开一份备课");
  EXPECT_FALSE(state().task.busy);
  with([](LibraryView& v, LibraryView::Cx& cx) { v.publish_preparation(cx); });
  EXPECT_EQ(state().task.status, "先新建或打开一份备课");
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  // 200 items refuse a new one and leave the stage; 199 take it.
  for (std::size_t count : {200u, 199u}) {
    SCOPED_TRACE(count);
    with([&](LibraryView& v, LibraryView::Cx&) {
      // Each pass fills the list afresh, so the count is exact whatever the pass before left in
      // it.
      v.editor.draft->items.clear();
      for (std::size_t i = 0; i < count; ++i) {
        Item item;
        item.id = "item-" + std::to_string(i);
        item.source.value = model::preparation::Source::AssetVersion{"other", "v", "m"};
        v.editor.draft->items.push_back(item);
      }
      // Set away from review, the stage that add asks for, so a refused add that still switched
      // stages would show.
      v.editor.active_stage = LessonStage::teach;
    });
    add();
    if (count == 200) {
      EXPECT_EQ(state().task.status, "每份备课最多 200 项");
      EXPECT_TRUE(state().task.status_error);
      EXPECT_EQ(state().editor.active_stage, LessonStage::teach);
      EXPECT_FALSE(state().task.busy);
    } else {
      EXPECT_TRUE(state().task.busy);
      settle();
      // 199 and the new one make 200: the limit itself is allowed, and only an item beyond it is
      // refused.
      EXPECT_EQ(state().editor.draft->items.size(), 200u);
      EXPECT_EQ(state().task.status, "已加入备课，保存后可在其他设备读取");
    }
  }

  struct Link {
    const char* name;
    const char* url;
    const char* refusal;  // none: the link is saved
  };
  // The address is checked before the name: the first two links have no name either, yet the
  // refusal is about the address. A name of blanks is refused only once the address is good.
  for (const Link& c : std::initializer_list<Link>{
           {"", "not a url", "请输入完整 HTTPS 地址"},
           {"", "http://example.com/", "网页仅支持不含账号密码的 HTTPS 地址"},
           {"名字", "https://user:pw@example.com/", "网页仅支持不含账号密码的 HTTPS 地址"},
           {"  \t ", "https://example.com/", "请输入网页素材名称"},
           {"  拼音网站 ", "https://example.com/pinyin", nullptr}}) {
    SCOPED_TRACE(c.url);
    with([](LibraryView& v, LibraryView::Cx& cx) { v.open_link_dialog(cx); });
    // The dialog keeps its earlier texts, so each pass writes both inputs, the empty name
    // included.
    type_into(state().adding.link_name, c.name);
    type_into(state().adding.link_url, c.url);
    const std::size_t before = mark();
    with([](LibraryView& v, LibraryView::Cx& cx) { v.save_web_link(cx); });
    if (c.refusal) {
      EXPECT_EQ(state().task.status, c.refusal);
      EXPECT_TRUE(state().task.status_error);
      EXPECT_TRUE(state().adding.dialog);
      EXPECT_FALSE(state().task.busy);
    } else {
      // The dialog closes as soon as the link is accepted, before the service has answered.
      EXPECT_FALSE(state().adding.dialog);
      settle();
      const auto sent = bodies_since(before, "web-links");
      ASSERT_EQ(sent.size(), 1u);
      // The spaces round the name are sent as typed; trimming only decides whether there is a name
      // at all.
      EXPECT_EQ(sent[0]["name"], c.name);
      EXPECT_EQ(sent[0]["url"], c.url);
      EXPECT_EQ(state().task.status, "素材库已更新");
    }
  }
  // The dialog opened again keeps what was typed.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.open_link_dialog(cx); });
  EXPECT_EQ(app.read(state().adding.link_url).text(), "https://example.com/pinyin");
}

TEST_F(LibraryScreen, UploadFromThePickerShowsProgressThenTheNewCards) {
  open();
  settle();
  const fs::path a = file("a.png", picture_bytes(320, 240));
  // The name passes for a picture but the content does not, so this entry fails while the other
  // goes through.
  const fs::path b = file("b.png", "a text file named like a picture");
  ASSERT_TRUE(driver->click(gui::ElementId("add-material")));
  driver->draw();
  EXPECT_TRUE(has_id("add-menu"));
  ASSERT_TRUE(driver->click(gui::ElementId("add-files")));
  driver->draw();
  EXPECT_FALSE(state().adding.add_menu_open);
  // The menu click only asks for the picker; it appears once the app has run its pending work.
  app.run_until_parked();
  auto* dialog = visible_dialog<QFileDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  // The first entry's asset is created slowly, so the running screen is seen.
  service.set_fault({{"path", asset_path("assets")}, {"delayMs", 1000}, {"times", 1}});
  dialog->setDirectory(QString::fromStdString(temp.path().string()));
  // Names in quotes with a space between them are how the file dialog's field takes several files,
  // here relative to the directory just set.
  dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.png\" \"b.png\"");
  // Invoked by name, because accept is protected in QFileDialog.
  QMetaObject::invokeMethod(dialog, "accept");
  app.run_until_parked();
  EXPECT_TRUE(state().task.busy);
  EXPECT_TRUE(shown("准备上传素材…"));
  // The relay's next tick shows the upload's own text.
  for (int i = 0; i < 400 && state().task.progress->read().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The wait above runs in real time, up to 400 times 5 ms or 2 s, until the upload has written
  // its progress. The status takes that text over only when the app's own clock moves.
  app.advance_clock(std::chrono::milliseconds(150));
  driver->draw();
  EXPECT_TRUE(state().task.status.starts_with("（1/2）a.png · ")) << state().task.status;
  EXPECT_TRUE(shown("（1/2）a.png · "));
  settle();
  EXPECT_FALSE(state().task.busy);
  EXPECT_TRUE(state().task.status_error);
  EXPECT_TRUE(state().task.status.starts_with("b.png：")) << state().task.status;
  // One failed file does not undo the other: a.png is in the list although the task ended with an
  // error.
  ASSERT_EQ(state().catalogue.library->assets.size(), 1u);
  EXPECT_EQ(state().catalogue.library->assets[0].name, "a.png");

  // A drop takes the same road; an empty list starts nothing.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.upload_paths({}, cx); });
  EXPECT_FALSE(state().task.busy);
  driver->drop_files(centre("library-assets-scroll"),
                     {file("c.png", picture_bytes(64, 64)).string()});
  // Busy straight after the drop: a drop brings its paths with it, so there is no picker to wait
  // for.
  EXPECT_TRUE(state().task.busy);
  settle();
  EXPECT_EQ(state().task.status, "素材已上传");
  // a.png from the first upload and c.png from this one.
  EXPECT_EQ(state().catalogue.library->assets.size(), 2u);
}

TEST_F(LibraryScreen, EveryVersionAskedForIsAskedOnce) {
  const std::string jpeg = picture_bytes(960, 540, "JPEG");
  // Raw JPEG bytes are not valid UTF-8 for a JSON string, so they travel as hex; the broken
  // picture is plain text and needs none.
  const Json seeded = seed(Json::array({{{"name", "有图"}, {"thumbnailHex", hex(jpeg)}},
                                        {{"name", "坏图"}, {"thumbnail", "not a picture"}},
                                        {{"name", "处理中"}, {"noVersion", true}}}));
  open();
  settle();
  const auto& thumbs = state().catalogue.thumbnails;
  // Three materials but two entries: the third has no version, so there is nothing to ask for.
  ASSERT_EQ(thumbs.size(), 2u);
  const auto good = thumbs.find(seeded[0]["currentVersionId"].get<std::string>());
  ASSERT_NE(good, thumbs.end());
  ASSERT_TRUE(good->second);
  // 960 by 540 is halved to 480 by 270, which keeps the proportions.
  EXPECT_EQ(good->second->width(), 480);
  EXPECT_EQ(good->second->height(), 270);
  const auto bad = thumbs.find(seeded[1]["currentVersionId"].get<std::string>());
  ASSERT_NE(bad, thumbs.end());
  // The version has an entry without a picture. The entry marks it as asked for, so a thumbnail
  // that cannot be read is not fetched at each refresh.
  EXPECT_FALSE(bad->second);
  EXPECT_TRUE(shown("正在处理"));
  const std::size_t asked = requests_to("thumbnail-grants");
  // One request covers both versions.
  EXPECT_EQ(asked, 1u);
  ASSERT_TRUE(driver->click(gui::ElementId("refresh-library")));
  settle();
  EXPECT_EQ(requests_to("thumbnail-grants"), asked);
  // The cache holds what was downloaded, each file named by its version id.
  std::vector<std::string> cached, named;
  for (const auto& entry : fs::directory_iterator(temp.path() / ".peluclass" / "thumbnails"))
    cached.push_back(entry.path().filename().string());
  // The broken picture has a file as well, since the download is stored whether or not it can be
  // decoded. Index 2 is left out because it has no version.
  for (int i : {0, 1}) named.push_back(seeded[i]["currentVersionId"].get<std::string>() + ".jpg");
  // A directory is listed in no set order, so both lists are sorted before they are compared.
  std::ranges::sort(cached);
  std::ranges::sort(named);
  EXPECT_EQ(cached, named);
  ASSERT_TRUE(driver->save_png((temp.path() / "thumbnails.png").string()));
}

TEST_F(LibraryScreen, DroppingTheViewStopsItsUpload) {
  // With this state the service goes on processing the material, so the upload cannot end by
  // itself during the test.
  service.assets({{"switches", {{"states", {"processing"}}}}});
  open();
  settle();
  base::ManualClock upload_clock;
  with([&](LibraryView& v, LibraryView::Cx&) {
    // Each pause moves the upload's clock by 1 s but takes 5 ms of real time. The lambda holds
    // upload_clock by reference, so the upload has to be over before the test returns.
    v.task.waiting = Waiting{&upload_clock, [&] {
                               upload_clock.advance_ms(1000);
                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             }};
  });
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.upload_paths({file("a.png", picture_bytes(8, 8)).string()}, cx);
  });
  // Until the upload waits on the service's processing.
  bool waiting = false;
  for (int i = 0; i < 2000 && !waiting; ++i) {
    app.run_until_parked();
    // Reads the progress text itself, because the status follows it only when the app's clock
    // moves, and nothing here advances that clock.
    waiting = app.read(*view).task.progress->read().find("服务器正在处理") != std::string::npos;
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(waiting);
  driver.reset();
  app.close_window(*handle);
  handle.reset();
  // The test's own handle goes last, after the window that showed the view, so nothing here keeps
  // the view alive.
  view.reset();
  // Becoming idle shows that the upload has stopped, as the service is still answering
  // "processing".
  EXPECT_TRUE(app.run_until_idle());
  // The upload begun at the service is still listed there: dropping the view ends the waiting and
  // does not withdraw the upload.
  EXPECT_EQ(service.asset_state()["uploads"].size(), 1u);
  // The service is shared between tests, so the switch is set back for those that follow.
  service.assets({{"switches", {{"states", {"ready"}}}}});
}

}  // namespace
}  // namespace library::testing
