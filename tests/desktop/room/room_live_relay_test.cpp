// The live previews over the local classroom service's UDP relay: what a student does on its
// board reaches the teacher's board before the class document commits it, and goes with it.
#include <cmath>
#include <thread>
#include <tuple>

#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "live_board.hpp"

namespace room::testing {
namespace {

// The class's events on their own path, every live stream on another.
class SplitTransport final : public realtime::EventTransport {
 public:
  SplitTransport(std::shared_ptr<realtime::EventTransport> events,
                 std::shared_ptr<realtime::EventTransport> live)
      : events_(std::move(events)), live_(std::move(live)) {}
  realtime::TransportState state() override {
    (void)live_->state();  // reads the relay's datagrams
    return events_->state();
  }
  std::optional<std::size_t> limits(realtime::MessageKind kind, bool reliable) override {
    return of(kind).limits(kind, reliable);
  }
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override {
    return of(kind).send(kind, reliable, payload);
  }
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind kind) override {
    return of(kind).receive(kind);
  }
  void set_enabled(bool enabled) override {
    events_->set_enabled(enabled);
    live_->set_enabled(enabled);
  }
  void update_relay(const realtime::RelayEndpoint& endpoint) override {
    live_->update_relay(endpoint);
  }

 private:
  realtime::EventTransport& of(realtime::MessageKind kind) {
    return kind == realtime::MessageKind::RealtimeEvents ? *events_ : *live_;
  }
  std::shared_ptr<realtime::EventTransport> events_;
  std::shared_ptr<realtime::EventTransport> live_;
};

testing_support::LocalService& relay_service() {
  static testing_support::LocalService service({"--relay-port", "0"});
  return service;
}

// The two views with their live streams over the local service's UDP relay.
class RoomLiveRelay : public RoomClass {
 protected:
  RoomLiveRelay() : RoomClass(relay_service()) {}
  void over_relay(Side& side) {
    const std::string vendor = app.read(side.media).user_id;
    const auto fields = service.relay_ticket("room-live-relay", vendor);
    model::service::Grant grant;
    grant.relay = model::service::RelayFields{};
    grant.relay->address = fields["address"];
    grant.relay->ticket = fields["ticket"];
    grant.relay->key = fields["key"];
    const auto endpoint = realtime::RelayEndpoint::from_grant(grant);
    ASSERT_TRUE(endpoint && *endpoint);
    auto relay = transport::relay::RelayTransport::bind(**endpoint);
    ASSERT_TRUE(relay);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!(*relay)->confirmed()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "the relay never confirmed the ticket";
      (*relay)->receive();
      std::this_thread::yield();
    }
    auto live = std::make_shared<transport::dual::DualTransport>(
        std::make_shared<QuietTransport>(), *relay, transport::dual::PathMode::RelayOnly);
    side.view.update(app, [&](RoomView& r, RoomView::Cx&) {
      r.live.transport = std::make_shared<SplitTransport>(r.live.transport, live);
    });
  }
  // Both in the call, the student's class in step and let write, both sides' live streams over
  // the relay.
  void both_over_relay() {
    ASSERT_TRUE(until([&] {
      return in_call(teacher) && in_call(student) && v(teacher).live.transport &&
             v(student).live.transport;
    }));
    ASSERT_NO_FATAL_FAILURE(student_in_step());
    ASSERT_NO_FATAL_FAILURE(let_student_write());
    ASSERT_NO_FATAL_FAILURE(over_relay(teacher));
    ASSERT_NO_FATAL_FAILURE(over_relay(student));
  }
  // Runs f on the student's board inside its window, as a key or a press would.
  template <class F>
  void on_students_board(F&& f) {
    const auto board = app.read(v(student).classroom).board;
    (void)app.update_window(student.window, [&](gui::Window& w, gui::App& a) {
      board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) { f(b, w, cx); });
    });
    // Briefly: a save's job waits for its answer, which only the foreground's pump brings.
    app.run_until_idle(50ms);
  }
  void type_on_students_board(const std::string& text) {
    on_students_board([&](scene::Board& b, gui::Window&, scene::Board::Cx& cx) {
      cx.update(b.texts().editor()->input,
                [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                  t.set_text(text, c);
                });
    });
  }
  // The student's mouse over its board at a fraction of it.
  void point_on_students_board(float fx, float fy) {
    const gui::Bounds at = shown_board(app, student).bounds;
    student.driver->mouse_move(
        {at.origin.x + fx * at.size.width, at.origin.y + fy * at.size.height});
    student.driver->draw();
  }
  const std::vector<scene::live::LiveTextPreview>& texts_on_teachers_board() {
    return shown_board(app, teacher).previews().texts;
  }
  const std::vector<scene::live::RemotePointer>& pointers_on_teachers_board() {
    return shown_board(app, teacher).previews().pointers;
  }
};

// Over the relay a student draws for 3 s: the teacher's board shows the stroke growing before
// the pen is lifted, then the saved stroke, and no frame shows both.
TEST_F(RoomLiveRelay, AStudentsStrokeGrowsOnTheTeachersBoardThenOnlyTheSavedStrokeShows) {
  ASSERT_NO_FATAL_FAILURE(both_over_relay());
  const auto board = app.read(v(student).classroom).board;
  const scene::Id id = pen_down(app, board, {300, 300}, {303, 302});
  const auto preview_points = [&] {
    for (const auto& p : app.read(app.read(v(teacher).classroom).board).previews().strokes)
      if (p.id == id) return p.points.size();
    return std::size_t{0};
  };
  // 3 s of pen on the manual clock, a point per poll.
  std::size_t most = 0;
  for (int i = 1; i <= 30; ++i) {
    board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.pointer_move(303.0f + 6 * i, 302 + 30 * std::sin(0.4f * i));
    });
    ASSERT_TRUE(until([] { return true; }));
    most = std::max(most, preview_points());
    EXPECT_FALSE(committed(app, teacher, id)) << "saved while the pen is down";
  }
  ASSERT_TRUE(until([&] { return (most = std::max(most, preview_points())) > 20; }))
      << "the teacher's board showed at most " << most
      << " points of the stroke while the pen was down";
  board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
  // The preview may linger in the list until the next pump; painted, it must not be.
  const auto live_paints = [&] {
    return app.read(app.read(v(teacher).classroom).board).counts().live_paints;
  };
  bool both = false;
  ASSERT_TRUE(until([&] {
    const bool saved = committed(app, teacher, id);
    const auto before = live_paints();
    teacher.driver->draw();
    both |= saved && live_paints() > before;
    return saved && preview_points() == 0;
  })) << "the saved stroke did not replace the preview";
  EXPECT_FALSE(both) << "a frame painted the preview over the saved stroke";
}

TEST_F(RoomLiveRelay, AStudentsTextAppearsLetterByLetterOnTheTeachersBoardBadgedStudentThenSaved) {
  ASSERT_NO_FATAL_FAILURE(both_over_relay());
  ASSERT_TRUE(until([&] { return app.read(v(student).live_document).texts.enabled; }));
  on_students_board([](scene::Board& b, gui::Window& w, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Text);
    b.texts().tool_press(b, 500, 400, std::nullopt, w, cx);
  });
  ASSERT_TRUE(shown_board(app, student).texts().editor())
      << "the student's text editor did not open";
  const scene::Id id = shown_board(app, student).texts().editor()->object.id;
  const auto shows = [&](const std::string& text) {
    const auto& list = texts_on_teachers_board();
    return list.size() == 1 && list[0].object.id == id && list[0].author == "学生" &&
           list[0].object.as<scene::TextContent>()->text == text;
  };
  for (const std::string typed : {"我", "我是", "我是学生"}) {
    type_on_students_board(typed);
    ASSERT_TRUE(until([&] { return shows(typed); }))
        << "the teacher does not see \"" << typed << "\"";
    EXPECT_FALSE(committed(app, teacher, id)) << "the text was saved before the editor closed";
  }
  EXPECT_TRUE(shown_board(app, student).previews().texts.empty())
      << "the student sees a preview of its own box";
  shoot(teacher, "relay-student-text-live");

  on_students_board(
      [](scene::Board& b, gui::Window&, scene::Board::Cx& cx) { b.texts().finish(b, cx); });
  ASSERT_TRUE(until([&] {
    const scene::SceneObject* saved = shown_board(app, teacher).model.doc.get(id);
    return saved && saved->as<scene::TextContent>() &&
           saved->as<scene::TextContent>()->text == "我是学生" && texts_on_teachers_board().empty();
  })) << "the saved text did not replace the preview";
  EXPECT_EQ(v(student).state.proposals_resent, 0u) << "the text was saved only when sent again";
}

TEST_F(RoomLiveRelay, TheStudentsPointerMovesOnTheTeachersBoardBadgedStudentAndGoesOffIt) {
  ASSERT_NO_FATAL_FAILURE(both_over_relay());
  const auto board = app.read(v(student).classroom).board;
  board.update(app, [](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Pen);
    cx.notify();
  });
  const auto own = [&] { return shown_board(app, student).input().pointer; };
  const auto follows = [&] {
    const auto& marks = pointers_on_teachers_board();
    return own() && marks.size() == 1 && marks[0].name == "学生" && marks[0].x == own()->x &&
           marks[0].y == own()->y;
  };
  point_on_students_board(0.4f, 0.5f);
  ASSERT_TRUE(until(follows)) << "no pointer badged 学生 where the student points";
  EXPECT_FALSE(pointers_on_teachers_board()[0].eraser);
  shoot(teacher, "relay-student-pointer");
  point_on_students_board(0.7f, 0.3f);
  ASSERT_TRUE(until(follows)) << "the pointer did not follow the student's mouse";
  student.driver->mouse_move({1, 1});
  ASSERT_TRUE(until([&] { return pointers_on_teachers_board().empty(); }))
      << "the pointer stayed after it left the board";
}

// The student holds the pen down, points and types at once; when the teacher withdraws its
// writing, the teacher's first pump after its room state shows the change shows none of them.
TEST_F(RoomLiveRelay, WithdrawingWritingClearsTheStudentsPreviewsOnTheTeachersNextPump) {
  ASSERT_NO_FATAL_FAILURE(both_over_relay());
  ASSERT_TRUE(until([&] { return app.read(v(student).live_document).texts.enabled; }));
  on_students_board([](scene::Board& b, gui::Window& w, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Text);
    b.texts().tool_press(b, 600, 500, std::nullopt, w, cx);
  });
  ASSERT_TRUE(shown_board(app, student).texts().editor());
  type_on_students_board("写字");
  point_on_students_board(0.3f, 0.3f);
  const auto board = app.read(v(student).classroom).board;
  const scene::Id stroke = pen_down(app, board, {200, 200}, {230, 210});
  const auto shown = [&] {
    return std::tuple(previews(app, teacher, stroke), !texts_on_teachers_board().empty(),
                      !pointers_on_teachers_board().empty());
  };
  int moves = 0;
  ASSERT_TRUE(until([&] {
    board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.pointer_move(240, 215 + float(++moves % 9));
    });
    return shown() == std::tuple(true, true, true);
  })) << "the teacher never saw the student's stroke, text and pointer at once";

  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
    r.set_board_permission_of_first_present_student(false, cx);
  });
  const auto withdrawn = [&] {
    const Json& rows = v(teacher).state.document_value()["participants"];
    return std::ranges::any_of(rows, [&](const Json& p) {
      return p["id"] == v(student).state.participant["id"] && p["canWriteBoard"] == false;
    });
  };
  // One pump per turn, the student's pen still moving.
  bool seen = false;
  for (int turn = 0; turn < 4000 && !seen; ++turn) {
    board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.pointer_move(240 + float(turn % 50), 220);
    });
    app.advance_clock(kLivePumpPeriod);
    app.run_until_idle(50ms);
    seen = withdrawn();
    if (!seen) std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(seen) << "the teacher's room state never showed the withdrawal";
  app.advance_clock(kLivePumpPeriod);
  app.run_until_idle(50ms);
  EXPECT_EQ(shown(), std::tuple(false, false, false))
      << "(stroke, text, pointer) on the teacher's first pump after";
  // Packets the student sent before its own state changed do not bring any back.
  for (int i = 0; i < 40; ++i) {
    board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
      b.model.pointer_move(300 + float(i), 240);
    });
    ASSERT_TRUE(until([] { return true; }));
    EXPECT_EQ(shown(), std::tuple(false, false, false))
        << "a preview came back after the withdrawal, turn " << i;
  }
  EXPECT_FALSE(committed(app, teacher, stroke));
}

}  // namespace
}  // namespace room::testing
