// Chat sent with Enter from the message field of a live class of the local classroom service,
// after a press put the keys there; Shift+Enter sends nothing.
#include "room/room_class.hpp"

namespace room::testing {
namespace {

TEST_F(RoomClass, EnterInTheMessageFieldSendsTheMessage) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  // The student's class in step with the teacher's (its first message reaches the teacher).
  student_in_step();
  click(student, "messages");
  ASSERT_EQ(v(student).panel, SidePanel::Messages);
  const auto field = student.driver->bounds(gui::ElementId("chat-field"));
  ASSERT_TRUE(field) << dump(student);
  student.driver->click(field->center());
  student.driver->draw();
  student.driver->type_text("回车发送");
  student.driver->key_down("enter", {.shift = true});
  student.driver->draw();
  EXPECT_FALSE(v(student).state.pending);  // nothing sent
  EXPECT_EQ(app.read(v(student).chat_input).text(), "回车发送");
  student.driver->key_down("enter");
  student.driver->draw();
  click(teacher, "messages");
  ASSERT_TRUE(until([&] {
    return shows_text(teacher, "回车发送") && app.read(v(student).chat_input).text().empty();
  })) << v(student).command_notice
      << " / " << app.read(v(student).chat_input).text();
}

}  // namespace
}  // namespace room::testing
