// Who is in the lesson as the teacher sees it, and leaving it: a student whose path goes quiet is
// seen gone without any leave of its own, and a class window closes even with its link down.
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "desktop/product/class_view.hpp"
#include "live_board.hpp"

namespace room::testing {
namespace {

// A call host out of the room: its room messages carry nothing.
class OutOfRoomHost final : public transport::trtc::RoomMessageHost {
 public:
  bool send_message(int, std::span<const std::uint8_t>) override { return false; }
  std::size_t receive_message(int, std::span<char>, std::span<std::uint8_t>) override { return 0; }
  std::string status() override { return R"({"phase":0})"; }
};

std::shared_ptr<realtime::EventTransport> dead_path() {
  return transport::dual::paths_from_env(
      std::make_shared<transport::trtc::TrtcTransport>(std::make_shared<OutOfRoomHost>()), nullptr);
}

class LessonPresence : public RoomClass {
 protected:
  // The student's status in the teacher's document: "present", "left", or "" when not listed.
  std::string student_status() {
    const Json& participants = v(teacher).state.document_value()["participants"];
    const Json& id = v(student).state.participant["id"];
    if (!participants.is_array()) return "";
    for (const Json& p : participants)
      if (p["id"] == id) return p.value("status", "");
    return "";
  }
  void cut_students_path() {
    student.view.update(app, [](RoomView& r, RoomView::Cx&) { r.live.transport = dead_path(); });
  }
};

// Heard from, the student stays present however long; quiet, it is marked gone by the teacher
// alone (no leave was sent); heard again, it is present again.
TEST_F(LessonPresence, AStudentWhosePathGoesQuietIsSeenGoneThenBackOnItsHello) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  // Longer than the heartbeat's limit, with both sides pumped: never marked gone.
  const auto steady_until = std::chrono::steady_clock::now() + 12s;
  ASSERT_TRUE(until([&] {
    EXPECT_EQ(student_status(), "present");
    return std::chrono::steady_clock::now() > steady_until;
  }));
  const auto kept = v(student).live.transport;
  cut_students_path();
  ASSERT_TRUE(until([&] { return student_status() == "left"; }))
      << "the teacher still lists the student as " << student_status();
  EXPECT_EQ(v(teacher).presence_summary().present, 1u) << "the gone student still counts";
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
    r.panel = SidePanel::Members;
    cx.notify();
  });
  app.run_until_idle();
  teacher.driver->draw();
  EXPECT_TRUE(shows_text(teacher, "已离开")) << "the members list does not say the student left";

  student.view.update(app, [&](RoomView& r, RoomView::Cx&) { r.live.transport = kept; });
  ASSERT_TRUE(until([&] { return student_status() == "present"; }))
      << "the student's hello did not bring it back";
}

// With its link down and nothing unsaved, closing the class window leaves the class and lets
// the window close at once, with no one else to hear of the leave.
TEST_F(LessonPresence, AClassWindowWithItsLinkDownClosesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  cut_students_path();
  ASSERT_TRUE(until([&] { return !v(student).state.in_step; }));
  const auto window = product::open_classroom_window(app, student.view, "直播课堂");
  ASSERT_TRUE(window);
  const auto closes =
      app.update_window(*window, [](gui::Window& w, gui::App& a) { return w.ask_should_close(a); });
  ASSERT_TRUE(closes.has_value());
  EXPECT_TRUE(*closes) << "the class window kept itself open";
  EXPECT_TRUE(v(student).left);
}

}  // namespace
}  // namespace room::testing
