// The material windows over the classroom board: the handles' geometry, the gesture code, the
// control texts and seek targets as plain rules; then windows in a real offscreen classroom,
// their sizes and strips, the lock held at every way in, moving, resizing, minimising to the
// strip and restoring, the PDF page stepper.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classroom_fixture.hpp"
#include "desktop/classroom/material_window.hpp"
#include "desktop/classroom/materials.hpp"
#include "support/board_probe.hpp"

namespace classroom::testing {
namespace {

// Works the eight boxes out for a 300 × 200 window. A corner box spans -6 to 4, so it reaches 6 px
// out and 4 px in. An edge box is 9 px thick, 6 out and 3 in, and fills the gap between two
// corners: 300 - 2 × 4 = 292 wide, 200 - 2 × 4 = 192 high.
TEST(WindowHandles, EightBoxesClockwiseReachingSixPixelsOut) {
  const auto boxes = resize_handle_boxes(300, 200);
  struct Expected {
    int dx, dy;
    gui::Bounds box;
    gui::Cursor cursor;
  };
  // The order matters as much as the geometry, because the boxes are compared by index: top left
  // first, then clockwise, which puts the bottom-right corner at index 4.
  const std::array<Expected, 8> expected = {{
      {-1, -1, {{-6, -6}, {10, 10}}, gui::Cursor::ResizeDiagonal},
      {0, -1, {{4, -6}, {292, 9}}, gui::Cursor::ResizeUpDown},
      {1, -1, {{296, -6}, {10, 10}}, gui::Cursor::ResizeAntiDiagonal},
      {1, 0, {{297, 4}, {9, 192}}, gui::Cursor::ResizeLeftRight},
      {1, 1, {{296, 196}, {10, 10}}, gui::Cursor::ResizeDiagonal},
      {0, 1, {{4, 197}, {292, 9}}, gui::Cursor::ResizeUpDown},
      {-1, 1, {{-6, 196}, {10, 10}}, gui::Cursor::ResizeAntiDiagonal},
      {-1, 0, {{-6, 4}, {9, 192}}, gui::Cursor::ResizeLeftRight},
  }};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(boxes[i].dx, expected[i].dx) << i;
    EXPECT_EQ(boxes[i].dy, expected[i].dy) << i;
    EXPECT_EQ(boxes[i].box, expected[i].box) << i;
    EXPECT_EQ(boxes[i].cursor, expected[i].cursor) << i;
  }
}

// The lowest byte is 1, the next holds dx and the third dy, each as a signed byte, so -1 reads as
// 0xFF.
TEST(WindowHandles, TheGestureCodeCarriesTheDirectionInItsBytes) {
  const std::uint32_t code = gesture_code(-1, -1);
  EXPECT_EQ(code & 0xFF, 1u);
  EXPECT_EQ((code >> 8) & 0xFF, 0xFFu);
  EXPECT_EQ((code >> 16) & 0xFF, 0xFFu);
  // Tells the two direction bytes apart, which equal values of dx and dy cannot: dx = 1 adds 1 <<
  // 8 = 256, and dy = 0 adds nothing.
  EXPECT_EQ(gesture_code(1, 0), 1u + 256);
  // Takes all nine directions to a code and back, so the sign must survive the unpacking. The pair
  // (0, 0) decodes to a grip that is not active.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const scene::Grip g = grip_of(gesture_code(dx, dy));
      EXPECT_EQ(g.horizontal, dx);
      EXPECT_EQ(g.vertical, dy);
      EXPECT_EQ(g.active, dx != 0 || dy != 0);
    }
}

// Seconds are cut, not rounded (59.99 shows 00:59), and minutes run past 59 instead of turning
// into hours (3725.9 s is 62:05). Negative and NaN values show as 00:00. A huge duration stops at
// the largest unsigned 64-bit number: 18446744073709551615 s is 307445734561825860 minutes and 15
// seconds.
TEST(VideoControls, TimeTextAndSeekTargets) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Time {
    double position, duration;
    const char* text;
  };
  for (const Time& t : std::vector<Time>{{65, 750, "01:05 / 12:30"},
                                         {3725.9, 3725.9, "62:05 / 62:05"},
                                         {-5, nan, "00:00 / 00:00"},
                                         {0, 1e30, "00:00 / 307445734561825860:15"},
                                         {59.99, 60, "00:59 / 01:00"}})
    EXPECT_EQ(play_time(t.position, t.duration), t.text) << t.position;
  // Seeking moves by 5 seconds and stops at the ends: 3.2 - 5 becomes 0, and 97 + 5 becomes 100
  // when the duration is known. With a NaN duration there is no end to stop at, so 102 comes
  // through.
  EXPECT_EQ(seek_back(3.2), 0);
  EXPECT_EQ(seek_back(12), 7);
  EXPECT_EQ(seek_forward(97, 100), 100);
  EXPECT_EQ(seek_forward(10, 100), 15);
  EXPECT_EQ(seek_forward(97, nan), 102);  // the board clamps it
}

// A material laid on the fixture's board; its id.
scene::Id lay(ClassroomFixture& f, scene::Content content, scene::Rect frame,
              const char* title = "材料") {
  scene::Id id;
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // Goes straight to the document so that the test picks the exact frame. The board is not told
    // by this call, hence objects_changed right after it.
    id = b.model.doc.insert_object(std::move(content), title, frame, std::nullopt);
    b.objects_changed(cx);
  });
  // The windows are read from the last drawn frame, so the new object has to be drawn before a
  // test asks for its bounds.
  f.d().draw();
  return id;
}

// Three equal pages, opened at the first. Each call makes a fresh id, so two calls give two
// different files' contents.
scene::PdfContent three_pages() {
  return {std::make_shared<const std::vector<scene::Vec2>>(3, scene::Vec2{595, 842}),
          scene::Id::new_v4(), 0};
}

// Returns a copy, which later moves do not change. The id must still be in the document, since the
// lookup's result is dereferenced directly.
scene::Rect frame_of(ClassroomFixture& f, const scene::Id& id) {
  return f.board().model.doc.get(id)->frame;
}

TEST(MaterialWindows, SizesStripsAndTheSelectedBorder) {
  ClassroomFixture f;
  const scene::Id picture =
      lay(f, scene::ImageContent{}, scene::make_rect(100, 100, 80, 60), "图片");
  const scene::Id pdf = lay(f, three_pages(), scene::make_rect(400, 200, 300, 200), "讲义.pdf");
  // Looks the bounds up anew on each call, by the window's index; the picture was laid first and
  // is 0, the PDF is 1.
  const auto window = [&](std::uint64_t index) {
    return f.d().bounds(gui::ElementId("material-frame", index));
  };
  ASSERT_TRUE(window(0) && window(1));
  // An 80 px picture gets a 120 px window, 28 px taller; the PDF's strip adds 32.
  EXPECT_EQ(window(0)->size, (gui::Size{120, 88}));
  // 200 for the page, 28 for the title and 32 for the strip make 260.
  EXPECT_EQ(window(1)->size, (gui::Size{300, 260}));
  EXPECT_FALSE(f.shows("material-controls[0]"));
  EXPECT_TRUE(f.shows("material-controls[1]"));
  EXPECT_EQ(f.text_of("pdf-label[1]"), "1 / 3");
  // Kinds' icons and titles: drawn as text.
  EXPECT_NE(f.d().dump().find("讲义.pdf"), std::string::npos);
  EXPECT_EQ(kind_icon(f.board(), *f.board().model.doc.get(picture)), std::string("image"));
  EXPECT_EQ(kind_icon(f.board(), *f.board().model.doc.get(pdf)), std::string("file"));

  // The page stepper turns the page; on a board that may not page, spacers replace it.
  ASSERT_TRUE(f.d().click(gui::ElementId("pdf-next", 1)));
  f.d().draw();
  EXPECT_EQ(f.text_of("pdf-label[1]"), "2 / 3");
  // Taking the paging right away removes the two buttons but must not turn the page back: the
  // label stays at 2 / 3.
  f.app.update(f.v().board,
               [](scene::Board& b, scene::Board::Cx& cx) { b.set_pdf_paging(false, cx); });
  f.d().draw();
  EXPECT_FALSE(f.shows("pdf-next[1]"));
  EXPECT_FALSE(f.shows("pdf-prev[1]"));
  EXPECT_EQ(f.text_of("pdf-label[1]"), "2 / 3");

  // The picked object's border.
  const gui::Point inside{window(0)->origin.x + 60, window(0)->origin.y + 60};
  // Samples a point 1 px inside the left edge before the object is picked. The last check of the
  // test uses it to show that the border colour comes from picking and was not there already.
  const gui::Color before = f.d().pixel({window(0)->origin.x + 1, inside.y});
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // Writing the field directly triggers no redraw, so the notify below is needed for the border
    // to appear.
    b.model.picked = picture;
    cx.notify();
  });
  f.d().draw();
  EXPECT_EQ(f.d().pixel({window(0)->origin.x + 1, inside.y}), gui::rgb(0x87B8DD));
  EXPECT_NE(before, gui::rgb(0x87B8DD));
}

TEST(MaterialWindows, TitleMovesHandlesResizeMinimiseAndTheStripRestores) {
  ClassroomFixture f;
  // Laid first, so it is window 0 and lies under the long-titled picture, which is window 1 and
  // topmost.
  const scene::Id below =
      lay(f, scene::ImageContent{}, scene::make_rect(800, 520, 200, 150), "下面");
  const scene::Id id = lay(f, scene::ImageContent{}, scene::make_rect(200, 150, 300, 200),
                           "一张很长很长很长很长很长很长很长的图片名字");
  auto title = f.d().bounds(gui::ElementId("material-title", 1));
  ASSERT_TRUE(title);
  const scene::Rect start = frame_of(f, id);
  const gui::Point from{title->origin.x + 40, title->origin.y + 10};
  // The frame moves by exactly the dragged 50 and 30, and its size must stay the same.
  f.d().drag(from, {from.x + 50, from.y + 30});
  f.d().draw();
  EXPECT_EQ(frame_of(f, id).position.x, start.position.x + 50);
  EXPECT_EQ(frame_of(f, id).position.y, start.position.y + 30);
  EXPECT_EQ(frame_of(f, id).size, start.size);

  // The bottom-right handle: the one whose box sits on that corner.
  const auto window = f.d().bounds(gui::ElementId("material-frame", 1));
  ASSERT_TRUE(window);
  // One pixel outside the corner, which still falls in the handle's box because the box reaches 6
  // px out.
  const gui::Point corner{window->right() + 1, window->bottom() + 1};
  f.d().drag(corner, {corner.x + 60, corner.y + 40});
  f.d().draw();
  EXPECT_GT(frame_of(f, id).size.x, start.size.x);
  // Resizing by the bottom-right corner keeps the top-left one in place, so the position is still
  // the one the title drag left.
  EXPECT_EQ(frame_of(f, id).position, (scene::Vec2{start.position.x + 50, start.position.y + 30}));

  ASSERT_TRUE(f.d().click(gui::ElementId("material-minimize", 1)));
  f.d().draw();
  EXPECT_EQ(f.board().minimized, std::vector<scene::Id>{id});
  EXPECT_FALSE(f.shows("material-frame[1]"));
  ASSERT_TRUE(f.shows("minimized[0]"));
  const auto chip = f.d().bounds(gui::ElementId("minimized", 0));
  // The title is long on purpose: the chip must stop at 180 px and not grow with the text.
  EXPECT_LE(chip->size.width, 180);
  EXPECT_EQ(chip->size.height, 30);

  // Restoring the topmost window changes no order and adds nothing to undo: one undo takes
  // back the resize, not an order change.
  const std::size_t undo_depth = f.board().model.doc.undo_list.size();
  // The depth is taken after minimising and before this click, so the later comparison covers the
  // restore alone.
  ASSERT_TRUE(f.d().click(gui::ElementId("minimized", 0)));
  f.d().draw();
  EXPECT_TRUE(f.board().minimized.empty());
  EXPECT_FALSE(f.shows("minimized-bars"));
  EXPECT_TRUE(f.shows("material-frame[1]"));
  EXPECT_EQ(f.board().model.doc.undo_list.size(), undo_depth);

  // A deleted object has no chip; the remove button deletes.
  ASSERT_TRUE(f.d().click(gui::ElementId("material-minimize", 0)));
  f.d().draw();
  ASSERT_TRUE(f.shows("minimized[0]"));
  // Deletes the object while it is minimised, the one state in which it has a chip but no window.
  f.app.update(f.v().board,
               [&](scene::Board& b, scene::Board::Cx& cx) { b.delete_object(below, cx); });
  f.d().draw();
  EXPECT_FALSE(f.shows("minimized[0]"));
  // With the lower picture gone, the remaining window has moved from index 1 to index 0, so this
  // closes the long-titled one.
  ASSERT_TRUE(f.d().click(gui::ElementId("material-close", 0)));
  f.d().draw();
  EXPECT_FALSE(f.board().model.doc.get(id));
}

// Tries each way to change a material under six combinations of rights: the buttons, both drags,
// the chip in the strip and the view's own methods. An object is locked exactly when it is shared
// and shared objects may not be edited; the operation right changes nothing, which is why each
// pair appears with it on and off.
TEST(MaterialWindows, ALockHoldsAtEveryWayIn) {
  struct Case {
    bool shared, may_edit, operation;
    bool locked;
  };
  const std::vector<Case> cases = {
      {false, false, true, false}, {false, false, false, false}, {true, true, true, false},
      {true, true, false, false},  {true, false, true, true},    {true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shared " << c.shared << " may edit " << c.may_edit
                                      << " operation " << c.operation);
    ClassroomFixture f;
    f.push(student(c.operation, true));
    const scene::Id id = lay(f, scene::ImageContent{}, scene::make_rect(300, 200, 300, 200));
    f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
      // The lock state is written through the probe, so the case does not depend on a real shared
      // board.
      if (c.shared) scene::BoardProbe::locks(b).shared_ids.insert(id);
      scene::BoardProbe::locks(b).may_edit_shared = c.may_edit;
      b.objects_changed(cx);
    });
    f.d().draw();
    EXPECT_EQ(f.shows("material-minimize[0]"), !c.locked);
    EXPECT_EQ(f.shows("material-close[0]"), !c.locked);
    EXPECT_EQ(f.shows("material-handle[4]"), !c.locked);
    // The drags are made in the locked cases too, although the handles are not shown: hiding a
    // control must not be the only thing that keeps the frame still.
    const scene::Rect start = frame_of(f, id);
    const auto window = f.d().bounds(gui::ElementId("material-frame", 0));
    ASSERT_TRUE(window);
    const gui::Point title{window->origin.x + 40, window->origin.y + 10};
    f.d().drag(title, {title.x + 50, title.y + 30});
    // In a locked case the title drag has moved nothing, so the corner from the bounds read above
    // is still the window's corner.
    const gui::Point corner{window->right() + 1, window->bottom() + 1};
    f.d().drag(corner, {corner.x + 60, corner.y + 40});
    f.d().draw();
    // One comparison after both drags: a locked frame has to be unchanged by either, an unlocked
    // one has to differ.
    EXPECT_EQ(frame_of(f, id) == start, c.locked);
    // Its chip in the strip (minimised from elsewhere, as the class's layout may).
    f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
      // This call minimises a locked object as well, so the chip exists in every case and the
      // click on it can be tested.
      b.media().set_minimized(b, {id}, cx);
    });
    f.d().draw();
    ASSERT_TRUE(f.shows("minimized[0]"));
    (void)f.d().click(gui::ElementId("minimized", 0));
    f.d().draw();
    // Clicking the chip restores an unlocked object; a locked one stays in the strip.
    EXPECT_EQ(f.board().minimized.empty(), !c.locked);
    f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
      // Empties the strip again, so that the calls below start from the same state in locked and
      // unlocked cases.
      b.media().set_minimized(b, {}, cx);
    });
    // The handlers themselves, as a focused button's keys or another path would reach them.
    f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
      v.minimize_material(id, cx);
      v.remove_material(id, cx);
    });
    f.d().draw();
    // Minimising keeps the object in the document, so its absence here comes from the removal,
    // which the lock must stop.
    EXPECT_EQ(f.board().model.doc.get(id) != nullptr, c.locked);
  }
}

// Each case sets a player state and names the controls that must and must not be drawn. Without a
// player, or with one that is neither ready nor failed, there is no strip at all. An error alone
// brings the strip with just the message. A ready player gets all the controls, and the lock then
// takes away the three buttons but leaves the time and the volume.
TEST(MaterialWindows, AVideosControlsFollowItsPlayerAndTheControlLock) {
  struct Case {
    const char* what;
    std::optional<scene::video::VideoStatus> player;
    bool control_lock;
    std::vector<std::string> shown, hidden;
  };
  scene::video::VideoStatus ready;
  ready.ready = true;
  ready.position = 65;
  ready.duration = 750;
  ready.volume = 0.4;
  scene::video::VideoStatus failed;
  failed.error = "找不到视频文件，请重新插入";
  const std::vector<std::string> buttons = {"video-play[0]", "video-back[0]", "video-forward[0]"};
  const std::vector<Case> cases = {
      {"no player", std::nullopt, false, {}, {"material-controls[0]"}},
      {"not ready", scene::video::VideoStatus{}, false, {}, {"material-controls[0]"}},
      {"an error alone",
       failed,
       false,
       {"material-controls[0]", "video-error[0]"},
       {"video-play[0]", "video-time[0]", "video-volume[0]"}},
      {"ready",
       ready,
       false,
       {"video-play[0]", "video-back[0]", "video-time[0]", "video-forward[0]", "video-volume[0]"},
       {}},
      {"locked controls", ready, true, {"video-time[0]", "video-volume[0]"}, buttons},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClassroomFixture f;
    const scene::Id id =
        lay(f, scene::VideoContent{}, scene::make_rect(300, 200, 320, 180), "视频");
    f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
      // Indexing creates the player's entry, so the case without a player must skip this line to
      // leave the board with none.
      if (c.player) scene::BoardProbe::media(b).videos[id].state = *c.player;
      // Sharing the object is enough here to lock its buttons; no other right is set.
      if (c.control_lock) scene::BoardProbe::locks(b).shared_ids.insert(id);
      b.objects_changed(cx);
    });
    f.d().draw();
    for (const std::string& shown : c.shown) EXPECT_TRUE(f.shows(shown)) << shown;
    for (const std::string& hidden : c.hidden) EXPECT_FALSE(f.shows(hidden)) << hidden;
    const auto window = f.d().bounds(gui::ElementId("material-frame", 0));
    ASSERT_TRUE(window);
    // The title takes 28 px and the strip 32 more, so a 180 px video gives 208 without controls
    // and 240 with them. The error strip counts as well.
    EXPECT_EQ(window->size.height, 180 + (f.shows("material-controls[0]") ? 60 : 28));
    if (c.player && c.player->ready) {
      EXPECT_EQ(f.text_of("video-time[0]"), "01:05 / 12:30");
    }
  }
}

// Fixes the board to a frame, then tries to move the view in every way below and expects zoom and
// pan to stay as they were, before the frame is released again.
TEST(BoardFrame, AFixedFrameLeavesOnlyThePageLabelHoldsTheViewAndPlacesTheStrip) {
  ClassroomFixture f;
  const scene::Id picture =
      lay(f, scene::ImageContent{}, scene::make_rect(300, 300, 200, 150), "图片");
  const scene::Viewport frame{100, 100, 800, 600};
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.set_fixed_frame(frame, cx);
    b.media().set_minimized(b, {picture}, cx);
  });
  f.d().draw();
  for (const char* gone :
       {"board-prev", "board-next", "zoom-in", "zoom-out", "zoom-label", "pan", "fit-board"})
    EXPECT_FALSE(f.shows(gone)) << gone;
  for (const char* kept : {"page-label", "status-line", "select", "pen"})
    EXPECT_TRUE(f.shows(kept)) << kept;

  // The frame fills the board, centred, and nothing moves the view off it.
  const scene::SceneModel& m = f.board().model;
  // Copies, because the model is held by reference and would show the changed values after the
  // attempts below.
  const float z = m.zoom;
  const scene::Vec2 pan = m.pan;
  // The frame's centre, (500, 400) in board coordinates, must land on the centre of the viewport
  // once zoom and pan are applied.
  EXPECT_NEAR((frame.x + frame.width / 2) * z + pan.x, m.viewport.x / 2, 0.01);
  EXPECT_NEAR((frame.y + frame.height / 2) * z + pan.y, m.viewport.y / 2, 0.01);
  // Paging, the key, fitting, zooming with Ctrl and the wheel, and panning with the wheel are sent
  // straight to the board. The block after it goes through the view's methods, since their buttons
  // are hidden.
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.page_step(1, cx);
    b.on_key_down({"pagedown", {}}, cx);
    b.fit_content(cx);
    gui::Modifiers ctrl;
    ctrl.control = true;
    b.on_wheel({{650, 450}, {0, -200}, false, ctrl}, cx);
    b.on_wheel({{650, 450}, {0, 200}, false, {}}, cx);
  });
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    v.step_page(1, cx);
    v.zoom_by(1.15f, cx);
    v.fit_board(cx);
  });
  f.d().draw();
  // Compared exactly, not within a tolerance: the view may not be moved at all, not even by a
  // rounding step.
  EXPECT_EQ(f.board().model.zoom, z);
  EXPECT_EQ(f.board().model.pan, pan);

  // The strip sits 8 px inside the frame's lower left, or the board's when the frame reaches
  // below the board.
  const auto strip = f.d().bounds(gui::ElementId("minimized-bars"));
  const auto area = f.d().bounds(gui::ElementId("object-drop-target"));
  ASSERT_TRUE(strip && area);
  // The first term is the frame's left edge in the board area. It is negative when the frame
  // starts left of the board, and the strip then keeps its 8 px from the board's edge instead.
  EXPECT_NEAR(strip->origin.x - area->origin.x, std::max(frame.x * z + pan.x, 0.0f) + 8,
              0.5);  // laid out on whole pixels
  const float frame_bottom = (frame.y + frame.height) * z + pan.y;
  EXPECT_NEAR(area->bottom() - strip->bottom(), std::max(m.viewport.y - frame_bottom, 0.0f) + 8,
              0.5);

  // Let go: the free board's controls come back and work again.
  f.app.update(f.v().board,
               [](scene::Board& b, scene::Board::Cx& cx) { b.set_fixed_frame(std::nullopt, cx); });
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("zoom-in")));
  f.d().draw();
  // Releasing the frame keeps the zoom it had set, so one click gives exactly that zoom times
  // 1.15.
  EXPECT_EQ(f.board().model.zoom, z * 1.15f);
  EXPECT_TRUE(f.shows("board-prev") && f.shows("pan") && f.shows("fit-board"));
}

// Follows the button that gives up a reading position of one's own: when it appears, what it
// returns to, and when it is withheld.
TEST(BoardFrame, FollowingAgainUndoesAReadingViewMovedApart) {
  ClassroomFixture f;
  const scene::Id pdf = lay(f, three_pages(), scene::make_rect(300, 200, 300, 200), "讲义.pdf");
  const scene::Id other =
      lay(f, scene::ImageContent{}, scene::make_rect(700, 200, 100, 100), "图片");
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.picked = pdf;
    cx.notify();
  });
  f.d().draw();
  EXPECT_FALSE(f.shows("pdf-follow"));  // no reading view yet
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // Scrolling gives the PDF a reading view of its own, which is what makes the button appear.
    b.reading().scroll_pdf(b, pdf, 0, 120, std::nullopt, cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.shows("pdf-follow"));
  EXPECT_EQ(f.text_of("pdf-follow"), "恢复跟随");
  // Only for one selected object.
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.selection = {pdf, other};
    cx.notify();
  });
  f.d().draw();
  EXPECT_FALSE(f.shows("pdf-follow"));
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // The PDF is still the picked object, so clearing the selection of two is enough to bring the
    // button back.
    b.model.selection.clear();
    cx.notify();
  });
  f.d().draw();

  // On a solo board the PDF goes back to its own page.
  ASSERT_TRUE(f.d().click(gui::ElementId("pdf-follow")));
  f.d().draw();
  // Going back removes the stored view altogether instead of setting it to the first page.
  EXPECT_FALSE(f.board().model.doc.pdf_views.contains(pdf));
  EXPECT_FALSE(f.shows("pdf-follow"));
  EXPECT_EQ(f.text_of("status-line"), "已回到课堂");

  // A position the board was handed is the one it goes back to, not its own page.
  const auto followed = scene::PdfView::create(three_pages().page_sizes, 2, frame_of(f, pdf));
  ASSERT_TRUE(followed);
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // A handed position does not count as reading apart; turning one page back from it does, and
    // following then returns to page 2.
    b.reading().set_reading_view(b, pdf, *followed, cx);
    EXPECT_FALSE(b.reading().reads_apart(b, pdf));
    b.reading().turn_pdf_page(b, pdf, -1, cx);
    EXPECT_TRUE(b.reading().reads_apart(b, pdf));
    b.reading().follow_reading(b, cx);
  });
  EXPECT_EQ(f.board().pdf_page_info(pdf)->first, 2u);
  EXPECT_TRUE(f.board().model.doc.pdf_views.at(pdf).same_position(*followed));

  // With the class's shared board the button is not offered.
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.reading().scroll_pdf(b, pdf, 0, 120, std::nullopt, cx);
  });
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) {
    v.attach_cloud(f.media, SharedBoardLink{}, cx);
  });
  f.d().draw();
  // The view is still apart from the followed one, so the button is missing because of the
  // attached class and not for lack of anything to undo.
  EXPECT_TRUE(f.board().reading().reads_apart(f.board(), pdf));
  EXPECT_FALSE(f.shows("pdf-follow"));
}

// Drives the courseware window in two stages: first alone, where turning pages depends on a grant,
// then attached to a class, whose callbacks supply the status lines and take the reload.
TEST(MaterialWindows, ACoursewarePagesStepperStatusAndReload) {
  ClassroomFixture f;
  // The page's host as the board keeps it once the page connected with its twelve pages (this
  // program hosts no browser engine, so the host has no page window).
  scene::Id id;
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    id = b.model.doc.insert_object(
        scene::WebContent{"index.html", scene::CoursewarePackage{"/nowhere", false},
                          scene::Id::new_v4()},
        "课件", scene::make_rect(300, 200, 400, 300), std::nullopt);
    scene::WebPageHost host;
    host.entry = scene::CoursewarePackage{"/nowhere", false};
    host.turn_pages = 12;
    // The host has to be in place before objects_changed and the draw, since the label's count of
    // 12 comes from it.
    scene::BoardProbe::media(b).page_hosts.insert_or_assign(id, std::move(host));
    b.objects_changed(cx);
  });
  f.d().draw();
  // Without the class: the stepper, not to be turned without a grant, and the volume only.
  EXPECT_EQ(f.text_of("deck-label[0]"), "1 / 12");
  EXPECT_FALSE(f.shows("deck-next[0]"));
  EXPECT_TRUE(f.shows("courseware-volume[0]"));
  for (const char* gone :
       {"courseware-reload[0]", "courseware-status[0]", "web-interact[0]", "web-reload[0]"})
    EXPECT_FALSE(f.shows(gone)) << gone;
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    // The grant is given per object, and it is what makes the previous and next buttons appear.
    // The page set below is counted from 1, as the label shows it.
    b.media().set_interaction_grants({{id, true}}, cx);
    b.media().set_courseware_page(id, 5, cx);
  });
  f.d().draw();
  EXPECT_EQ(f.text_of("deck-label[0]"), "5 / 12");
  EXPECT_TRUE(f.shows("deck-prev[0]") && f.shows("deck-next[0]"));
  EXPECT_TRUE(f.d().click(gui::ElementId("deck-next", 0)));

  // With the class: who operates it and its status, around the reload button.
  struct Class {
    // Three states matter: no value hides the reload button, two texts show status and notice
    // around it, and two empty texts leave the button alone.
    std::optional<std::pair<std::string, std::string>> lines;
    std::vector<scene::Id> reloads;
  };
  // The callbacks hold this by shared pointer, so it lives as long as they do and they see each
  // change the test makes after attaching.
  auto shared = std::make_shared<Class>();
  SharedBoardLink link;
  link.courseware_status = [shared](const scene::Id&, const gui::App&) { return shared->lines; };
  link.reload_courseware = [shared](const scene::Id& object, gui::App&) {
    shared->reloads.push_back(object);
  };
  f.with([&](ClassroomView& v, ClassroomView::Cx& cx) { v.attach_cloud(f.media, link, cx); });
  f.d().draw();
  EXPECT_FALSE(f.shows("courseware-reload[0]"));  // no record of it in the class
  shared->lines = std::pair<std::string, std::string>{"跟随老师", "课件：脚本出错"};
  // The view cannot notice a change in the test's own object, so it must be told to draw again.
  f.with([](ClassroomView&, ClassroomView::Cx& cx) { cx.notify(); });
  f.d().draw();
  EXPECT_EQ(f.text_of("courseware-status[0]"), "跟随老师");
  EXPECT_EQ(f.text_of("courseware-notice[0]"), "课件：脚本出错");
  ASSERT_TRUE(f.d().click(gui::ElementId("courseware-reload", 0)));
  // The callback gets the object's id exactly once, during the click itself; no draw is needed in
  // between.
  EXPECT_EQ(shared->reloads, std::vector<scene::Id>{id});
  shared->lines = std::pair<std::string, std::string>{"", ""};
  f.with([](ClassroomView&, ClassroomView::Cx& cx) { cx.notify(); });
  f.d().draw();
  EXPECT_TRUE(f.shows("courseware-reload[0]"));
  EXPECT_FALSE(f.shows("courseware-status[0]") || f.shows("courseware-notice[0]"));
}

}  // namespace
}  // namespace classroom::testing
