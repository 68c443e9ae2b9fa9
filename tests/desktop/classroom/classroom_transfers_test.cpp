// The card over the object a transfer fills and the list of sends at the foot of the board.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"

namespace classroom::testing {
namespace {

// The card's centre is the frame's centre times the zoom plus the pan. Its corner lies 120 left of
// that and 38 above, and neither coordinate goes below 8. In the third row x is 500 * 2 - 100 -
// 120 = 780 and y is 350 * 2 + 10 - 38 = 672. In the first row the sums give -70 and -8, so both
// become 8.
TEST(TransferCard, PlaceAndLine) {
  const struct {
    scene::Rect frame;
    float zoom;
    scene::Vec2 pan;
    gui::Point at;
  } places[] = {
      {{{0, 0}, {100, 60}}, 1, {0, 0}, {8, 8}},  // at the board's corner: clamped
      {{{400, 300}, {200, 100}}, 1, {0, 0}, {380, 312}},
      {{{400, 300}, {200, 100}}, 2, {-100, 10}, {780, 672}},
  };
  for (const auto& p : places)
    EXPECT_EQ(transfer_card_position(p.frame, p.zoom, p.pan), p.at) << p.zoom;
  EXPECT_EQ(transfer_card_line(524'288, 1'048'576), "50% · 512 KB / 1.0 MB");
  // A total of zero must read as 0%, with no division by it.
  EXPECT_EQ(transfer_card_line(0, 0), "0% · 0 KB / 0 KB");
  const gui::TimePoint start{};
  // The delay includes its end: 299 ms is too early, 300 ms is due.
  EXPECT_FALSE(transfer_card_due(start, start + std::chrono::milliseconds(299)));
  EXPECT_TRUE(transfer_card_due(start, start + std::chrono::milliseconds(300)));
}

TEST(TransferCard, ShownAfterItsDelayOverTheObjectAndTheListCentred) {
  ClassroomFixture f;
  f.push(teacher());
  // The link's callbacks capture these locals by reference, so assigning to them later changes
  // what the next draw reads, with no second attach.
  std::optional<CurrentTransfer> transfer;
  std::vector<SendEntry> sends;
  SharedBoardLink link;
  link.state = [](const gui::App&) {
    SharedBoardState s;
    s.is_teacher = true;
    return s;
  };
  link.current_transfer = [&](const gui::App&) { return transfer; };
  link.sends = [&](const gui::App&) { return sends; };
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
    v.attach_cloud(v.board, std::move(link), cx);
  });
  scene::Id object;
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    object =
        b.insert_object(scene::ImageContent{}, "讲义.pdf", 300, 200, scene::Vec2{200, 150}, cx);
  });
  // The start time comes from the app's manual clock, so advance_clock alone decides when the 300
  // ms are over.
  transfer = CurrentTransfer{1'048'576, 4'194'304, object, f.app.foreground().now()};
  f.d().draw();
  EXPECT_FALSE(f.shows("transfer-card"));  // a quick transfer shows no card
  f.app.advance_clock(std::chrono::milliseconds(300));
  f.d().draw();
  ASSERT_TRUE(f.shows("transfer-card"));
  EXPECT_EQ(f.text_of("transfer-card"), "正在载入 讲义.pdf");
  const auto card = *f.d().bounds(gui::ElementId("transfer-card"));
  // Bounds are in window coordinates while transfer_card_position counts from the board area, so
  // the area's origin is subtracted before comparing.
  const auto area = *f.d().bounds(gui::ElementId("object-drop-target"));
  const scene::Board& b = f.board();
  // The frame is read back from the document, which keeps the check independent of how
  // insert_object places the image.
  const scene::SceneObject* o = b.model.doc.get(object);
  ASSERT_NE(o, nullptr);
  const gui::Point at = transfer_card_position(o->frame, b.model.zoom, b.model.pan);
  EXPECT_FLOAT_EQ(card.origin.x - area.origin.x, at.x);
  EXPECT_FLOAT_EQ(card.origin.y - area.origin.y, at.y);
  EXPECT_FLOAT_EQ(card.size.width, 240);

  // The object gone: no card. Two sends: one list, 300 wide, in the middle.
  f.app.update(f.v().board,
               [&](scene::Board& bd, scene::Board::Cx& cx) { bd.delete_object(object, cx); });
  // The transfer is still set here; the card goes because its object is no longer in the document.
  // Of the two sends, just s2 carries an error, and that is what gives it a dismiss button.
  sends = {{"a.pdf", "", "s1", 1, 2, std::nullopt}, {"b.png", "", "s2", 0, 10, "文件太大"}};
  f.d().draw();
  EXPECT_FALSE(f.shows("transfer-card"));
  const auto list = *f.d().bounds(gui::ElementId("transfer-list"));
  EXPECT_FLOAT_EQ(list.size.width, 300);
  EXPECT_NEAR(list.origin.x - area.origin.x, (f.board().model.viewport.x - 300) / 2, 0.5);
  EXPECT_TRUE(f.shows("dismiss-send-s2"));
  EXPECT_FALSE(f.shows("dismiss-send-s1"));
}

TEST(LiveVideo, APictureGoesToTheSharedBoardAndItsDragBadgeNamesIt) {
  ClassroomFixture f;
  f.push(teacher());
  std::vector<std::pair<std::string, std::optional<gui::Point>>> placed;
  SharedBoardLink link;
  link.place_live_video = [&](const LiveDrag& p, std::optional<gui::Point> at, gui::App&) {
    placed.emplace_back(p.user_id, at);
  };
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
    // The hover key is set by hand, with no pointer involved, so that the clearing can be seen
    // both without a link and with one.
    v.hovered_key = "video-1";
    v.place_live_video({"room-1", "u-2"}, std::nullopt, cx);
  });
  ASSERT_EQ(placed.size(), 0u);  // no shared board yet: nothing
  EXPECT_FALSE(f.v().hovered_key);
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
    v.attach_cloud(v.board, std::move(link), cx);
    v.hovered_key = "video-1";
    // The drop point must reach the link unchanged; the call above passes nullopt, which stands
    // for no chosen place.
    v.place_live_video({"room-1", "u-2"}, gui::Point{30, 40}, cx);
  });
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, "u-2");
  EXPECT_EQ(placed[0].second, (gui::Point{30, 40}));
  EXPECT_FALSE(f.v().hovered_key);  // the hover is cleared: the window's bar waits for the pointer

  // The badge under the dragged picture.
  gui::WindowOptions o;
  o.size = {300, 100};
  auto badge = f.app.open_window<LiveDragBadge>(o, [](gui::Window&, gui::App& a) {
    return a.new_entity<LiveDragBadge>(
        [](gui::Context<LiveDragBadge>&) { return LiveDragBadge{}; });
  });
  gui::TestDriver driver(f.app, badge);
  driver.draw();
  EXPECT_NE(driver.dump().find("＋ 通话画面"), std::string::npos);
}

}  // namespace
}  // namespace classroom::testing
