// A lesson whose classroom service stops answering: the class says so within a probe or two,
// leaving names the unsaved ink, and the ink made meanwhile is stored once when it answers again.
#include "live_board.hpp"

namespace room::testing {
namespace {

testing_support::LocalService& own_service() {
  static testing_support::LocalService service(std::vector<std::string>{});
  return service;
}

class LessonService : public RoomClass {
 protected:
  LessonService() : RoomClass(own_service()) {}
  std::string session_path() {
    return "/v1/tenants/" + lesson.tenant + "/sessions/" + v(teacher).room.handle()->session_id;
  }
  // How often the stroke's id appears in the document the service stores.
  std::size_t stored(const scene::Id& id) {
    const std::string text =
        service.realtime_service(v(teacher).room.handle()->session_id)["checkpoint"].dump();
    const std::string needle = id.to_string();
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++count;
    return count;
  }
  scene::Id teachers_stroke(float y) {
    const auto board = app.read(v(teacher).classroom).board;
    const scene::Id id = pen_down(app, board, {300, y}, {360, y + 20});
    board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
    return id;
  }
};

TEST_F(LessonService, AServiceAwayIsSaidAndItsInkIsStoredOnceOnReturn) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  const scene::Id first = teachers_stroke(200);
  ASSERT_TRUE(until([&] { return stored(first) > 0; })) << "the first stroke was never stored";
  const std::size_t once = stored(first);

  // The service takes connections and answers none of the class's own requests.
  for (const std::string& path : {session_path(), session_path() + "/realtime/checkpoint"})
    service.set_fault({{"path", path}, {"drop", true}});
  const scene::Id second = teachers_stroke(400);
  ASSERT_TRUE(until([&] { return shows_text(teacher, "课堂服务无响应"); }))
      << "the teacher's class does not say the service is away";
  ASSERT_TRUE(until([&] { return shows_text(student, "课堂服务无响应 · 正在重连"); }));
  ASSERT_TRUE(until([&] { return v(teacher).state.cloud_unsaved; }));
  EXPECT_TRUE(committed(app, student, second)) << "the live path no longer carries the class";

  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.request_leave(cx); });
  EXPECT_FALSE(v(teacher).left) << "left with the class's ink unsaved, without a word";
  teacher.driver->draw();
  EXPECT_TRUE(shows_text(teacher, "还有笔迹没有保存"));
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
    r.leave_blocked_prompt.reset();
    cx.notify();
  });

  service.clear_faults();
  ASSERT_TRUE(until([&] { return stored(second) > 0 && !v(teacher).state.cloud_unsaved; }))
      << "the stroke made while the service was away was never stored";
  EXPECT_EQ(stored(second), once) << "stored other than once";
  EXPECT_EQ(stored(first), once);
  ASSERT_TRUE(until([&] { return !shows_text(teacher, "课堂服务无响应"); }));
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.request_leave(cx); });
  EXPECT_TRUE(v(teacher).left) << "nothing unsaved, yet the leave was held";
}

}  // namespace
}  // namespace room::testing
