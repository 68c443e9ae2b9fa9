// The board driven through its window: a pen drag draws a stroke, a select drag moves a
// picture, and undo takes both back; checked in the model and in pixels. Hiding objects.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using testing::close_to;
using testing::kBoardColor;

constexpr std::uint32_t kPen = 0xDF8A72;
constexpr std::uint32_t kPicture = 0x2A9D5C;

TEST(BoardDrag, DrawsMovesAndUndoesBoth) {
  TempFolder tmp;
  BoardFixture f;
  const auto file =
      testing::write_picture(tmp.path(), "绿.png", 200, 100, QColor(0x2A, 0x9D, 0x5C));
  f.with([&](Board& b, Board::Cx& cx) { b.pictures().insert_picture(b, file, cx); });
  f.settle();
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  const Rect placed = f.b().model.doc.objects[0].frame;  // the cascade: (60, 60)
  EXPECT_EQ(placed.position, (Vec2{60, 60}));

  // A stroke drawn with the pen below the picture.
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().drag({300, 500}, {700, 500});
  f.d().draw();
  ASSERT_EQ(f.b().model.doc.objects.size(), 2u);
  const SceneObject& stroke = f.b().model.doc.objects[1];
  ASSERT_TRUE(stroke.as<InkContent>());
  EXPECT_EQ(stroke.as<InkContent>()->color, kPen);
  EXPECT_TRUE(close_to(f.d().pixel({500, 500}), kPen, 40));

  // The picture dragged with the select tool.
  f.d().press("v");
  f.d().drag({160, 110}, {460, 310});
  f.d().draw();
  const Rect moved = f.b().model.doc.get(f.b().model.doc.objects[0].id)->frame;
  EXPECT_FLOAT_EQ(moved.position.x, 360);
  EXPECT_FLOAT_EQ(moved.position.y, 260);
  EXPECT_TRUE(close_to(f.d().pixel({460, 310}), kPicture));
  EXPECT_TRUE(close_to(f.d().pixel({100, 80}), kBoardColor));

  // Undo the move, then the stroke.
  f.d().press("ctrl-z");
  f.d().draw();
  EXPECT_EQ(f.b().model.doc.objects[0].frame, placed);
  EXPECT_TRUE(close_to(f.d().pixel({100, 80}), kPicture));
  EXPECT_TRUE(close_to(f.d().pixel({500, 500}), kPen, 40));
  f.d().press("escape");
  f.d().press("ctrl-z");
  f.d().draw();
  ASSERT_EQ(f.b().model.doc.objects.size(), 1u);
  EXPECT_TRUE(f.b().model.doc.objects[0].as<ImageContent>());
  EXPECT_TRUE(close_to(f.d().pixel({500, 500}), kBoardColor));
}

TEST(BoardDrag, APressReleasedOutsideTheBoardEndsTheStroke) {
  BoardFixture f;
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().mouse_down({200, 200});
  f.d().mouse_move({260, 240}, gui::MouseButton::Left);
  f.d().mouse_move({300, 260});  // the button is no longer held
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
}

TEST(BoardDrag, AResizeHandleKeepsAPictureAspect) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    const Id key = Id::new_v4();
    BoardProbe::pages(b).images[key] = gui::ImageData::from_pixels(
        std::vector<std::uint8_t>(40 * 20 * 4, 0xFF), 40, 20, gui::ImageData::Format::Bgra);
    const Id picture = b.insert_object(ImageContent{key}, "图", 200, 100, Vec2{100, 100}, cx);
    const Id ink = b.insert_object(InkContent{make_points({{0, 0}, {10, 10}}), {10, 10}, 0, 2},
                                   "笔迹", 50, 50, Vec2{600, 100}, cx);
    b.model.picked.reset();
    b.press_handle(picture, {300, 200}, Grip{true, 1, 1}, cx);
    const auto* one = std::get_if<gesture::MoveOne>(&b.model.gesture);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->keep_aspect);
    EXPECT_FLOAT_EQ(one->aspect, 2.0f);
    EXPECT_EQ(b.model.picked, picture);
    b.pointer_move(400, 260, true, cx);
    b.pointer_up(400, 260, cx);
    const Rect r = b.model.doc.get(picture)->frame;
    EXPECT_FLOAT_EQ(r.size.x / r.size.y, 2.0f);
    EXPECT_GT(r.size.x, 200);
    b.press_handle(ink, {650, 150}, Grip{true, 1, 1}, cx);
    one = std::get_if<gesture::MoveOne>(&b.model.gesture);
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->keep_aspect);  // ink has no content aspect to keep
    b.finish_gesture(cx);
    BoardProbe::locks(b).shared_ids.insert(picture);
    b.press_handle(picture, {300, 200}, Grip{true, 1, 1}, cx);
    EXPECT_TRUE(std::holds_alternative<gesture::Idle>(b.model.gesture));  // locked
  });
}

TEST(BoardHiding, HidingReplacesTheListAndEndsWhatItMust) {
  BoardFixture f;
  Id a, b2;
  f.with([&](Board& b, Board::Cx& cx) {
    a = b.insert_object(ImageContent{Id::new_v4()}, "甲", 100, 100, Vec2{10, 10}, cx);
    b2 = b.insert_object(ImageContent{Id::new_v4()}, "乙", 100, 100, Vec2{300, 10}, cx);
    // Dragging a: hiding it commits the drag with one frame entry.
    b.model.tool = Tool::Select;
    b.pointer_down(50, 50, a, cx);
    b.pointer_move(80, 60, true, cx);
    const std::size_t entries = b.model.doc.undo_list.size();
    b.set_hidden({a}, cx);
    EXPECT_TRUE(std::holds_alternative<gesture::Idle>(b.model.gesture));
    EXPECT_EQ(b.model.doc.undo_list.size(), entries + 1);
    EXPECT_FALSE(b.model.picked);  // the picked object went out of sight
    EXPECT_FALSE(b.model.doc.frame(*b.model.doc.get(a)));
    // The same ids in another order: replaced, nothing newly hidden.
    b.set_hidden({a, b2}, cx);
    b.model.picked = a;
    b.set_hidden({b2, a}, cx);
    EXPECT_EQ(b.model.doc.hidden, (std::vector<Id>{b2, a}));
    EXPECT_EQ(b.model.picked, a);
  });
}

TEST(BoardHiding, OneObjectAtATime) {
  BoardFixture f;
  f.with([&](Board& b, Board::Cx& cx) {
    const Id text =
        b.insert_object(TextContent{"字", 20, 0, false, {}}, "文字", 50, 30, Vec2{10, 10}, cx);
    const Id a = b.insert_object(ImageContent{Id::new_v4()}, "甲", 100, 100, Vec2{10, 10}, cx);
    const Id c = b.insert_object(ImageContent{Id::new_v4()}, "丙", 100, 100, Vec2{200, 10}, cx);
    b.set_object_hidden(text, true, cx);  // texts are never hidden
    EXPECT_TRUE(b.model.doc.hidden.empty());
    b.set_object_hidden(Id::new_v4(), true, cx);
    EXPECT_TRUE(b.model.doc.hidden.empty());
    b.set_object_hidden(a, true, cx);
    b.set_object_hidden(c, true, cx);
    b.set_object_hidden(a, true, cx);  // moves to the end
    EXPECT_EQ(b.model.doc.hidden, (std::vector<Id>{c, a}));
    b.model.picked.reset();
    b.set_object_hidden(a, false, cx);  // shown again, raised and picked
    EXPECT_EQ(b.model.doc.hidden, (std::vector<Id>{c}));
    EXPECT_EQ(b.model.picked, a);
    // Pictures lie below texts; a is now the top one of them.
    const auto& objects = b.model.doc.objects.items();
    const auto top = std::find_if(objects.rbegin(), objects.rend(),
                                  [](const SceneObject& o) { return !o.is_annotation(); });
    EXPECT_EQ(top->id, a);
    b.model.picked.reset();
    b.set_object_hidden(a, true, cx);
    b.set_object_hidden(a, false, cx);  // already the topmost: stays unpicked
    EXPECT_FALSE(b.model.picked);
  });
}

TEST(BoardPicturesSupplied, ComparedByIdentityAndReleased) {
  BoardFixture f;
  const Id k1 = Id::new_v4();
  const Id k2 = Id::new_v4();
  auto image = [] {
    return gui::ImageData::from_pixels(std::vector<std::uint8_t>(16, 0xFF), 2, 2,
                                       gui::ImageData::Format::Bgra);
  };
  std::unordered_map<Id, gui::Image, IdHash> map{{k1, image()}, {k2, image()}};
  const Id local = Id::new_v4();
  f.with([&](Board& b, Board::Cx& cx) {
    BoardProbe::pages(b).images[local] = image();  // a picture inserted on this board stays
    b.pictures().set_pictures(map, cx);
  });
  f.d().draw();
  const auto frames = f.d().window()->frame_count();
  f.with([&](Board& b, Board::Cx& cx) { b.pictures().set_pictures(map, cx); });
  f.app.run_until_parked();
  EXPECT_EQ(f.d().window()->frame_count(), frames);  // nothing changed, no redraw
  const gui::Image replaced = image();
  map[k1] = replaced;
  f.with([&](Board& b, Board::Cx& cx) { b.pictures().set_pictures(map, cx); });
  EXPECT_EQ(f.b().pictures().cache().images.at(k1), replaced);
  f.with([&](Board& b, Board::Cx& cx) { b.pictures().set_pictures({}, cx); });
  EXPECT_EQ(f.b().pictures().cache().images.size(), 1u);
  EXPECT_TRUE(f.b().pictures().cache().images.contains(local));
}

}  // namespace
}  // namespace scene
