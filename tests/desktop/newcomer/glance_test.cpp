// A class the teacher reads at a glance, in a live class of the local classroom service: a raised
// hand marks the student's tile and counts on the members button with a short notice, and chat
// names its senders and marks the closed chat when something new came.
#include <algorithm>

#include "room/room_class.hpp"

namespace room::testing {
namespace {

class AtAGlance : public RoomClass {
 protected:
  bool has(Side& s, const std::string& id) {
    return dump(s).find("#" + id + " ") != std::string::npos;
  }
  std::size_t tags(Side& s) {
    const std::string d = dump(s);
    std::size_t n = 0;
    for (auto at = d.find("#name-tag "); at != std::string::npos; at = d.find("#name-tag ", at + 1))
      ++n;
    return n;
  }
  // The student's picture in the teacher's call, so that the teacher's column holds its tile.
  void student_in_teachers_call() {
    const auto& participants = app.read(v(teacher).classroom).room_state->participants;
    const auto pupil =
        std::ranges::find_if(participants, [](const auto& p) { return !p.is_teacher; });
    ASSERT_NE(pupil, participants.end());
    ASSERT_FALSE(pupil->vendor_user_id.empty());
    teacher.backend->script["remoteUser"] = pupil->vendor_user_id;
    teacher.backend->script["remotePresent"] = true;
  }
  void say(Side& s, const std::string& text) {
    app.update(v(s).chat_input, [&](workspace::input::TextInput& t,
                                    workspace::input::TextInput::Cx& cx) { t.set_text(text, cx); });
    s.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.send_chat(cx); });
  }
};

TEST_F(AtAGlance, ARaisedHandMarksTheTileAndCountsOnTheMembersButton) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  ASSERT_NO_FATAL_FAILURE(student_in_teachers_call());
  // Both pictures in the teacher's class, each with its name tag.
  ASSERT_TRUE(until([&] { return tags(teacher) == 2; })) << dump(teacher);
  EXPECT_FALSE(has(teacher, "stage-hand"));
  EXPECT_FALSE(has(teacher, "raised-hands"));

  click(student, "hand");
  ASSERT_TRUE(until([&] { return has(teacher, "stage-hand") && has(teacher, "raised-hands"); }))
      << dump(teacher);
  EXPECT_TRUE(shows_text(teacher, "学生举手了")) << "no notice of the hand";
  EXPECT_NE(dump(teacher).find("\"1\""), std::string::npos);
  // The count sits over the button: the bar's buttons keep their places.
  const auto end_button = teacher.driver->bounds(gui::ElementId("end-session"));
  ASSERT_TRUE(end_button);
  shoot(teacher, "hand-raised");
  EXPECT_FALSE(has(student, "raised-hands")) << "a student's bar counts hands";

  // The hand's button is back once the raise has been taken.
  ASSERT_TRUE(until([&] { return has(student, "hand"); }));
  click(student, "hand");
  ASSERT_TRUE(until([&] { return !has(teacher, "stage-hand") && !has(teacher, "raised-hands"); }));
  const auto end_after = teacher.driver->bounds(gui::ElementId("end-session"));
  ASSERT_TRUE(end_after);
  EXPECT_EQ(end_after->origin.x, end_button->origin.x) << "the count moved the bar's buttons";
}

TEST_F(AtAGlance, ChatNamesItsSendersAndMarksTheClosedChat) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  // The student's greeting came while the teacher's chat was closed.
  ASSERT_TRUE(until([&] { return has(teacher, "unread-messages"); })) << dump(teacher);
  click(teacher, "messages");
  ASSERT_EQ(v(teacher).panel, SidePanel::Messages);
  EXPECT_FALSE(has(teacher, "unread-messages")) << "marked unread while open";
  EXPECT_TRUE(shows_text(teacher, "本地学生")) << "the sender is not named";
  click(teacher, "messages");
  EXPECT_FALSE(has(teacher, "unread-messages")) << "what was read is unread again";

  // The teacher's own message marks nothing on the teacher's side; the student's next one does.
  say(teacher, "请看黑板");
  ASSERT_TRUE(
      until([&] { return shows_text(student, "请看黑板") || has(student, "unread-messages"); }));
  EXPECT_FALSE(has(teacher, "unread-messages"));
  say(student, "看到了");
  ASSERT_TRUE(until([&] { return has(teacher, "unread-messages"); }));
  click(student, "messages");
  EXPECT_TRUE(shows_text(student, "本地老师")) << "the teacher is not named to the student";
}

}  // namespace
}  // namespace room::testing
