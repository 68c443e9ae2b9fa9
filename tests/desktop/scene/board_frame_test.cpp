// The frame step: visible objects, live-preview slots, size changes; page frames and text runs.
#include <gtest/gtest.h>

#include <deque>

#include "board_fixture.hpp"
#include "desktop/scene/check_probe.hpp"
#include "desktop/scene/page_frames.hpp"
#include "support/test_name.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

// Checks what the board's frame step works out: which objects are in view, where in the paint
// order a live preview goes, how page frames and text runs are cut, and when a size change is
// announced. The slot, page frame and text run tests call helper functions on plain data, with no
// window. The others lay out a board offscreen, change it in a turn and draw again before they
// look at the result. Event counts are read after the app has run until parked. Ids made from
// small numbers let the tables name objects and parents by number.
Id id_of(int n) {
  Id id;
  id.bytes[15] = static_cast<std::uint8_t>(n);
  id.bytes[6] = 0x40;
  return id;
}

enum class K { Picture, Ink, Text, Pdf };

// Ids in the tables start at 1, so 0 is free to mean that there is no parent.
struct Item {
  K kind;
  int id;
  int parent = 0;  // 0: free-standing
};

// The slot is an index into the visible list in paint order: 0 puts the preview beneath
// everything, and the size of the list puts it on top.
struct SlotCase {
  const char* name;
  std::vector<Item> visible;
  int parent;  // 0: a free preview
  std::size_t slot;
};

// The visible entries borrow their objects; the test holds them.
VisibleObject make(const Item& item, std::deque<SceneObject>& held) {
  // A deque keeps references to its elements valid when it grows at the end. In a vector, the
  // pointers in the entries made earlier could dangle after the next item.
  SceneObject& o = held.emplace_back();
  o.id = id_of(item.id);
  switch (item.kind) {
    case K::Picture:
      o.content = ImageContent{};
      break;
    case K::Ink:
      o.content = InkContent{};
      break;
    case K::Text:
      o.content = TextContent{};
      break;
    case K::Pdf:
      o.content = PdfContent{};
      break;
  }
  // A free object is one with no attachment at all, so the field is left unset for items without a
  // parent.
  if (item.parent) o.attachment = Attachment{std::nullopt, id_of(item.parent), {1, 1}};
  return VisibleObject{&o, {}};
}

class OverlaySlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(OverlaySlot, IsWhereThePreviewPaints) {
  const SlotCase& c = GetParam();
  std::deque<SceneObject> held;
  std::vector<VisibleObject> visible;
  IdSet leading;
  bool lead = true;
  for (const Item& item : c.visible) {
    visible.push_back(make(item, held));
    // Leading pictures are the free ones that come before the first PDF. Once a PDF is met the
    // flag stays down, so a picture above it is not leading.
    if (item.kind == K::Pdf) lead = false;
    if (lead && item.kind == K::Picture && !item.parent) leading.insert(id_of(item.id));
  }
  const auto parent = c.parent ? std::optional(id_of(c.parent)) : std::nullopt;
  EXPECT_EQ(BoardPainter::overlay_slot(visible, leading, parent), c.slot);
}

// In the first row the parent is at index 0 and its strokes at 1 and 2, so the preview goes to 3,
// ahead of the PDF. Counting covers only the unbroken run of strokes attached to that parent: in
// the second row the free stroke at index 2 ends it, although a later stroke belongs to the parent
// again.
INSTANTIATE_TEST_SUITE_P(
    Board, OverlaySlot,
    ::testing::Values(
        SlotCase{"after a parent and its two attached strokes",
                 {{K::Picture, 1}, {K::Ink, 2, 1}, {K::Ink, 3, 1}, {K::Pdf, 4}},
                 1,
                 3},
        SlotCase{"counting stops at a free object",
                 {{K::Picture, 1}, {K::Ink, 2, 1}, {K::Ink, 3}, {K::Ink, 4, 1}},
                 1,
                 2},
        SlotCase{"counting stops at another parent's stroke",
                 {{K::Picture, 1}, {K::Ink, 2, 4}, {K::Pdf, 4}},
                 1,
                 1},
        SlotCase{"a parent out of view puts it on top", {{K::Picture, 1}, {K::Pdf, 4}}, 9, 2},
        SlotCase{"free preview just below the first pdf",
                 {{K::Picture, 1}, {K::Ink, 2}, {K::Text, 3}, {K::Pdf, 4}, {K::Picture, 5}},
                 0,
                 3},
        SlotCase{"free preview on top when only annotations and leading pictures",
                 {{K::Picture, 1}, {K::Ink, 2}},
                 0,
                 2},
        SlotCase{"free preview below a picture that is not leading",
                 {{K::Pdf, 4}, {K::Picture, 5}},
                 0,
                 0},
        SlotCase{"empty list", {}, 0, 0}),
    [](const auto& p) { return testing_support::test_name(p.param.name); });

// An edge that only touches the view counts as inside. The first picture ends at -100 + 100 = 0
// and is visible, while the second ends at -0.5 and is not; the lower pair does the same at the
// window height of 900.
TEST(BoardFrame, ObjectsTouchingTheEdgeAreVisible) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(ImageContent{id_of(1)}, "左", 100, 100, Vec2{-100, 10}, cx);  // right edge at 0
    b.insert_object(ImageContent{id_of(2)}, "外", 100, 100, Vec2{-100.5f, 10}, cx);
    b.insert_object(ImageContent{id_of(3)}, "下", 100, 100, Vec2{10, 900}, cx);  // top at 900
    b.insert_object(ImageContent{id_of(4)}, "远", 100, 100, Vec2{10, 900.5f}, cx);
  });
  f.d().draw();
  const auto visible = f.b().visible_objects();
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].object->title, "左");
  EXPECT_EQ(visible[1].object->title, "下");
  EXPECT_GT(f.b().counts().draws, 0u);
}

// The painter runs only from the frame step: an operation paints nothing, and the next frame
// draws the model as the whole turn left it, never a part of it.
TEST(BoardFrame, ThePainterDrawsWhatATurnLeftNeverPartOfIt) {
  BoardFixture f;
  f.d().draw();
  // Kept to show that the turn below paints nothing and that the next draw does.
  const std::uint64_t frames = f.b().counts().frames;
  f.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(ImageContent{id_of(1)}, "留", 100, 100, Vec2{10, 10}, cx);
    // Inserted and deleted in the same turn, so it could be drawn only if the painter ran halfway
    // through.
    const Id gone = b.insert_object(ImageContent{id_of(2)}, "删", 100, 100, Vec2{200, 10}, cx);
    b.delete_object(gone, cx);
    EXPECT_EQ(b.counts().frames, frames);  // nothing painted inside the turn
  });
  EXPECT_FALSE(CheckProbe::drawn_objects(f.b()));  // the last frame's layout is out of date
  f.d().draw();
  const auto drawn = CheckProbe::drawn_objects(f.b());
  ASSERT_TRUE(drawn);
  ASSERT_EQ(drawn->size(), 1u);
  EXPECT_EQ((*drawn)[0]->title, "留");
  EXPECT_GT(f.b().counts().frames, frames);
}

// A board laid out at a width and a left margin that the test changes.
struct Holder {
  gui::Entity<Board> board;
  // The width and the margin are read when the holder renders, so a test that changes them must
  // call cx.notify() for the next draw to lay the board out again.
  float width = 600;
  float margin = 0;
  gui::AnyElement render(gui::Window&, gui::Context<Holder>&) {
    return gui::into_element(gui::div().flex_row().size_full().child(
        gui::div().ml(gui::px(margin)).w(gui::px(width)).h(gui::px(400)).child(board)));
  }
};

// The board sits inside a holder rather than being the root view, so its place and size can change
// while the window stays the same.
TEST(BoardFrame, ResizingEmitsBoardResizedMovingDoesNot) {
  gui::App app({.manual_clock = true});
  gui::Entity<Board> board;
  gui::Entity<testing::Heard> heard;
  gui::WindowOptions o;
  o.size = {1000, 600};
  auto handle = app.open_window<Holder>(o, [&](gui::Window&, gui::App& a) {
    board = a.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
    return a.new_entity<Holder>(Holder{board});
  });
  heard = app.new_entity<testing::Heard>([&](gui::Context<testing::Heard>& cx) {
    testing::Heard h;
    h.subscriptions.push_back(
        cx.subscribe<BoardResized>(board, [](testing::Heard& s, const BoardResized&,
                                             gui::Context<testing::Heard>&) { ++s.resized; }));
    return h;
  });
  gui::TestDriver d(app, handle);
  d.draw();
  app.run_until_parked();
  // The first layout may itself have been announced as a resize, so the later checks compare with
  // this count and not with zero.
  const int first = app.read(heard).resized;
  EXPECT_EQ(app.read(board).bounds.size.width, 600);
  (void)handle.update(app, [](Holder& h, gui::Window&, gui::Context<Holder>& cx) {
    // Only the origin moves, from 0 to 50; the width is still 600, so no event may follow.
    h.margin = 50;
    cx.notify();
  });
  d.draw();
  app.run_until_parked();
  EXPECT_EQ(app.read(heard).resized, first);
  EXPECT_EQ(app.read(board).bounds.origin.x, 50);
  (void)handle.update(app, [](Holder& h, gui::Window&, gui::Context<Holder>& cx) {
    // From 600 to 700 the size does change, which must give exactly one more event and carry the
    // new width into the model's viewport.
    h.width = 700;
    cx.notify();
  });
  d.draw();
  app.run_until_parked();
  EXPECT_EQ(app.read(heard).resized, first + 1);
  EXPECT_EQ(app.read(board).model.viewport.x, 700);
}

TEST(PageFrames, FitTheDesignPageCentredAndClipped) {
  const Rect visible = make_rect(0, 0, 1000, 800);
  std::vector<PageFrameInput> objects{
      {make_rect(0, 0, 100, 100), false, std::nullopt},     // not placed
      {make_rect(100, 100, 400, 200), true, std::nullopt},  // twice as wide as high
      {make_rect(900, 100, 300, 225), true, std::nullopt},  // past the right edge
      {make_rect(50, 50, 0, 0), true, std::nullopt},        // zero size
      {make_rect(0, 200, 512, 512), true, 1024.0f}};        // its own page height
  const auto frames = page_frames(objects, 1, {0, 0}, {0, 0}, visible);
  // Five objects give four frames because the one not placed is skipped. The position keeps the
  // index in the input, so the first frame reports 1.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].position, 1u);
  // 200 / 768 scale: 266.67 × 200, centred across 400
  EXPECT_NEAR(frames[0].rect.position.x, 100 + (400 - 1024 * 200.0f / 768) / 2, 1e-3);
  EXPECT_FLOAT_EQ(frames[0].rect.position.y, 100);
  EXPECT_NEAR(frames[0].rect.size.y, 200, 1e-3);
  // The 300 × 225 object has the page's own proportions, so its frame fills it from 900 to 1200
  // and is then cut at 1000.
  EXPECT_FLOAT_EQ(frames[1].rect.right(), 1000);  // cut at the visible edge
  // An object of zero size still gets a frame, with no width and at its own position, so the
  // scaling must cope with zero.
  EXPECT_FLOAT_EQ(frames[2].rect.size.x, 0);
  EXPECT_FLOAT_EQ(frames[2].rect.position.x, 50);
  // With a page height of 1024 the page is square, and a scale of 512 ÷ 1024 = 0.5 fills the
  // object. The usual height of 768 would have given only 384.
  EXPECT_FLOAT_EQ(frames[3].rect.size.x, 512);
  EXPECT_FLOAT_EQ(frames[3].rect.size.y, 512);
}

TEST(TextRuns, SkipEmptySegmentsAndUnderlineInTheTextColour) {
  // The middle segment has length 0 and must yield no run, leaving lengths 3 and 2 that still
  // cover the whole text.
  const auto runs = text_runs({{3, false}, {0, true}, {2, true}}, 0x112233);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].len, 3u);
  EXPECT_FALSE(runs[0].underline);
  EXPECT_EQ(runs[1].len, 2u);
  EXPECT_TRUE(runs[1].underline);
  EXPECT_EQ(runs[1].color, gui::rgb(0x112233));
}

}  // namespace
}  // namespace scene
