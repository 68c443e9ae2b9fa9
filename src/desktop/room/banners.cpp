// The four banners above the board: ending the class, leaving the free board, work not yet
// saved, and the class-ended summary with the stars.
#include "desktop/room/page.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace room {

namespace {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = gui::Context<RoomView>;

// The row ends in an empty stretching element, so buttons added by the caller sit at the right
// edge.
gui::Div question(std::string text) {
  return ui::row()
      .items_center()
      .padding_x(rems(1))
      .padding_y(rems(0.5f))
      .gap(rems(0.75f))
      .bg(ui::color(0x3E3333))
      .child(ui::text_string(std::move(text), 12, 0xF0DFDF))
      .child(gui::div().flex_1());
}

// Wraps a banner action so that the view is redrawn after every click; the actions passed in
// therefore need no notify of their own. The button is drawn as not switched on.
template <class F>
gui::Div button(const char* id, const char* label, Cx& cx, F f) {
  return ui::toggle_button(id, label, false, cx, [f](RoomView& v, gui::Window&, Cx& c) {
    f(v, c);
    c.notify();
  });
}

}  // namespace

// Adds one phrase for each student, in participant order. With students a (3 stars) and b (none)
// and a local id of a, the text is 本节课已结束 · 你本节课获得 3 颗小星星 · 学生获得 0 颗小星星.
std::string class_ended_text(const Json& participants,
                             const std::vector<std::pair<Json, std::uint64_t>>& counts,
                             const Json& local_id) {
  std::string text = "本节课已结束";
  if (!participants.is_array()) return text;
  for (const Json& p : participants) {
    // An entry without a role reads as null and is skipped like a teacher.
    if (!p.is_object() || p.value("role", Json()) != Json("student")) continue;
    const Json id = p.value("id", Json());
    // Stays 0 for a student who has no entry in the counts, so every student is still listed.
    std::uint64_t n = 0;
    for (const auto& [who, count] : counts) {
      if (who == id) {
        n = count;
        break;
      }
    }
    text += id == local_id ? " · 你本节课获得 " : " · 学生获得 ";
    text += std::to_string(n) + " 颗小星星";
  }
  return text;
}

// The conditions are tested independently, so several banners can stand at once, in the order
// below.
std::vector<gui::Div> banners(RoomView& view, Cx& cx) {
  std::vector<gui::Div> out;
  if (view.confirm_end_class) {
    out.push_back(question("结束本节课堂？所有人将退出通话。")
                      .child(button("cancel-end", "继续上课", cx,
                                    [](RoomView& v, Cx&) { v.confirm_end_class = false; }))
                      .child(button("confirm-end", "确认下课", cx, [](RoomView& v, Cx& c) {
                        // The flag is cleared before the class is ended, so the question goes away
                        // whatever end_class then does.
                        v.confirm_end_class = false;
                        v.end_class(c);
                      })));
  }
  // Staying only takes the question away. Both ways of leaving go through end_or_leave, whose
  // first argument says whether the board is cleared.
  if (view.confirm_leave_free_board) {
    out.push_back(question("离开自由白板，要清空白板上的内容吗？")
                      .child(button("stay-board", "继续使用", cx,
                                    [](RoomView& v, Cx&) { v.confirm_leave_free_board = false; }))
                      .child(button("keep-board", "保留并离开", cx,
                                    [](RoomView& v, Cx& c) { v.end_or_leave(false, c); }))
                      .child(button("clear-board", "清空并离开", cx,
                                    [](RoomView& v, Cx& c) { v.end_or_leave(true, c); })));
  }
  if (view.leave_blocked_prompt) {
    // Copied here and captured by value below, so the click uses the choice the banner was drawn
    // with even if the prompt has changed since.
    const bool ending = view.leave_blocked_prompt->ending;
    const bool solo = view.is_solo();
    // Three cases: leaving reads 离开, ending one's own solo board reads 清空, and ending a class with
    // others reads 下课. The button label follows the same choice.
    const char* action = !ending ? "离开" : solo ? "清空" : "下课";
    const char* label = !ending ? "仍然离开" : solo ? "仍然清空" : "仍然下课";
    out.push_back(question("还有" + view.leave_blocked_prompt->kinds + "没有保存，" + action +
                           "后这些改动会丢失。")
                      .child(button("stay-unsaved", "留下重试", cx,
                                    [](RoomView& v, Cx& c) { v.stay_to_retry(c); }))
                      .child(button("leave-unsaved", label, cx, [ending](RoomView& v, Cx& c) {
                        v.leave_despite_unsaved(ending, c);
                      })));
  }
  // A solo board has no class to sum up, so it gets no summary when it ends.
  if (view.state.is_ended() && !view.is_solo()) {
    const Json& document = view.state.document_value();
    // value() throws on anything but an object, hence the tests here and below. A null takes the
    // place of what is absent, and class_ended_text then gives the plain sentence for missing
    // participants.
    const Json participants =
        document.is_object() ? document.value("participants", Json()) : Json();
    const Json own =
        view.state.participant.is_object() ? view.state.participant.value("id", Json()) : Json();
    out.push_back(
        ui::row()
            .id("class-ended")
            .items_center()
            .padding_x(rems(1))
            .padding_y(rems(0.5f))
            .gap(rems(0.5f))
            .bg(ui::color(0x2F3A33))
            .child(ui::icon("star").size(px(14)).text_color(ui::color(0xF0C75A)))
            .child(ui::text_string(class_ended_text(participants, reward_counts(document), own), 12,
                                   0xE6EFE6)
                       .id("class-ended-text")));
  }
  return out;
}

}  // namespace room
