// Steps 0-9: participant pictures float over the board without changing its height, closing one
// gives its preview back, the pen draws 16 wide and the other tools draw, a picture opens large
// and resizes from its corner, the microphone menu stays open; then media figures and a star.
#include <cmath>

#include "desktop/classroom_check/probes.hpp"
#include "desktop/classroom_check/step_kit.hpp"

namespace classroom_check::kit {

namespace {

using call_session::MediaSession;

// Opens a floating picture for the remote user at index `source` and appends its id to s.tiles, so
// the order of opening is the order of the ids: steps 4 and 8 rely on tiles[0] being the first
// user and tiles[1] the second. Too few remote users fails the check before the list is indexed.
void open_call_window(WindowCheckState& s, std::size_t source, Env& e) {
  const auto users = e.app.read(e.media).remote_users();
  if (users.size() <= source) fail(std::string(check_support::kNoneUnwrapped));
  const scene::CallSource call{users[source].first, users[source].second};
  s.tiles.push_back(e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    return b.open_window(call, std::nullopt, cx);
  }));
}

// Compares with the height recorded in step 0, exactly and without a tolerance, since floating
// pictures must not move the board at all. An empty sentence selects the equality form of the
// check in place of a fixed message.
void require_height(const WindowCheckState& s, const Env& e, std::string_view sentence) {
  if (sentence.empty())
    require_equal(e.board_height(), s.board_height);
  else
    require(e.board_height() == s.board_height, sentence);
}

// Drives the board's model directly, without real mouse input, so the stroke is complete when this
// returns. Colour and width are whatever the model holds at that moment; set them beforehand.
void pen_stroke(Env& e, scene::Vec2 from, scene::Vec2 to) {
  e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(from.x, from.y);
    b.model.pointer_move(to.x, to.y);
    b.finish_gesture(cx);
  });
}

// No pointer goes down here: the tool is chosen and the gesture ended without a stroke, a path
// that must work too.
void tool_and_finish(Env& e, scene::Tool tool) {
  e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(tool);
    b.finish_gesture(cx);
  });
}

void fixture_status(Env& e) {
  // The call id is copied from the view, so the session and the view name the same call. It is
  // read before on_media starts its update of the session.
  const std::optional<std::string> call_id = e.v().media_room;
  e.on_media([&](MediaSession& m) {
    m.user_id = "teacher";
    m.call_id = call_id;
    m.status = {{"phase", 2},
                {"remotePresent", true},
                {"remoteUser", "student"},
                {"mic", false},
                {"camera", false}};
  });
}

// Step 8's resize: checks that the remaining picture is large, then drags its bottom right corner
// until it is 320 wide.
void corner_resize(const WindowCheckState& s, Env& e) {
  const scene::Rect rect = picture_rect(e.b());
  const scene::Vec2 viewport = e.b().model.viewport;
  // Fails only when both sides are small. In a 1000 × 600 viewport the limits are 600 and 420, so
  // a 700 × 300 picture passes on its width alone.
  if (rect.size.x < 0.6f * viewport.x && rect.size.y < 0.7f * viewport.y)
    fail("a picture on the board opens large: " + frame_text(rect));
  if (s.tiles.empty()) fail(std::string(check_support::kNoneUnwrapped));
  const scene::Id first = s.tiles.front();
  e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.begin_window_drag(first, rect.right(), rect.bottom(),
                              scene::gesture::WindowDrag::Grip{true, 1, 1});
    // Moves the corner left by the surplus width. A picture 800 wide with its right edge at 900
    // has its left edge at 100; the pointer goes to 900 - 480 = 420, which leaves 320.
    b.model.pointer_move(rect.right() - (rect.size.x - 320), rect.bottom());
    b.finish_gesture(cx);
  });
  require(corner_width_holds(picture_rect(e.b()).size.x),
          "assertion failed: (b.model.window_rect(b.model.doc.windows[0].frame).size.x - "
          "320.0).abs() < 1.0");
}

}  // namespace

void tiles_step(WindowCheckState& s, int step, Env& e) {
  switch (step) {
    case 0:
      // The call's state first, as a native status would bring it, then drawn.
      fixture_status(e);
      // Drawn before the height is taken, so the baseline already includes the layout that the
      // call's state brings. Each later height check compares with this value.
      e.draw();
      s.board_height = e.board_height();
      open_call_window(s, 0, e);
      return;
    case 1:
      require_height(s, e, "one remaining participant needs a preview");
      open_call_window(s, 1, e);
      return;
    case 2:
      require_height(s, e, "floating pictures never change the board height");
      e.on_view([](View& v, View::Cx&) { v.show_placed_videos = true; });
      return;
    case 3:
      require_height(s, e, "manual expansion keeps the board height");
      e.on_view([](View& v, View::Cx&) { v.show_placed_videos = false; });
      return;
    case 4: {
      require_height(s, e, "");
      if (s.tiles.size() < 2) fail(std::string(check_support::kNoneUnwrapped));
      const scene::Id second = s.tiles[1];
      // The closed id stays in s.tiles; step 8 uses only the front one, whose picture is still
      // open.
      e.on_board([&](scene::Board& b, scene::Board::Cx& cx) { b.close_window(second, cx); });
      return;
    }
    case 5:
      require_height(s, e, "removing a live object must restore its preview");
      // The width must be set before the stroke, as step 6 looks for 16 in the finished ink
      // object.
      e.on_board([](scene::Board& b, scene::Board::Cx&) { b.model.pen_width = 16; });
      pen_stroke(e, {80, 280}, {280, 300});
      return;
    case 6: {
      const scene::SceneObject& last = last_object(e.b());
      const scene::InkContent* ink = last.as<scene::InkContent>();
      require(ink && ink->width == 16,
              "assertion failed: matches!(& b.model.doc.objects.last().unwrap().content, "
              "Content::Ink(ink) if ink.width == 16.0)");
      tool_and_finish(e, scene::Tool::Eraser);
      return;
    }
    case 7:
      tool_and_finish(e, scene::Tool::Select);
      return;
    case 8:
      corner_resize(s, e);
      // The device list goes in before the menu is opened on it. Step 9, after a wait and further
      // drawing, then checks that the menu is still open.
      e.on_media([](MediaSession& m) {
        m.status["micDevices"] =
            base::json::Json::array({{{"id", "internal"}, {"name", "内置麦克风"}},
                                     {{"id", "usb"}, {"name", "USB 麦克风"}}});
        m.status["micSelectedId"] = "usb";
      });
      e.on_view(
          [](View& v, View::Cx&) { v.popover = classroom::ClassroomPopover::MicrophoneDevices; });
      return;
    case 9:
      require(e.v().popover == classroom::ClassroomPopover::MicrophoneDevices,
              "assertion failed: class.read(cx).menu == Some(Menu::Microphone)");
      e.on_view([](View& v, View::Cx&) { v.popover = classroom::ClassroomPopover::None; });
      e.on_media([](MediaSession& m) {
        m.status["mic"] = true;
        m.status["micVolume"] = 40;
        m.status["remoteVolume"] = 60;
        m.status["rtt"] = 420;
        m.status["downLoss"] = 18;
      });
      e.on_view([](View& v, View::Cx& cx) {
        v.show_placed_videos = true;
        // Zero rewards are applied and drawn first, then one reward, so the view sees the count
        // rise from 0 to 1. Step 10 expects the star from that rise; applying only the second
        // state would give it no earlier count to rise from.
        v.apply_room_state(teacher_state(0), cx);
      });
      e.draw();
      e.on_view([](View& v, View::Cx& cx) { v.apply_room_state(teacher_state(1), cx); });
      return;
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_check::kit
