// Live ink between the two room views of one class: a stroke still being drawn shows on the
// other side's board, and gives way to the committed ink object when it arrives.
#include <algorithm>
#include <cmath>

#include "room_class.hpp"

namespace room::testing {
namespace {

bool previews(const gui::App& app, const Side& s, const scene::Id& id) {
  const auto& strokes = app.read(app.read(s.view).classroom).board;
  const auto& list = app.read(strokes).previews().strokes;
  return std::ranges::any_of(list, [&](const auto& p) { return p.id == id; });
}
// A pen stroke begun on the board and moved once, still in progress: its id.
scene::Id pen_down(gui::App& app, const gui::Entity<scene::Board>& board, scene::Vec2 at, scene::Vec2 to) {
  scene::Id id;
  board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(at.x, at.y);
    b.model.pointer_move(to.x, to.y);
    id = std::get<scene::gesture::Ink>(b.model.gesture).id;
  });
  return id;
}
bool committed(const gui::App& app, const Side& s, const scene::Id& id) {
  return app.read(app.read(app.read(s.view).classroom).board).model.doc.get(id) != nullptr;
}

TEST_F(RoomClass, TheTeachersStrokeGrowsOnTheStudentsBoardThenGivesWayToTheCommit) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  const auto board = app.read(v(teacher).classroom).board;
  const scene::Id id = pen_down(app, board, {400, 300}, {410, 304});
  ASSERT_TRUE(until([&] { return previews(app, student, id); }))
      << "no preview while the pen is down";
  EXPECT_FALSE(committed(app, student, id));
  auto preview_points = [&] {
    const auto& list = app.read(app.read(v(student).classroom).board).previews().strokes;
    return list.empty() ? std::size_t{0} : list.front().points.size();
  };
  const std::size_t before = preview_points();
  board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    for (int i = 1; i <= 40; ++i) b.model.pointer_move(410.0f + 8 * i, 304 + 40 * std::sin(0.3f * i));
  });
  ASSERT_TRUE(until([&] { return preview_points() > before; })) << "the preview does not grow";
  EXPECT_FALSE(committed(app, student, id)) << "the stroke was committed before the pen was lifted";
  student.driver->draw();
  shoot(student, "live-stroke-preview");

  board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
  ASSERT_TRUE(until([&] { return committed(app, student, id) && !previews(app, student, id); }))
      << "the committed stroke did not replace the preview";
  for (int i = 0; i < 20; ++i) {
    app.advance_clock(kLivePumpPeriod);
    app.run_until_idle();
    EXPECT_FALSE(previews(app, student, id)) << "a late re-send of the committed stroke came back";
  }
}

TEST_F(RoomClass, WithdrawingTheStudentsBoardRightRemovesItsPreviewFromTheTeachersBoard) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  const auto board = app.read(v(student).classroom).board;
  const scene::Id id = pen_down(app, board, {60, 60}, {90, 80});
  ASSERT_TRUE(until([&] { return previews(app, teacher, id); }));
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.set_board_permission_of_first_present_student(false, cx); });
  // The preview goes on the teacher's first pump after its state shows the change.
  ASSERT_TRUE(until([&] {
    const Json& rows = v(teacher).state.document_value()["participants"];
    const bool withdrawn = std::ranges::any_of(rows, [&](const Json& p) {
      return p["id"] == v(student).state.participant["id"] && p["canWriteBoard"] == false;
    });
    return withdrawn;
  }));
  app.advance_clock(kLivePumpPeriod);
  app.run_until_idle();
  EXPECT_FALSE(previews(app, teacher, id));
  EXPECT_FALSE(committed(app, teacher, id));
}

TEST_F(RoomClass, EachSideSeesTheOthersPointerWithItsRole) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  auto board_of = [&](const Side& s) { return app.read(v(s).classroom).board; };
  // The mouse over a side's board at a fraction of it, with the tool in hand.
  auto point_at = [&](Side& s, float fx, float fy, scene::Tool tool) {
    board_of(s).update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      b.model.set_tool(tool);
      cx.notify();
    });
    const gui::Bounds at = app.read(board_of(s)).bounds;
    s.driver->mouse_move({at.origin.x + fx * at.size.width, at.origin.y + fy * at.size.height});
    s.driver->draw();
  };
  auto marks = [&](const Side& s) { return app.read(board_of(s)).previews().pointers; };
  auto own = [&](const Side& s) { return app.read(board_of(s)).input().pointer; };
  point_at(teacher, 0.5f, 0.4f, scene::Tool::Pen);
  point_at(student, 0.6f, 0.5f, scene::Tool::Eraser);
  ASSERT_TRUE(until([&] { return marks(student).size() == 1 && marks(teacher).size() == 1; }));
  ASSERT_TRUE(own(teacher));
  EXPECT_EQ(marks(student)[0].name, "老师");
  EXPECT_EQ(marks(student)[0].x, own(teacher)->x);
  EXPECT_FALSE(marks(student)[0].eraser);
  EXPECT_EQ(marks(teacher)[0].name, "学生");
  EXPECT_TRUE(marks(teacher)[0].eraser);

  // Moving shows the new place; a pointer off the board goes out hidden and the mark goes.
  point_at(teacher, 0.3f, 0.3f, scene::Tool::Pen);
  const float moved = own(teacher)->x;
  ASSERT_TRUE(until([&] { return !marks(student).empty() && marks(student)[0].x == moved; }));
  teacher.driver->mouse_move({1, 1});
  ASSERT_TRUE(until([&] { return marks(student).empty(); }));
}

// A transport in a given state that carries a stream only when told.
class StateTransport final : public realtime::EventTransport {
 public:
  StateTransport(realtime::TransportState state, bool carries) : state_(state), carries_(carries) {}
  realtime::TransportState state() override { return state_; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override {
    return carries_ ? std::optional<std::size_t>(910) : std::nullopt;
  }
  std::expected<void, realtime::SendError> send(realtime::MessageKind, bool, std::span<const std::uint8_t>) override {
    return {};
  }
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind) override { return std::nullopt; }
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}

 private:
  realtime::TransportState state_;
  bool carries_;
};

TEST_F(RoomClass, TheLiveChannelOpensOnlyOverThisRoomsConnectedCall) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  const RoomView& view = v(teacher);
  const auto& media = app.read(teacher.media);
  const auto connected = std::make_shared<StateTransport>(realtime::TransportState::Connected, true);
  using Edit = std::function<void(Json& document)>;
  struct Case {
    const char* name;
    Edit edit;
    std::string call_id;
    std::shared_ptr<realtime::EventTransport> transport;
    bool opens;
  };
  const auto plan = [](const char* key, Json value) {
    return Edit([key, value](Json& d) { d["mediaPlan"][key] = value; });
  };
  const Edit none = [](Json&) {};
  const Case cases[] = {
      {"this room's call", none, view.call_id, connected, true},
      {"an epoch with a plus sign", plan("mediaEpoch", "+42"), view.call_id, connected, true},
      {"ended", [](Json& d) { d["session"]["status"] = "ended"; }, view.call_id, connected, false},
      {"another call", none, view.call_id + "-other", connected, false},
      {"another provider", plan("provider", "janus"), view.call_id, connected, false},
      {"another provider room", plan("providerRoomId", "room_other"), view.call_id, connected, false},
      {"a session id that is no uuid", [](Json& d) { d["session"]["id"] = "class-1"; }, view.call_id, connected, false},
      {"an epoch that is no number", plan("mediaEpoch", "8e09830c"), view.call_id, connected, false},
      {"an epoch beyond 64 bits", plan("mediaEpoch", "18446744073709551616"), view.call_id, connected, false},
      {"an epoch as a number", plan("mediaEpoch", 7), view.call_id, connected, false},
      {"a transport still connecting", none, view.call_id,
       std::make_shared<StateTransport>(realtime::TransportState::Connecting, true), false},
      {"a transport without the stream", none, view.call_id,
       std::make_shared<StateTransport>(realtime::TransportState::Connected, false), false},
  };
  for (const Case& c : cases) {
    control::room::RoomState state = view.state;
    Json document = state.document_value();
    c.edit(document);
    state.document = std::make_shared<const Json>(std::move(document));
    const auto channel = live_channel_for(state, media, c.call_id, c.transport, realtime::MessageKind::LiveInk);
    EXPECT_EQ(channel.has_value(), c.opens) << c.name;
    if (channel && std::string_view(c.name) == "an epoch with a plus sign") {
      EXPECT_EQ(channel->scope.media_epoch, 42u);
    }
  }
  control::room::RoomState left = view.state;
  left.joined = false;
  EXPECT_FALSE(live_channel_for(left, media, view.call_id, connected, realtime::MessageKind::LiveInk)) << "not joined";
}

}  // namespace
}  // namespace room::testing
