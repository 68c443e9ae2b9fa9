// A lesson whose call never reached the media server: the class's events go over the local
// classroom service's UDP relay, and the sync text says "课堂已同步" only while they do.
#include <thread>

#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "live_board.hpp"

namespace room::testing {
namespace {

// A call host that gave up entering the room, as the media SDK's host does when the media
// server never answers: out of the room, sending and receiving nothing.
class TimedOutHost final : public transport::trtc::RoomMessageHost {
 public:
  bool send_message(int, std::span<const std::uint8_t>) override { return false; }
  std::size_t receive_message(int, std::span<char>, std::span<std::uint8_t>) override { return 0; }
  std::string status() override { return R"({"phase":0,"error":"ENTER_TIMEOUT"})"; }
};

testing_support::LocalService& relay_service() {
  static testing_support::LocalService service({"--relay-port", "0", "--no-media-server"});
  return service;
}

class LessonFallback : public RoomClass {
 protected:
  LessonFallback() : RoomClass(relay_service()) {}

  // The side's events over the dual path as a call joins it: the media host's room messages,
  // which are down, and the relay when `with_relay`.
  void over_dual_path(Side& side, bool with_relay) {
    std::shared_ptr<transport::relay::RelayTransport> relay;
    if (with_relay) {
      const std::string vendor = app.read(side.media).user_id;
      const auto fields = service.relay_ticket(lesson.lesson_id, vendor);
      model::service::Grant grant;
      grant.relay = model::service::RelayFields{};
      grant.relay->address = fields["address"];
      grant.relay->ticket = fields["ticket"];
      grant.relay->key = fields["key"];
      const auto endpoint = realtime::RelayEndpoint::from_grant(grant);
      ASSERT_TRUE(endpoint && *endpoint);
      auto bound = transport::relay::RelayTransport::bind(**endpoint);
      ASSERT_TRUE(bound);
      relay = std::move(*bound);
    }
    auto media = std::make_shared<transport::trtc::TrtcTransport>(std::make_shared<TimedOutHost>());
    auto paths = transport::dual::paths_from_env(std::move(media), std::move(relay));
    ASSERT_EQ(paths->mode(),
              with_relay ? transport::dual::PathMode::Both : transport::dual::PathMode::MediaOnly);
    side.view.update(app, [&](RoomView& r, RoomView::Cx&) { r.live.transport = paths; });
  }
  void both_over_dual_path(bool with_relay) {
    ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
    ASSERT_NO_FATAL_FAILURE(over_dual_path(teacher, with_relay));
    ASSERT_NO_FATAL_FAILURE(over_dual_path(student, with_relay));
  }
  std::string status_line(Side& s) { return gui::testing::text_in_dump(dump(s), "status-line"); }
};

// The teacher's stroke and chat reach the student with the media path down, and both sync
// texts read true: "课堂已同步" on both once the student holds the teacher's commits.
TEST_F(LessonFallback, TheTeachersStrokeAndChatReachTheStudentOverTheRelay) {
  ASSERT_NO_FATAL_FAILURE(both_over_dual_path(true));
  ASSERT_NO_FATAL_FAILURE(student_in_step());

  const auto board = app.read(v(teacher).classroom).board;
  const scene::Id id = pen_down(app, board, {400, 300}, {430, 320});
  board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
  ASSERT_TRUE(until([&] { return committed(app, student, id); }))
      << "the teacher's stroke never reached the student";

  app.update(v(teacher).chat_input,
             [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
               t.set_text("同学们好", cx);
             });
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.send_chat(cx); });
  ASSERT_TRUE(until([&] {
    const auto& lines = v(student).state.messages;
    return lines && lines->dump().find("同学们好") != std::string::npos;
  })) << "the teacher's chat never reached the student";

  ASSERT_TRUE(until([&] {
    return status_line(teacher) == "课堂已同步" && status_line(student) == "课堂已同步";
  })) << "teacher: "
      << status_line(teacher) << "; student: " << status_line(student);
  EXPECT_GT(service.relay_stats()["forwarded"].get<std::uint64_t>(), 0u);
}

// Without a relay nothing carries the class: neither side may say it is in step, and each says
// what still works in words.
TEST_F(LessonFallback, WithoutAnyLivePathNeitherSideSaysItIsInStep) {
  ASSERT_NO_FATAL_FAILURE(both_over_dual_path(false));
  const char* teacher_text = "实时连接中断 · 你的书写照常保存，学生暂时看不到，正在重连";
  const char* student_text = "实时连接中断 · 暂时看不到老师的书写，正在重连";
  ASSERT_TRUE(until([&] {
    return status_line(teacher) == teacher_text && status_line(student) == student_text;
  })) << "teacher: "
      << status_line(teacher) << "; student: " << status_line(student);
  // The teacher's stroke stays on its own board and nowhere claims to be in step.
  const auto board = app.read(v(teacher).classroom).board;
  const scene::Id id = pen_down(app, board, {400, 300}, {430, 320});
  board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
  ASSERT_TRUE(until([&] { return committed(app, teacher, id); }));
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(until([] { return true; }));
    EXPECT_NE(status_line(student), "课堂已同步");
    EXPECT_NE(status_line(teacher), "课堂已同步");
    EXPECT_FALSE(committed(app, student, id));
  }
}

}  // namespace
}  // namespace room::testing
