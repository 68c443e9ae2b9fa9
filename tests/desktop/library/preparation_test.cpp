// Building a lesson in the library screen: moving items by step and by drag (one table of
// cases), the drop rules of materials and items, minutes, goals and notes folded in before every
// change and saved, and the screen's and the viewer's key maps.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "screen_fixture.hpp"

namespace library::testing {
namespace {

using model::preparation::Stage;
using S = LessonStage;

Item item(const std::string& id, S stage, std::optional<std::string> note = std::nullopt) {
  Item out;
  out.id = id;
  out.label = "条目 " + id;
  out.stage = stage;
  out.teacher_note = std::move(note);
  return out;
}

// "A:review B:teach": the items in list order with their stages.
std::string order_of(const Preparation& p) {
  std::string out;
  for (const auto& i : p.items) {
    if (!out.empty()) out += " ";
    out += i.id + ":" + std::string(stage_name(i.stage));
  }
  return out;
}

class Preparing : public LibraryScreen {
 protected:
  // A preparation of the given items with all four stages planned, as if just opened.
  void put(std::vector<Item> items, std::uint32_t minutes = 5) {
    with([&](LibraryView& v, LibraryView::Cx& cx) {
      Preparation p;
      p.id = "11111111-2222-4333-8444-555555555555";
      p.title = "第一课";
      p.revision = "1";
      for (S s : {S::warmup, S::review, S::teach, S::wrapup}) {
        Stage stage;
        stage.kind = s;
        stage.minutes = minutes;
        p.stages.push_back(stage);
      }
      p.items = std::move(items);
      cx.update(v.editor.title, [&](TextInput& t, TextInput::Cx& c) { t.set_text(p.title, c); });
      v.editor.saved = draft_json(p);
      v.editor.draft = std::move(p);
      v.editor.editing_goal.reset();
      v.editor.editing_note.reset();
      cx.notify();
    });
    driver->draw();
  }
  std::string order() { return order_of(*state().editor.draft); }
  // An item row is held by its number, clear of its buttons.
  gui::Point grip(const std::string& id) {
    auto b = driver->bounds(gui::ElementId(id));
    EXPECT_TRUE(b) << id;
    return b ? gui::Point{b->origin.x + 14, b->origin.y + 14} : gui::Point{};
  }
  void drag_onto(const std::string& from, const std::string& to) {
    driver->drag(from.starts_with("prep-item-") ? grip(from) : centre(from),
                 to.starts_with("prep-item-") ? grip(to) : centre(to));
    driver->draw();
  }
};

struct MoveCase {
  const char* name;
  std::vector<std::pair<const char*, S>> items;
  const char* op;  // "up X", "down X", "drag X Y" (onto row Y), "drop X N" (onto stage N)
  const char* after;
  std::optional<S> active;
};

TEST_F(Preparing, MovesKeepEveryItemOnceAndTheStageOrder) {
  const std::vector<MoveCase> cases = {
      {"down from the end of a stage to the top of the next",
       {{"A", S::review}, {"B", S::review}, {"C", S::teach}},
       "down B",
       "A:温故 B:新知 C:新知",
       S::teach},
      {"up from the top of a stage to the end of the one before",
       {{"A", S::review}, {"B", S::teach}, {"C", S::teach}},
       "up B",
       "A:温故 B:温故 C:新知",
       S::review},
      {"down within a stage",
       {{"A", S::review}, {"B", S::review}, {"C", S::teach}},
       "down A",
       "B:温故 A:温故 C:新知",
       S::review},
      {"up on the first warm-up item",
       {{"A", S::warmup}, {"B", S::teach}},
       "up A",
       "A:暖场 B:新知",
       std::nullopt},
      {"down on the last wrap-up item",
       {{"A", S::teach}, {"B", S::wrapup}},
       "down B",
       "A:新知 B:收尾",
       std::nullopt},
      {"down into an empty wrap-up",
       {{"A", S::teach}, {"B", S::teach}},
       "down B",
       "A:新知 B:收尾",
       S::wrapup},
      {"an id that is gone", {{"A", S::teach}}, "down Z", "A:新知", std::nullopt},
      {"dragged onto its own row",
       {{"A", S::warmup}, {"B", S::teach}, {"C", S::teach}},
       "drag B B",
       "A:暖场 B:新知 C:新知",
       std::nullopt},
      {"dragged onto the first warm-up row",
       {{"A", S::warmup}, {"B", S::review}, {"C", S::teach}},
       "drag C A",
       "C:暖场 A:暖场 B:温故",
       S::warmup},
      {"dropped on an empty part of its own stage",
       {{"A", S::teach}, {"B", S::teach}, {"C", S::wrapup}},
       "drop A 2",
       "B:新知 A:新知 C:收尾",
       S::teach},
  };
  open();
  settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Item> items;
    for (const auto& [id, stage] : c.items) items.push_back(item(id, stage));
    put(items);
    with([](LibraryView& v, LibraryView::Cx&) { v.editor.active_stage = S::teach; });
    const auto count = items.size();
    char verb[8] = {}, a[8] = {}, b[8] = {};
    std::sscanf(c.op, "%7s %7s %7s", verb, a, b);
    const std::string what = verb;
    if (what == "up" || what == "down") {
      const std::string id = a;
      with([&](LibraryView& v, LibraryView::Cx& cx) { v.move_item_step(id, what == "up", cx); });
    } else if (what == "drag") {
      drag_onto(std::string("prep-item-") + a, std::string("prep-item-") + b);
    } else {
      // Below the stage's rows: the part of the section the rows leave free.
      auto section =
          driver->bounds(gui::ElementId("stage", static_cast<std::size_t>(std::stoi(b))));
      ASSERT_TRUE(section);
      driver->drag(grip(std::string("prep-item-") + a),
                   {section->center().x, section->origin.y + section->size.height - 4});
      driver->draw();
    }
    EXPECT_EQ(order(), c.after);
    EXPECT_EQ(state().editor.draft->items.size(), count);
    EXPECT_EQ(state().editor.active_stage, c.active.value_or(S::teach));
  }
}

TEST_F(Preparing, AMaterialDroppedOnARowJoinsThatRowsStageEachTimeItIsDropped) {
  const Json seeded = seed(Json::array({{{"name", "拖进来的图"}}}));
  const std::string id = seeded[0]["id"];
  open();
  settle();
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  ASSERT_TRUE(state().editor.draft);
  // Onto the review stage, then onto the row that drop made there.
  auto review = driver->bounds(gui::ElementId("stage", 1));
  ASSERT_TRUE(review);
  driver->drag(centre("asset-" + id), review->center());
  settle();
  ASSERT_EQ(state().editor.draft->items.size(), 1u);
  const std::string first = state().editor.draft->items[0].id;
  EXPECT_EQ(state().editor.draft->items[0].stage, S::review);
  EXPECT_EQ(state().editor.active_stage, S::review);
  drag_onto("asset-" + id, "prep-item-" + first);
  settle();
  ASSERT_EQ(state().editor.draft->items.size(), 2u);
  EXPECT_EQ(state().editor.draft->items[1].stage, S::review);
  EXPECT_NE(state().editor.draft->items[1].id, first);
  // A drop anywhere else does nothing.
  drag_onto("asset-" + id, "library-assets-scroll");
  settle();
  EXPECT_EQ(state().editor.draft->items.size(), 2u);
}

TEST_F(Preparing, MinutesStayWithinOneAndTwoHundredForty) {
  open();
  settle();
  struct Case {
    std::uint32_t start;
    const char* button;
    std::uint32_t after;
  };
  for (const Case& c : {Case{2, "less", 1}, Case{1, "less", 1}, Case{240, "more", 240},
                        Case{0, "more", 1}, Case{7, "more", 8}}) {
    SCOPED_TRACE(fmt::format("{} {}", c.start, c.button));
    put({item("A", S::teach)}, c.start);
    ASSERT_TRUE(driver->click(gui::ElementId(c.button, 0)));
    driver->draw();
    EXPECT_EQ(state().editor.draft->stages[0].minutes, c.after);
    EXPECT_EQ(state().editor.active_stage, S::warmup);
  }
  // The summary counts every stage; a stage without a plan counts nothing and shows no buttons.
  put({item("A", S::teach)}, 3);
  with([](LibraryView& v, LibraryView::Cx& cx) {
    v.editor.draft->stages.pop_back();
    v.editor.saved = draft_json(*v.editor.draft);
    cx.notify();
  });
  driver->draw();
  EXPECT_TRUE(shown("1 份素材 · 共 9 分钟 · 已保存")) << driver->dump();
  EXPECT_FALSE(driver->bounds(gui::ElementId("less", 3)));
  EXPECT_FALSE(driver->bounds(gui::ElementId("goal", 3)));
  EXPECT_TRUE(shown("总结收尾，布置作业"));
}

TEST_F(Preparing, TypedGoalsAndNotesAreFoldedInBeforeEveryChangeAndSaved) {
  const Json seeded = seed(Json::array({{{"name", "图"}}}));
  open(1300, 1500);  // every stage in sight
  settle();
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  for (int i = 0; i < 3; ++i) {
    with([&](LibraryView& v, LibraryView::Cx& cx) {
      v.add_asset_to_stage(*v.catalogue.find_asset(seeded[0]["id"].get<std::string>()), S::teach,
                           cx);
    });
    settle();
  }
  with([](LibraryView& v, LibraryView::Cx& cx) { v.save_preparation(cx); });
  settle();
  ASSERT_FALSE(state().editor.dirty(app));
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& i : state().editor.draft->items) out.push_back(i.id);
    return out;
  }();

  // A goal typed on the warm-up stage stays when 目标 of another stage is pressed.
  ASSERT_TRUE(driver->click(gui::ElementId("goal", 0)));
  driver->draw();
  type_into(state().editor.goal, "  先唱一首歌  ");
  EXPECT_TRUE(state().editor.dirty(app));
  EXPECT_TRUE(shown("待保存"));
  ASSERT_TRUE(driver->click(gui::ElementId("goal", 3)));
  driver->draw();
  EXPECT_EQ(state().editor.editing_goal, S::wrapup);
  EXPECT_EQ(state().editor.draft->stages[0].goal, "先唱一首歌");
  EXPECT_TRUE(shown("目标：先唱一首歌"));
  // 600 characters keep their first 500.
  std::string typed;
  for (int i = 0; i < 600; ++i) typed += "字";
  type_into(state().editor.goal, typed);
  ASSERT_TRUE(driver->click(gui::ElementId("goal-done", 3)));
  driver->draw();
  EXPECT_FALSE(state().editor.editing_goal);
  std::string kept;
  for (int i = 0; i < 500; ++i) kept += "字";
  EXPECT_EQ(state().editor.draft->stages[3].goal, kept);

  // A note typed into the first item goes into it when 笔记 of the second is pressed, and the
  // second's is stored when any item is removed, which closes the editor.
  ASSERT_TRUE(driver->click(gui::ElementId("note-" + ids[0])));
  driver->draw();
  type_into(state().editor.note, "先问名字");
  ASSERT_TRUE(driver->click(gui::ElementId("note-" + ids[1])));
  driver->draw();
  EXPECT_EQ(state().editor.draft->items[0].teacher_note, "先问名字");
  type_into(state().editor.note, "指着图说");
  ASSERT_TRUE(driver->click(gui::ElementId("remove-" + ids[2])));
  driver->draw();
  EXPECT_FALSE(state().editor.editing_note);
  ASSERT_EQ(state().editor.draft->items.size(), 2u);
  EXPECT_EQ(state().editor.draft->items[1].teacher_note, "指着图说");
  // A title typed and never applied is saved with the rest.
  type_into(state().editor.title, "第二课");
  const auto before = mark();
  with([](LibraryView& v, LibraryView::Cx& cx) { v.save_preparation(cx); });
  settle();
  const auto saves = bodies_since(before, "preparations/" + state().editor.draft->id + "/save");
  ASSERT_EQ(saves.size(), 1u) << saves.size();
  const Json& body = saves[0].contains("preparation") ? saves[0]["preparation"] : saves[0];
  EXPECT_EQ(body["title"], "第二课") << saves[0].dump();
  EXPECT_EQ(body["items"].size(), 2u);
  EXPECT_EQ(body["items"][0]["teacherNote"], "先问名字");
  EXPECT_EQ(body["stages"][0]["goal"], "先唱一首歌");
  EXPECT_FALSE(state().editor.dirty(app));
  // While a task runs, removing changes nothing.
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.reload_library(cx);
    v.remove_preparation_item(ids[0], cx);
  });
  EXPECT_EQ(state().editor.draft->items.size(), 2u);
  settle();
}

TEST_F(Preparing, TheScreensKeysAndTheViewersKeys) {
  const Json seeded = seed(
      Json::array({{{"name", "第一张"}, {"createdAt", "2024-03-03T08:00:00Z"}},
                   {{"name", "第二张"}, {"createdAt", "2024-03-02T08:00:00Z"}},
                   {{"name", "一本书"}, {"kind", "pdf"}, {"createdAt", "2024-03-01T08:00:00Z"}}}));
  const std::string first = seeded[0]["id"], second = seeded[1]["id"], book = seeded[2]["id"];
  open();
  settle();
  gui::Window& window = *driver->window();
  auto key = [&](const char* name) {
    return with(
        [&](LibraryView& v, LibraryView::Cx& cx) { return v.screen_key(name, window, cx); });
  };
  // Escape closes a dialog and the card menu at once.
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.open_link_dialog(cx);
    v.catalogue.card_menu = first;
  });
  driver->draw();
  driver->key_down("escape");
  driver->draw();
  EXPECT_FALSE(state().adding.dialog || state().catalogue.card_menu);
  EXPECT_FALSE(key("escape"));  // nothing left to close: not taken

  // Grid keys only while the grid itself has focus.
  driver->click(centre("asset-" + first));
  driver->draw();
  ASSERT_TRUE(state().catalogue.grid_focus.is_focused(window));
  EXPECT_TRUE(key("left"));  // at the first: taken, nothing moves
  EXPECT_EQ(state().catalogue.selected, first);
  driver->key_down("right");
  driver->draw();
  EXPECT_EQ(state().catalogue.selected, second);
  app.read(state().catalogue.search).focus_handle.focus(window);
  EXPECT_FALSE(key("right"));
  EXPECT_EQ(state().catalogue.selected, second);

  // Enter opens the selection even when the filter hides it.
  with([&](LibraryView& v, LibraryView::Cx&) {
    v.catalogue.grid_focus.focus(window);
    v.catalogue.kind_filter = "pdf";
  });
  driver->draw();
  driver->key_down("enter");
  driver->draw();
  ASSERT_TRUE(state().preview.viewer);
  EXPECT_EQ(state().preview.viewer->asset.id, second);
  EXPECT_TRUE(state().preview.viewer_focus.is_focused(window));
  // Filtered out: the top bar has the subtitle alone, both neighbours dimmed and inert.
  EXPECT_FALSE(shown("第 1 / 1 个"));
  driver->key_down("right");
  EXPECT_EQ(state().preview.viewer->asset.id, second);
  settle();
  driver->key_down("escape");
  driver->draw();
  EXPECT_FALSE(state().preview.viewer);
  EXPECT_FALSE(key("escape"));

  // The viewer on the PDF (the service's bytes are no PDF, so it fails): paging keys do nothing
  // on a view with no pages, and "left" goes to nothing before the first visible material.
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    v.open_viewer(*v.catalogue.find_asset(book), cx);
    v.preview.viewer_focus.focus(window);
  });
  settle();
  ASSERT_TRUE(state().preview.viewer);
  ASSERT_TRUE(std::holds_alternative<shown::Failed>(state().preview.viewer->shown));
  driver->key_down("pagedown");
  driver->key_down("left");
  driver->draw();
  EXPECT_EQ(state().preview.viewer->asset.id, book);
}

// The preparation chips: the open one pale with accent, the others on the screen colour, every
// one unselected when none is open; a chip pressed while the view is busy opens nothing.
TEST_F(Preparing, ChipsMarkTheOpenPreparationAndStayStillWhileBusy) {
  open();
  settle();
  put({item("A", S::teach)});
  const std::string open_id = state().editor.draft->id;
  const std::string other_id = "99999999-2222-4333-8444-555555555555";
  with([&](LibraryView& v, LibraryView::Cx& cx) {
    model::service::Summary a, b;
    a.id = open_id;
    a.title = "第一课";
    b.id = other_id;
    b.title = "第二课";
    v.catalogue.library->preparations = {a, b};
    cx.notify();
  });
  driver->draw();
  // A point on the chip's left padding, clear of its label.
  auto fill = [&](const std::string& id) {
    const auto box = driver->bounds(gui::ElementId("prep-" + id));
    EXPECT_TRUE(box) << id;
    return box ? driver->pixel({box->origin.x + 4, box->center().y}) : gui::Color{};
  };
  EXPECT_EQ(fill(open_id), gui::rgb(0xEAF2F9));
  EXPECT_EQ(fill(other_id), gui::rgb(0xF4F7FB));

  const auto gets = service.requests().size();
  with([](LibraryView& v, LibraryView::Cx& cx) {
    v.task.busy = true;
    cx.notify();
  });
  driver->draw();
  EXPECT_NE(fill(other_id), gui::rgb(0xF4F7FB));  // dimmed
  ASSERT_TRUE(driver->click(gui::ElementId("prep-" + other_id)));
  settle();
  EXPECT_EQ(state().editor.draft->id, open_id);
  EXPECT_EQ(service.requests().size(), gets);

  with([](LibraryView& v, LibraryView::Cx& cx) {
    v.task.busy = false;
    v.editor.draft.reset();
    cx.notify();
  });
  driver->draw();
  EXPECT_EQ(fill(open_id), gui::rgb(0xF4F7FB));
  EXPECT_EQ(fill(other_id), gui::rgb(0xF4F7FB));
}

}  // namespace
}  // namespace library::testing
