// The preparation tray: the sync problem panel over the shared board's state, its buttons, the
// preparation versions and the prepared items clicked or dragged onto the board.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "desktop/workspace/ui/sync_panel.hpp"

namespace classroom::testing {
namespace {

namespace ui = workspace::ui;

// The first row sets all three inputs and the save error wins. A load error shows when nothing is
// pending, and the plain saving text needs pending ink with both errors empty. With nothing set
// the message is empty.
TEST(SyncPanel, InkMessagePrecedenceTitleAndLayoutLine) {
  const struct {
    bool pending;
    const char* save_error;
    const char* load_error;
    const char* message;
  } cases[] = {
      {true, "网络中断", "读取失败", "笔迹尚未保存：网络中断"},
      {false, "", "读取失败", "笔迹加载失败：读取失败"},
      {true, "", "", "笔迹正在保存，未获授权时将保留在本机"},
      {false, "", "", ""},
  };
  for (const auto& c : cases) {
    ui::SyncPanelInputs in;
    in.ink_pending = c.pending;
    in.ink_save_error = c.save_error;
    in.ink_load_error = c.load_error;
    EXPECT_EQ(ui::ink_message(in), c.message);
  }
  EXPECT_STREQ(ui::sync_panel_title(true), "本课备课");
  EXPECT_STREQ(ui::sync_panel_title(false), "同步问题");
  ui::SyncPanelInputs in;
  EXPECT_STREQ(ui::layout_line(in), "共享课件的位置、大小、页码已保存");
  // One unsaved local placement is enough for the saving text. The next check resets the inputs
  // and sets just the operation in flight, so each condition is shown to work by itself.
  in.local_placements = 1;
  EXPECT_STREQ(ui::layout_line(in), "本机已更新 · 正在保存");
  in = {};
  in.operation_in_flight = true;
  EXPECT_STREQ(ui::layout_line(in), "本机已更新 · 正在保存");
  EXPECT_EQ(version_label({"3", "第一课", 12}), "第一课 · 12 项 · v3");
}

// A classroom with its tray open and a link that records what the tray asks for. The callbacks
// capture this, so a test can edit tray after construction and the next draw shows it; the object
// must therefore stay where it was built.
struct TrayClassroom : ClassroomFixture {
  explicit TrayClassroom(bool as_teacher) {
    // The role is pushed to the view and also set in the panel's inputs, because the panel takes
    // its title and preparation rows from its own teacher flag.
    push(as_teacher ? teacher() : student(true, true));
    tray.panel.teacher = as_teacher;
    tray.panel.preparation_hint = "打开备课后，可拖入或点击插入课件";
    tray.versions = {{"3", "第一课", 12}, {"4", "第二课", 2}};
    tray.items = {"讲义.pdf", "一段很长很长很长很长很长很长的课件名称.pptx"};
    SharedBoardLink link;
    link.state = [](const gui::App&) {
      SharedBoardState s;
      s.failed_scene_change = true;  // a student's tray stays open only with failed work
      return s;
    };
    link.preparation = [this](const gui::App&) { return tray; };
    link.pin_preparation_version = [this](const std::string& id, gui::App&) {
      pinned.push_back(id);
    };
    // The optional point tells the two ways of inserting apart: empty for a click, set for a drop
    // on the board.
    link.insert_object = [this](const std::string& text, std::optional<gui::Point> at, gui::App&) {
      inserted.emplace_back(text, at);
    };
    link.run_sync_action = [this](SyncAction a, gui::App&) { actions.push_back(a); };
    // The link is attached before the tray opens, since a student's tray closes itself at a draw
    // when the shared board reports no failed work.
    with([&](ClassroomView& v, ClassroomView::Cx& cx) {
      v.attach_cloud(v.board, std::move(link), cx);
      v.open_popover(ClassroomPopover::PrepTray, cx);
    });
    d().draw();
  }
  PreparationTray tray;
  std::vector<std::string> pinned;
  std::vector<std::pair<std::string, std::optional<gui::Point>>> inserted;
  std::vector<SyncAction> actions;
};

// Every problem is set at once so that all eight buttons are present in one panel, and each is
// then clicked in a round of its own.
TEST(PreparationTray, TeachersPanelButtonsCallTheirOperations) {
  TrayClassroom f(true);
  f.tray.panel.ink_pending = true;
  f.tray.panel.text_problem = "文字未能保存";
  f.tray.panel.refused = true;
  f.tray.panel.refusal = "没有权限";
  f.tray.panel.local_placements = 1;
  f.tray.panel.image_failures = 2;
  f.d().draw();
  ASSERT_TRUE(f.shows("prep-tray"));
  const auto tray = *f.d().bounds(gui::ElementId("prep-tray"));
  EXPECT_FLOAT_EQ(tray.size.width, 580);
  EXPECT_LE(tray.size.height, 380);
  EXPECT_EQ(f.text_of("sync-panel"), "本课备课");
  EXPECT_EQ(f.text_of("layout-line"), "本机已更新 · 正在保存");
  EXPECT_EQ(f.text_of("scene-refusal"), "改动仍在本机：没有权限");
  // Ink is pending with no save or load error, which selects the plain saving text.
  EXPECT_EQ(f.text_of("ink-message"), "笔迹正在保存，未获授权时将保留在本机");
  const struct {
    const char* id;
    SyncAction action;
  } buttons[] = {
      {"refresh-prep", SyncAction::RefreshPreparation}, {"retry-ink", SyncAction::RetryInk},
      {"discard-ink", SyncAction::DiscardInk},          {"retry-text", SyncAction::RetryText},
      {"discard-text", SyncAction::DiscardText},        {"retry-scene", SyncAction::RetryScene},
      {"discard-scene", SyncAction::DiscardScene},      {"retry-images", SyncAction::RetryImages},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    // The record is emptied and the tray opened again in each round, so a round depends neither on
    // earlier actions nor on whether the last click closed the tray.
    f.actions.clear();
    f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
      v.open_popover(ClassroomPopover::PrepTray, cx);
    });
    f.d().draw();
    // The panel is taller than the tray: the lower buttons are scrolled to, as a user would.
    const auto shown = *f.d().bounds(gui::ElementId("prep-tray"));
    // Each step scrolls 40 and draws again, because the button's bounds change only with a new
    // layout. Twenty steps reach at most 800, which keeps the loop finite if a button never comes
    // into view.
    for (int i = 0; i < 20 && !shown.contains_bounds(*f.d().bounds(gui::ElementId(b.id))); ++i) {
      f.d().scroll(shown.center(), {0, -40});
      f.d().draw();
    }
    // The loop may also end by running out of steps, so the button's position is checked before
    // the click.
    ASSERT_TRUE(shown.contains_bounds(*f.d().bounds(gui::ElementId(b.id))));
    ASSERT_TRUE(f.d().click(gui::ElementId(b.id)));
    // Comparing the whole list also catches a button that runs its action twice or runs a second
    // one.
    EXPECT_EQ(f.actions, (std::vector<SyncAction>{b.action}));
  }
}

// The tray stays open for a student because the link reports a failed scene change. No ink input
// is set, so the ink message is empty and its row is absent.
TEST(PreparationTray, StudentsPanelHasNoPreparationRowsButItsLists) {
  TrayClassroom f(false);
  f.d().draw();
  ASSERT_TRUE(f.shows("prep-tray"));
  EXPECT_EQ(f.text_of("sync-panel"), "同步问题");
  EXPECT_FALSE(f.shows("refresh-prep"));
  EXPECT_FALSE(f.shows("layout-line"));
  EXPECT_TRUE(f.shows("cloud-preps"));
  EXPECT_TRUE(f.shows("cloud-items"));
  EXPECT_FALSE(f.shows("ink-message"));
}

TEST(PreparationTray, VersionsPinItemsInsertAtTheDefaultPlaceOrTheDropPoint) {
  TrayClassroom f(true);
  EXPECT_EQ(f.text_of("cloud-prep0"), "第一课 · 12 项 · v3");
  // The row's number is its position in the list, while the callback gets the version's id:
  // position 1 holds id "4".
  ASSERT_TRUE(f.d().click(gui::ElementId("cloud-prep1")));
  EXPECT_EQ(f.pinned, (std::vector<std::string>{"4"}));

  // A long name is cut on its card; the whole text is what goes in.
  const auto card = *f.d().bounds(gui::ElementId("cloud-item1"));
  EXPECT_FLOAT_EQ(card.size.width, 144);
  EXPECT_FLOAT_EQ(card.size.height, 108);
  // The tray is opened again before each use of an item, so the test does not rely on it staying
  // open after the click before.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    v.open_popover(ClassroomPopover::PrepTray, cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("cloud-item1")));
  ASSERT_EQ(f.inserted.size(), 1u);
  EXPECT_EQ(f.inserted[0].first, f.tray.items[1]);
  EXPECT_FALSE(f.inserted[0].second);

  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    v.open_popover(ClassroomPopover::PrepTray, cx);
  });
  f.d().draw();
  // The card's centre is measured after the draw that follows reopening, so the drag starts from
  // the current layout.
  const auto from = f.d().bounds(gui::ElementId("cloud-item0"))->center();
  const auto board = *f.d().bounds(gui::ElementId("object-drop-target"));
  const gui::Point to{board.origin.x + 700, board.origin.y + 120};
  f.d().drag(from, to);
  f.d().draw();
  // Two entries in total means the drag inserted once and did not count as a click on the card as
  // well.
  ASSERT_EQ(f.inserted.size(), 2u);
  EXPECT_EQ(f.inserted[1].first, "讲义.pdf");
  ASSERT_TRUE(f.inserted[1].second);
}

}  // namespace
}  // namespace classroom::testing
