// Drag and drop: typed payloads with a preview, targets that accept only their own type, the
// drag-over style, escape, and files dropped from outside.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;
using Log = std::vector<std::string>;

// Lays out four 50-pixel boxes in a row and drags between them to see which drop handlers run.
// Card is the payload picked up from the first box; the second accepts Card, the third Lesson and
// the fourth ExternalPaths, and their handlers write to the fixture's log. The tests aim by window
// coordinates, so the order and size of the boxes decide what a point hits: x from 0 to 50 is the
// source, then cards to 100, lessons to 150 and files to 200.
struct Card {
  std::string name;
};
struct Lesson {
  int id = 0;
};

// Drawn while a Card is being dragged. The fixed "preview" id lets a test look up its bounds, and
// finding none shows that the drag is over.
struct Preview {
  std::string label;
  AnyElement render(Window&, Context<Preview>&) {
    return into_element(div().id("preview").w(px(30)).h(px(10)).child(label));
  }
};

struct Drops : ::testing::Test {
  // Declared before h, so it is built first and destroyed last; the handlers inside h write to it
  // through this.
  Log log;
  Harness h{[this](Window&, Context<Root>&) {
    return into_element(
        div()
            .flex_row()
            .size_full()
            .child(div().id("card").size(px(50)).on_drag<Card>(
                Card{"verbs"},
                [](const Card& c, Point, Window&, App& app) -> AnyView {
                  return app.new_entity<Preview>(Preview{c.name});
                }))
            .child(div()
                       .id("cards")
                       .size(px(50))
                       .drag_over<Card>([](StyleBuilder& s) { s.bg(rgb(0xFF0000)); })
                       .on_drop<Card>([this](const Card& c, Point p, Window&, App&) {
                         log.push_back("card " + c.name + " at " +
                                       std::to_string(static_cast<int>(p.x)));
                       }))
            .child(div()
                       .id("lessons")
                       .size(px(50))
                       .drag_over<Lesson>([](StyleBuilder& s) { s.bg(rgb(0x00FF00)); })
                       .on_drop<Lesson>([this](const Lesson&, Point, Window&, App&) {
                         log.push_back("lesson");
                       }))
            .child(div().id("files").size(px(50)).on_drop<ExternalPaths>(
                [this](const ExternalPaths& f, Point, Window&, App&) {
                  for (const auto& p : f.paths) log.push_back("file " + p);
                })));
  }};
};

TEST_F(Drops, ATargetOfAnotherTypeRefusesTheDrop) {
  h.d().drag({25, 25}, {125, 25});  // onto "lessons"
  EXPECT_TRUE(log.empty());
  // A refused drop still ends the drag, which leaves the next one free to start.
  EXPECT_FALSE(h.d().window()->active_drag());
  h.d().drag({25, 25}, {75, 25});  // onto "cards"
  EXPECT_EQ(log, (Log{"card verbs at 75"}));
}

TEST_F(Drops, PreviewFollowsThePointerAndTheMatchingTargetLightsUp) {
  h.d().mouse_move({25, 25});
  h.d().mouse_down({25, 25});
  h.d().mouse_move({26, 25}, MouseButton::Left);  // under the threshold: no drag yet
  EXPECT_FALSE(h.d().window()->active_drag());
  h.d().mouse_move({80, 30}, MouseButton::Left);
  h.d().draw();
  ASSERT_TRUE(h.d().window()->is_dragging<Card>());
  auto preview = h.d().bounds("preview");
  ASSERT_TRUE(preview);
  // Grabbed at (25, 25) of the card: the preview keeps that offset under the pointer.
  EXPECT_EQ(preview->origin, (Point{55, 5}));
  // This point lies in "cards" but clear of the preview, which covers x 55 to 85 and y 5 to 15, so
  // the colour read is the target's own.
  EXPECT_EQ(h.d().pixel({95, 45}), rgb(0xFF0000));
  h.d().mouse_move({130, 30}, MouseButton::Left);
  h.d().draw();
  EXPECT_EQ(h.d().pixel({145, 45}), rgb(0xFFFFFF));  // "lessons" takes no cards
  h.d().key_down("escape");
  h.d().draw();
  EXPECT_FALSE(h.d().window()->active_drag());
  EXPECT_FALSE(h.d().bounds("preview"));
  h.d().mouse_up({130, 30});
  EXPECT_TRUE(log.empty());
}

TEST_F(Drops, FilesFromOutsideArriveAsPaths) {
  h.d().drop_files({175, 25}, {"/tmp/a.pdf", "/tmp/b folder"});
  EXPECT_EQ(log, (Log{"file /tmp/a.pdf", "file /tmp/b folder"}));
  h.d().drop_files({75, 25}, {"/tmp/c.pdf"});  // a card target takes no files
  EXPECT_EQ(log.size(), 2u);
  EXPECT_FALSE(h.d().window()->active_drag());
}

}  // namespace
}  // namespace gui
