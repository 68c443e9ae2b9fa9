// The eraser and selection rules of the ink stage held to the real scene model: the straight
// stroke cut by one eraser drag across its middle and undone, and the selection fixture boxed,
// moved, deleted and undone; each fault named in a rule's sentence.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/scene/model.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/classroom_ink_check/board_rules.hpp"

namespace classroom_ink_check {
namespace {

using scene::SceneModel;

// The sentence a rule ends the run with; empty when it holds.
std::string failure_of(const std::function<void()>& rule) {
  try {
    rule();
  } catch (const check_support::CheckFailure& f) {
    return f.sentence;
  }
  return "";
}

// The eraser stage's stroke: (300, 300) to (600, 300) in steps of 10, pen width 3.
scene::Id straight_stroke(SceneModel& m) {
  m.set_tool(scene::Tool::Pen);
  m.pointer_down(300, 300);
  for (float x = 310; x <= 600; x += 10) m.pointer_move(x, 300);
  m.finish_gesture();
  return first_ink(m.doc);
}

// An eraser gesture through the points, with the board's own test of what it may erase.
void erase(SceneModel& m, std::initializer_list<scene::Vec2> points) {
  m.set_tool(scene::Tool::Eraser);
  const scene::Erasable all = [](const scene::Id&) { return true; };
  bool first = true;
  for (scene::Vec2 p : points) {
    if (first)
      m.pointer_down(p.x, p.y);
    else
      m.pointer_move(p.x, p.y);
    first = false;
    m.erase_to(p.x, p.y, all);
  }
  m.finish_gesture();
}

TEST(EraserRules, OneDragAcrossTheMiddleCutsTheStrokeIntoItsTwoEnds) {
  const std::string both_ends = "a drag across the middle leaves both ends";
  const struct {
    const char* what;
    float cut_with;  // the eraser size of the drag; the rule reads 10 from the model
    std::function<void(SceneModel&, const scene::Id&)> erasing;
    std::string sentence;
  } cases[] = {
      {"one drag of eraser 10", 10,
       [](SceneModel& m, const scene::Id&) {
         erase(m, {{450, 250}, {450, 350}});
       },
       ""},
      {"an eraser that tests only the points it is given", 10,
       [](SceneModel& m, const scene::Id&) {
         erase(m, {{450, 250}});
         erase(m, {{450, 350}});
       },
       both_ends},
      {"an eraser that takes the whole stroke", 10,
       [](SceneModel& m, const scene::Id& old) { m.doc.remove_object(old); }, both_ends},
      {"a cut of another eraser size", 4,
       [](SceneModel& m, const scene::Id&) {
         erase(m, {{450, 250}, {450, 350}});
       },
       "[(296.5, 448.0), (452.0, 603.5)]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneModel m;
    ASSERT_EQ(m.pen_width, 3.0f);
    const scene::Id old = straight_stroke(m);
    m.eraser_width = c.cut_with;
    c.erasing(m, old);
    m.eraser_width = 10;
    const std::string sentence = failure_of([&] { require_cut_in_two(m, old); });
    if (c.sentence.empty())
      EXPECT_EQ(sentence, "");
    else
      EXPECT_NE(sentence.find(c.sentence), std::string::npos) << sentence;
  }
}

TEST(EraserRules, OneUndoBringsTheStrokeBackUnderItsOldId) {
  SceneModel m;
  const scene::Id old = straight_stroke(m);
  m.eraser_width = 10;
  erase(m, {{450, 250}, {450, 350}});
  ASSERT_EQ(failure_of([&] { require_cut_in_two(m, old); }), "");
  const std::vector<scene::Id> ends = ink_ids(m.doc);
  m.doc.undo();
  EXPECT_EQ(failure_of([&] { require_whole_again(m.doc, {old}); }), "");
  EXPECT_TRUE(m.doc.redo_list.size() == 1);
  // An undo that leaves one end behind.
  m.doc.redo();
  const scene::SceneObject kept = *m.doc.get(ends.front());
  m.doc.undo();
  m.doc.objects.push_back(kept);
  const std::string sentence = failure_of([&] { require_whole_again(m.doc, {old}); });
  EXPECT_NE(sentence.find("undo brings the whole stroke back"), std::string::npos) << sentence;
}

// The selection fixture on a model of its own, finished as the model does.
struct Fixture {
  SceneModel m;
  std::vector<scene::Id> ids;
  Fixture() {
    ids = build_selection_fixture(m, [this] { m.finish_gesture(); });
    m.set_tool(scene::Tool::BoxSelect);
  }
  void drag(scene::Vec2 from, scene::Vec2 by) {
    m.pointer_down(from.x, from.y);
    m.pointer_move(from.x + by.x, from.y + by.y);
    m.finish_gesture();
  }
};

TEST(SelectionRules, TheBoxTakesWhatItTouchesAndNotTheOneAway) {
  Fixture f;
  ASSERT_EQ(f.ids.size(), 4u);
  f.drag({280, 180}, {150, 170});
  EXPECT_EQ(f.m.selection.size(), 3u);
  EXPECT_EQ(failure_of([&] { require_box_selection(f.m, f.ids); }), "");
  const std::string sentence =
      "the rectangle selects the two strokes and the text it touches, not the one away";
  const struct {
    const char* what;
    std::vector<std::size_t> selected;  // positions in the fixture's ids
  } wrong[] = {
      {"the one away too", {0, 1, 2, 3}},
      {"only the stroke pressed", {0}},
      {"nothing", {}},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.what);
    Fixture g;
    for (std::size_t i : c.selected) g.m.selection.push_back(g.ids[i]);
    const std::string got = failure_of([&] { require_box_selection(g.m, g.ids); });
    EXPECT_NE(got.find(sentence), std::string::npos) << got;
  }
  // A click on empty board with the box tool lets the selection go.
  f.drag({600, 120}, {0, 0});
  EXPECT_TRUE(f.m.selection.empty());
}

TEST(SelectionRules, TheSelectionMovesTogetherAndTheRestStays) {
  const struct {
    const char* what;
    std::function<void(Fixture&)> fault;  // after the press, before the move
    std::string sentence;
  } cases[] = {
      {"the whole selection", [](Fixture&) {}, ""},
      {"only the pressed stroke",
       [](Fixture& f) {
         auto& set = std::get<scene::gesture::MoveSet>(f.m.gesture);
         std::erase_if(set.entries, [&](const auto& e) { return e.id != f.ids[0]; });
       },
       "the selection moves together: XY { x: 0.0, y: 0.0 }"},
      {"the one away shifted as well",
       [](Fixture& f) { f.m.doc.objects.find_mut(f.ids[2])->frame.position.x += 0.25f; },
       "what is not selected stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.drag({280, 180}, {150, 170});
    const std::vector<scene::Rect> before = frames_of(f.m.doc, f.ids);
    f.m.pointer_down(350, 201);
    ASSERT_TRUE(std::holds_alternative<scene::gesture::MoveSet>(f.m.gesture));
    c.fault(f);
    f.m.pointer_move(410, 241);
    f.m.finish_gesture();
    const std::string got = failure_of([&] { require_moved_together(f.m, f.ids, before); });
    if (c.sentence.empty())
      EXPECT_EQ(got, "");
    else
      EXPECT_NE(got.find(c.sentence), std::string::npos) << got;
  }
}

TEST(SelectionRules, ADeletionIsOneHistoryStep) {
  const std::string back = "one undo brings the selection back";
  const struct {
    const char* what;
    bool one_by_one;
    std::string sentence;
  } cases[] = {
      {"one step", false, ""},
      {"three steps", true, "(left: 2, right: 4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.drag({280, 180}, {150, 170});
    const std::vector<scene::Id> taken = f.m.selection;
    if (c.one_by_one) {
      for (const scene::Id& id : taken) f.m.doc.remove_object(id);
    } else {
      f.m.doc.remove_objects(taken);
    }
    EXPECT_EQ(failure_of([&] {
                require_objects(f.m.doc, 1, "Backspace deletes the selection, and only it");
              }),
              "");
    f.m.doc.undo();
    const std::string got = failure_of([&] { require_objects(f.m.doc, 4, back); });
    if (c.sentence.empty()) {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_NE(got.find(back), std::string::npos) << got;
      EXPECT_NE(got.find(c.sentence), std::string::npos) << got;
    }
  }
}

TEST(InkProbe, APaleInkIsLookedForInTheAccent) {
  const struct {
    std::uint32_t pen, probe;
  } cases[] = {
      {0xDF8A72, 0xDF8A72},                          // the classroom's pen
      {0xFFDF8A72, 0xDF8A72},                        // its alpha left out
      {0xFFFFFF, kAccent},                           // white
      {0xFFFF99, kAccent},                           // pale yellow
      {0x000000, 0x000000},   {0x96FF14, 0x96FF14},  // 3R + 6G + B = 2000
      {0x96FF15, kAccent},                           // 2001
  };
  for (const auto& c : cases) EXPECT_EQ(pen_probe_color(c.pen), c.probe) << std::hex << c.pen;
}

}  // namespace
}  // namespace classroom_ink_check
