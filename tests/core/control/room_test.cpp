// The joined room over a scripted realtime client: its state readings, handles, commands,
// viewport and leaving.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/control/room/room_client.hpp"
#include "support/fake_realtime.hpp"
#include "support/room_client_probe.hpp"

namespace {

using control::room::Json;
using control::room::PublishPermissions;
using control::room::RoomState;
using control::room::Viewport;
using testing_support::FakeRealtime;
using testing_support::joined_state;

// The document is held through a pointer to const Json that other states may share, so it is
// copied, changed and put back under a new pointer. The whole session object is replaced: fields
// such as status that the new one lacks are gone.
RoomState with_session(RoomState state, const Json& session) {
  Json document = *state.document;
  document["session"] = session;
  state.document = std::make_shared<const Json>(std::move(document));
  return state;
}

TEST(RoomState, Solo) {
  // Solo needs the integer 1. The float 1.0, the text "1" and null do not qualify, nor does a
  // session without a policy.
  const std::pair<Json, bool> cases[] = {
      {Json(1), true}, {Json(1.0), false}, {Json(2), false}, {Json("1"), false}, {Json(), false}};
  for (const auto& [most, solo] : cases) {
    Json session{{"id", "s"}, {"policy", {{"maxParticipants", most}}}};
    EXPECT_EQ(with_session(joined_state(), session).is_solo(), solo) << most.dump();
  }
  EXPECT_FALSE(with_session(joined_state(), Json{{"id", "s"}}).is_solo());
}

TEST(RoomState, OpenAndEnded) {
  struct Case {
    Json status;
    bool unconfirmed, open, ended;
  };
  // Fields are status, unconfirmed, open, ended. "ending" is neither open nor ended, so the two
  // are not opposites. An unconfirmed end takes back "ended" without making the room open again. A
  // missing or non-text status reads as open.
  const Case cases[] = {
      {"live", false, true, false},  {"ending", false, false, false}, {"ended", false, false, true},
      {"ended", true, false, false}, {Json(), false, true, false},    {Json(3), false, true, false},
  };
  for (const auto& c : cases) {
    Json session{{"id", "s"}};
    // Null stands for a session with no status key at all, not for a status of null.
    if (!c.status.is_null()) session["status"] = c.status;
    RoomState state = with_session(joined_state(), session);
    state.end_unconfirmed = c.unconfirmed;
    EXPECT_EQ(state.is_open(), c.open) << c.status.dump();
    EXPECT_EQ(state.is_ended(), c.ended) << c.status.dump();
  }
}

// The three flags are audio, video and screen in the order the expectations use; each step below
// starts from a fresh state or changes one thing, so a lost flag has one cause.
TEST(RoomState, PublishPermissions) {
  RoomState state = joined_state();
  EXPECT_EQ(state.publish_permissions(), (PublishPermissions{true, true, true}));
  EXPECT_EQ(state.role(), "teacher");

  Json document = *state.document;
  // The text "true" is not the boolean true, so this permission is lost while the other two stay.
  document["mediaPlan"]["bindings"][0]["publishVideo"] = "true";
  state.document = std::make_shared<const Json>(document);
  EXPECT_EQ(state.publish_permissions(), (PublishPermissions{true, false, true}));

  RoomState no_right = joined_state();
  // The participant's own right also counts: the document is unchanged, yet the screen permission
  // goes.
  no_right.participant["canShareScreen"] = false;
  EXPECT_EQ(no_right.publish_permissions(), (PublishPermissions{true, true, false}));

  RoomState ended = with_session(joined_state(), Json{{"id", "s"}, {"status", "ended"}});
  EXPECT_EQ(ended.publish_permissions(), PublishPermissions{});
  // Publishing follows is_ended(), not is_open(): with the end unconfirmed the room is still not
  // open, but the permissions come back.
  ended.end_unconfirmed = true;
  EXPECT_EQ(ended.publish_permissions(), (PublishPermissions{true, true, true}));

  RoomState other = joined_state();
  // The document's binding does not serve another participant id, so p-2 gets nothing.
  other.participant["id"] = "p-2";
  EXPECT_EQ(other.publish_permissions(), PublishPermissions{});
  RoomState not_joined = joined_state();
  not_joined.joined = false;
  EXPECT_EQ(not_joined.publish_permissions(), PublishPermissions{});
  RoomState numbered = joined_state();
  // A role that is not text reads as empty and does not throw.
  numbered.participant["role"] = 1;
  EXPECT_EQ(numbered.role(), "");
}

TEST(Viewport, Ranges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The limits themselves are kept: x up to 1e6 either way, y from -1000 to 20000, sizes from 1 to
  // 100000. NaN needs care when changing the check, because each ordered comparison with it is
  // false: a test that rejects values below the minimum or above the maximum would let it through.
  const std::pair<Viewport, bool> cases[] = {
      {{0, 0, 1, 1}, true},        {{-1e6f, -1000, 100000, 100000}, true},
      {{1e6f, 20000, 1, 1}, true}, {{1.1e6f, 0, 10, 10}, false},
      {{0, -1001, 10, 10}, false}, {{0, 20001, 10, 10}, false},
      {{0, 0, 0.5f, 10}, false},   {{0, 0, 10, 100001}, false},
      {{nan, 0, 10, 10}, false},   {{0, inf, 10, 10}, false},
      {{0, 0, nan, 10}, false},
  };
  for (const auto& [v, kept] : cases) {
    EXPECT_EQ(control::room::viewport_kept(v, "teacher"), kept)
        << v.x << " " << v.y << " " << v.width;
  }
  // The role must match "teacher" exactly, including case; a good viewport does not make up for
  // it.
  EXPECT_FALSE(control::room::viewport_kept({0, 0, 10, 10}, "student"));
  EXPECT_FALSE(control::room::viewport_kept({0, 0, 10, 10}, "Teacher"));
}

// The test and the room's link share one FakeRealtime, so changing fake_->state after the room is
// made changes what the room reads next.
class Room : public ::testing::Test {
 protected:
  void SetUp() override { fake_->state = joined_state(); }
  control::room::RoomClient room() {
    return control::room::RoomClientProbe::make(control_, "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11",
                                                std::make_unique<testing_support::FakeLink>(fake_));
  }
  control::ControlClient control_ =
      *control::ControlClient::create("https://classroom.example.com");
  std::shared_ptr<FakeRealtime> fake_ = std::make_shared<FakeRealtime>();
};

TEST_F(Room, HandleCarriesTheSessionAndConnection) {
  auto room = this->room();
  auto handle = room.handle();
  ASSERT_TRUE(handle) << handle.error();
  EXPECT_EQ(handle->session_id, "s-1");
  EXPECT_EQ(handle->connectionId, "c-1");
  EXPECT_EQ(handle->leaseTerm, "3");
  EXPECT_EQ(handle->tenant, "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11");
  // The handle points at the same realtime client as the room, not at a copy.
  EXPECT_EQ(handle->realtime.get(), fake_.get());
  EXPECT_EQ(room.ids(),
            (std::pair<std::string, std::string>{"https://classroom.example.com/",
                                                 "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11"}));
}

TEST_F(Room, HandleRefusals) {
  auto room = this->room();
  fake_->state = with_session(joined_state(), Json{{"id", 7}});
  EXPECT_EQ(room.handle().error(), "课堂编号无效");
  fake_->state = with_session(joined_state(), Json{{"id", "s"}, {"status", "ended"}});
  EXPECT_EQ(room.handle().error(), "请先连接课堂");
  // The status is still "ended"; the unconfirmed flag alone makes a handle available again.
  fake_->state.end_unconfirmed = true;
  EXPECT_TRUE(room.handle());  // still counts as not ended
  fake_->state_broken = true;
  EXPECT_EQ(room.handle().error(), "课堂状态不可用");
  // Cleared first, so that the next refusal can come only from the lock. The lock is broken last
  // because nothing here mends it.
  fake_->state_broken = false;
  control::room::RoomClientProbe::break_lock(room);
  EXPECT_EQ(room.handle().error(), "课堂连接不可用");
}

TEST_F(Room, LeaveOnce) {
  auto room = this->room();
  room.leave();
  const RoomState left = room.state();
  EXPECT_FALSE(left.joined);
  EXPECT_TRUE(left.left);
  // The first leave moves the revision to 2 and sets left as well as clearing joined. A second
  // leave must change nothing, so the revision stays 2.
  EXPECT_EQ(left.revision, 2u);
  room.leave();
  EXPECT_EQ(room.state().revision, 2u);
  EXPECT_EQ(room.handle().error(), "请先连接课堂");
  EXPECT_EQ(room.state().publish_permissions(), PublishPermissions{});
}

TEST_F(Room, CommandsViewportAndPump) {
  auto room = this->room();
  ASSERT_TRUE(room.send_command("session.end", Json::object()));
  ASSERT_EQ(fake_->commands.size(), 1u);
  EXPECT_EQ(fake_->commands[0].first, "control/session.end");
  fake_->queue_full = true;
  EXPECT_EQ(room.send_command("chat.send", Json{{"text", "你好"}}).error(), "同步队列繁忙");

  // Half a unit wide is below the minimum of 1, so this one is dropped without an error and the
  // next is the single entry recorded.
  room.set_board_viewport({0, 0, 0.5f, 10});
  room.set_board_viewport({10, 20, 800, 600});
  ASSERT_EQ(fake_->viewports.size(), 1u);
  EXPECT_EQ(fake_->viewports[0].width, 800);
  // The role is read at each call, so a viewport that was just accepted is now dropped.
  fake_->state.participant["role"] = "student";
  room.set_board_viewport({10, 20, 800, 600});
  EXPECT_EQ(fake_->viewports.size(), 1u);

  room.pump_transport(nullptr);
  EXPECT_EQ(fake_->pumps, 1);
}

TEST_F(Room, BrokenLockStopsTheProgramOutsideHandle) {
  // In this style the child process runs the test binary afresh instead of continuing from a fork,
  // which matters when threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto room = this->room();
  control::room::RoomClientProbe::break_lock(room);
  // The death happens in a child process, so the room is still there for the next check. The empty
  // pattern accepts any output. handle() differs: it returns an error for the same broken lock.
  EXPECT_DEATH(room.state(), "");
  EXPECT_DEATH(room.leave(), "");
}

TEST_F(Room, StateSharesTheLargeParts) {
  auto room = this->room();
  const RoomState a = room.state();
  const RoomState b = room.state();
  // Equal addresses show that two readings share one document and one scene, so taking a state
  // does not copy them.
  EXPECT_EQ(a.document.get(), b.document.get());
  EXPECT_EQ(a.scene.get(), b.scene.get());
}

TEST(RoomPolicy, KeyOrder) {
  // Comparing the dumped text makes the key order count. The solo policy's integer 1 is the value
  // that is_solo() looks for.
  EXPECT_EQ(base::json::dump(control::room::RoomClient::session_policy(false)),
            R"({"maxParticipants":2,"provider":"trtc","allowStudentBoard":false,)"
            R"("allowStudentScreen":false,"recordingDefault":false,"aiDefault":false,)"
            R"("consentPolicyVersion":"1"})");
  EXPECT_EQ(control::room::RoomClient::session_policy(true)["maxParticipants"], 1);
}

}  // namespace
