/*
 * Turns the board's window records into positioned picture elements, one for a record whose
 * content names a call feed. stage_windows runs on each draw: it reads the feed, asks the media
 * session for a frame, then adds the name tag, hand, grips and action bar according to lock, hover
 * and membership. The handlers it attaches run later, reach ClassroomView through a weak entity
 * and write hovered_key there; the next draw compares that key to decide which window shows its
 * grips and bar.
 */
#include "desktop/classroom/stage_windows.hpp"

#include <array>
#include <utility>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom/material_window.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

// The result is an offset from the window's own top edge, and 44 px is the room the bar needs.
// With a board 800 high, a window at y 100 and 400 high gets 397, since 544 fits. At y 500 and 280
// high the sum is 824, so the bar goes above at -43. At y 0 and 790 high neither side has room,
// and 746 puts it inside.
float stage_bar_top(float board_height, float y, float height) {
  if (board_height >= y + height + 44) return height - 3;
  if (y >= 44) return -43;
  return height - 44;
}

// The two content shapes are told apart by JSON type. A record that fits neither gives nullopt,
// which makes stage_windows skip it, so other kinds of window records pass through without harm.
std::optional<call_session::FrameKey> stage_feed(const scene::SceneWindow& record) {
  const auto& c = record.content;
  if (c.is_object()) {
    const auto room = c.find("roomKey");
    const auto user = c.find("userId");
    // The user id is required, but the room key is not: a missing or non-string roomKey becomes an
    // empty string in the key.
    if (user == c.end() || !user->is_string()) return std::nullopt;
    return call_session::FrameKey{
        room != c.end() && room->is_string() ? room->get<std::string>() : std::string(),
        user->get<std::string>()};
  }
  // The size is tested before the elements are read, so a short or longer array is refused and not
  // indexed.
  if (c.is_array() && c.size() == 2 && c[0].is_string() && c[1].is_string())
    return call_session::FrameKey{c[0].get<std::string>(), c[1].get<std::string>()};
  return std::nullopt;
}

std::string stage_hover_key(const scene::Id& id) {
  return "window:" + id.to_string();
}

std::vector<gui::AnyElement> corner_grips(const scene::Id& window, TileCx& cx) {
  // Each pair is a direction from the window's centre: -1 is left or top, 1 is right or bottom.
  // The pair picks the edges, the cursor and the gesture code, so a grip's look and its resize
  // direction come from the same two numbers.
  static constexpr std::array<std::pair<int, int>, 4> kCorners{
      {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  std::vector<gui::AnyElement> grips;
  for (std::size_t i = 0; i < kCorners.size(); ++i) {
    const auto [dx, dy] = kCorners[i];
    gui::Div grip =
        gui::div()
            .id(gui::ElementId(gui::SharedString("stage-grip"), i))
            .absolute()
            .size(px(16))
            .border_color(ui::color(0xF4F8FC))
            .cursor(dx == dy ? gui::Cursor::ResizeDiagonal : gui::Cursor::ResizeAntiDiagonal);
    // The grip draws a border just on the two sides that meet at its corner, which makes an L
    // shape. For (1, -1) these are the right and the top.
    if (dx < 0)
      grip.left(px(0)).border_l(2);
    else
      grip.right(px(0)).border_r(2);
    if (dy < 0)
      grip.top(px(0)).border_t(2);
    else
      grip.bottom(px(0)).border_b(2);
    const std::uint32_t code = gesture_code(dx, dy);
    grip.on_mouse_down(gui::MouseButton::Left,
                       [weak = cx.weak_entity(), window, code](const gui::MouseDownEvent& e,
                                                               gui::Window& w, gui::App& app) {
                         (void)weak.update(app, [&](ClassroomView& v, TileCx& vcx) {
                           v.press_stage_window(window, e.position, code, w, vcx);
                         });
                         // The grip is a child of the window, whose own press handler would
                         // otherwise run next and call press_stage_window again with code 0 in
                         // place of the corner's code.
                         w.stop_propagation();
                       });
    grips.push_back(gui::into_element(std::move(grip)));
  }
  return grips;
}

std::vector<gui::AnyElement> stage_windows(const scene::Board& board,
                                           const call_session::MediaSession& media,
                                           const TileInputs& in, TileCx& cx) {
  std::vector<gui::AnyElement> out;
  const float board_height = board.model.viewport.y;
  // Counts the windows drawn, not the records: it grows after the skip below, so the element ids
  // stay consecutive when a record has no feed.
  std::size_t index = 0;
  for (const scene::SceneWindow& record : board.model.doc.windows) {
    const auto feed = stage_feed(record);
    if (!feed) continue;
    const scene::Rect rect = board.model.window_rect(record.frame);
    // The same string is stored by the hover handlers, compared here and handed to
    // video_window_bar, so the three must keep using stage_hover_key.
    const std::string key = stage_hover_key(record.id);
    // The bar can lie outside the picture, so a pointer on either one counts; otherwise the bar
    // would vanish as the pointer moved onto it.
    const bool hovered = in.hovered_key == key || in.hovered_bar_key == key;
    const bool locked = board.is_locked(record.id);
    const TileFacts f = participant_tile(in.members, in.own_user_id, feed->second, in.voice);

    gui::Div w = gui::div()
                     .id(gui::ElementId(gui::SharedString("stage-video"), index++))
                     .absolute()
                     .left(px(rect.position.x))
                     .top(px(rect.position.y))
                     .w(px(rect.size.x))
                     .h(px(rect.size.y))
                     .rounded(rems(0.375f))
                     .bg(ui::color(0x101515))
                     .border(1)
                     .border_color(ui::color(0x424D59));
    // Only what the call says is there: a user who left or stopped the camera shows the wait.
    const auto with_video = media.users_with_video({*feed});
    // The session is asked for a frame just when it lists this user as having video. The image can
    // still be empty after that, and then the waiting text shows too.
    gui::Image frame = with_video.empty() ? gui::Image{} : media.frame_image(*feed);
    if (frame)
      w.child(gui::div()
                  .id("stage-picture")
                  .size_full()
                  .child(gui::img(frame).size_full().rounded(rems(0.375f))));
    else
      w.child(ui::row()
                  .id("stage-waiting")
                  .absolute()
                  .inset(px(0))
                  .items_center()
                  .justify_center()
                  .child(ui::text("等待视频…", 12, 0xAAB8C6)));
    w.child(gui::div().absolute().left(px(8)).bottom(px(8)).child(
        name_tag(f.name, f.mic_off, f.speaking)));
    // A raised hand where the teacher looks: on the picture itself.
    if (f.member && f.member->hand_raised)
      w.child(ui::row()
                  .id("stage-hand")
                  .absolute()
                  .top(px(8))
                  .right(px(8))
                  .size(px(24))
                  .rounded(px(5))
                  .bg(gui::rgba(0x14202DC0))
                  .items_center()
                  .justify_center()
                  .child(ui::icon("hand").size(px(15)).text_color(ui::color(0xF0D27A))));
    w.on_hover([weak = cx.weak_entity(), key](bool entered, gui::Window&, gui::App& app) {
      (void)weak.update(app, [&](ClassroomView& v, TileCx& vcx) {
        // Leaving clears the key if it is still this window's own. When the pointer goes from one
        // window to another and the new one's enter arrives first, the late leave must not wipe
        // the new key.
        if (entered)
          v.hovered_key = key;
        else if (v.hovered_key == key)
          v.hovered_key.reset();
        vcx.notify();
      });
    });
    // The handlers run after this function has returned, so they hold a copy of the id and not a
    // reference into the document's record.
    const scene::Id id = record.id;
    // A press on a locked window leaves the board's focus alone.
    if (!locked) {
      w.cursor(gui::Cursor::OpenHand)
          .on_mouse_down(gui::MouseButton::Left,
                         [weak = cx.weak_entity(), id, key](const gui::MouseDownEvent& e,
                                                            gui::Window& win, gui::App& app) {
                           (void)weak.update(app, [&](ClassroomView& v, TileCx& vcx) {
                             // Hover is only told on moves: a press in place, or on a picture
                             // that came under a still pointer, still shows its actions.
                             v.hovered_key = key;
                             v.press_stage_window(id, e.position, 0, win, vcx);
                           });
                           // The board below would take the same press as a stroke.
                           win.stop_propagation();
                         });
      // Grips need both an unlocked window and hover, so a locked window offers no resize handle
      // even under the pointer.
      if (hovered) w.children(corner_grips(id, cx));
    }

    std::vector<gui::AnyElement> actions;
    if (!locked)
      actions.push_back(gui::into_element(ui::icon_label_button(
          "action-close", "close", "收回画面", false, true, cx,
          [id](ClassroomView& v, gui::Window&, TileCx& vcx) { v.recall_video(id, vcx); })));
    // These buttons don't depend on the lock: a teacher can change a student's grants on a locked
    // window, whose bar then holds them without the close button. A feed whose user has no member
    // entry gets none.
    if (f.member && in.teacher_controls && !f.member->is_teacher) {
      for (gui::AnyElement& b :
           student_grant_buttons(f.member->id, !f.mic_off, f.member->operation_allowed, cx))
        actions.push_back(std::move(b));
    }
    // The list can be empty, for example on a locked window seen without teacher controls; no bar
    // is drawn then, even on hover.
    if (hovered && !actions.empty())
      w.child(video_window_bar(key, stage_bar_top(board_height, rect.position.y, rect.size.y),
                               rect.size.x, std::move(actions), cx));
    out.push_back(gui::into_element(std::move(w)));
  }
  return out;
}

}  // namespace classroom
