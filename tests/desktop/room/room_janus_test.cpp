// Two live room views, teacher and student, in one class of the local classroom service with
// its own Janus, in a network namespace of this test: the grants the views ask for name the
// media server and the feeds, the real engine joins with synthetic camera and microphone, and a
// 40 s grant is renewed in the call; each tile shows the other's picture, and the teacher's
// "action-audio" on the student's tile turns the student's microphone mark to "mic-off" on both
// sides; over the call's room messages, live ink at full rate leaves the class's events their share.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "support/local_class.hpp"
#include "core/checks/live_parts.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/webrtc_call_sdk.hpp"
#include "desktop/room/room_rules.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "desktop/room/room_view.hpp"
#include "janus/janus_child.hpp"
#include "local_service.hpp"
#include "support/call/engine_leaks.hpp"
#include "support/call/media_namespace.hpp"


namespace room::testing {
namespace {

using control::ControlClient;
using namespace std::chrono_literals;

struct Side {
  std::optional<ControlClient> client;
  gui::Entity<scene::media::MediaSession> media;
  gui::Entity<RoomView> view;
  gui::WindowHandle<RoomView> window;
  std::optional<gui::TestDriver> driver;
  std::vector<std::string> records;
};

class RoomJanus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
  }

  // Both in the lesson's room; the grants last `grant_seconds`, else the service's own term.
  // `loopback`: the class's events and live packets between the two views in-process, else
  // over the call's own room messages.
  void open_class(std::optional<int> grant_seconds = std::nullopt, bool loopback = true) {
    if (!janus_child::installed()) GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ready_) << why_;
    ASSERT_TRUE(native::call::webrtc::WebRtcCallSdk::available()) << "GStreamer's webrtc elements are missing";
    service.emplace(std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                             "--media-interface", testing_support::kMediaInterface});
    if (grant_seconds) service->set_classroom(Json{{"expiresIn", *grant_seconds}});
    // The media server comes from each grant.
    native::call::set_sdk_factory([] {
      return std::make_shared<native::call::webrtc::WebRtcCallSdk>(native::call::webrtc::Options{});
    });
    teacher.client.emplace(*ControlClient::create(service->address()));
    student.client.emplace(*ControlClient::create(service->address()));
    ASSERT_TRUE(control::dev_login(*teacher.client, "teacher"));
    ASSERT_TRUE(control::dev_login(*student.client, "student"));
    const auto setup = testing_support::make_local_class(*teacher.client, *student.client, "直播课堂");
    ASSERT_TRUE(setup) << setup.error();
    app.set_assets(::app::assets());
    for (auto [side, opens] : {std::pair{&teacher, true}, std::pair{&student, false}}) {
      auto joined = control::room::RoomClient::join(
          live.open, *side->client,
          {setup->tenant, setup->lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
      ASSERT_TRUE(joined) << joined.error();
      side->media = app.new_entity<scene::media::MediaSession>([](scene::media::MediaSession::Cx& cx) {
        scene::media::MediaServices services;
        services.beep = [] {};
        services.record = [](std::string_view, Json) {};
        return scene::media::MediaSession(cx, std::move(services));
      });
      RoomServices services;
      services.keep_awake = [](bool) {};
      services.record = [side](std::string_view event, Json) { side->records.emplace_back(event); };
      services.arguments = std::vector<std::string>{std::string(kMediaSmokeArgument)};
      services.device_check_env = std::optional<std::string>("0");
      services.recording.folder = std::optional<std::filesystem::path>();
      gui::WindowOptions o;
      o.size = {1300, 900};
      side->window = app.open_window<RoomView>(o, [&](gui::Window&, gui::App& a) {
        side->view = a.new_entity<RoomView>([&](RoomView::Cx& cx) {
          return RoomView::make(std::move(*joined), opens ? "老师" : "学生", setup->course_id,
                                side->media, cx, std::move(services));
        });
        return side->view;
      });
    }
    if (loopback) RoomView::link_loopback_peer(teacher.view, student.view, app);
    for (Side* side : {&teacher, &student}) {
      side->driver.emplace(app, side->window);
      side->driver->draw();
    }
  }
  void TearDown() override {
    for (Side* side : {&teacher, &student}) side->driver.reset();
    for (Side* side : {&teacher, &student}) {
      if (side->view) side->view.update(app, [](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
    }
    (void)until([&] { return app.read(teacher.media).phase() != 2 && app.read(student.media).phase() != 2; }, 0s, 10s);
    for (Side* side : {&teacher, &student}) side->view = {};
    app.run_until_idle();
    native::call::set_sdk_factory({});
    service.reset();
  }

  // The manual clock in status-poll steps, `pace` of it per real 5 ms, until done or `limit`
  // of real time has passed.
  bool until(const std::function<bool()>& done, gui::Duration pace = 16ms,
             std::chrono::seconds limit = 40s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      app.advance_clock(pace == gui::Duration::zero() ? 16ms : pace);
      app.run_until_idle();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  const RoomView& v(const Side& s) const { return app.read(s.view); }
  bool in_call(const Side& s) const { return v(s).call_is_ours(app) && app.read(s.media).phase() == 2; }
  // The lines of the dump under a camera tile; tile 0 is one's own, tile 1 the other's.
  std::string tile(Side& s, int index) {
    return gui::block_in_dump(s.driver->dump(), "camera[" + std::to_string(index) + "]");
  }
  // The tile whose name tag reads "我".
  int own_tile(Side& s) {
    for (int i = 0; i < 4; ++i)
      if (tile(s, i).find("\"我\"") != std::string::npos) return i;
    return -1;
  }
  bool picture_in(Side& s, int index) { return tile(s, index).find("#tile-picture") != std::string::npos; }
  bool mic_off_in(Side& s, int index) { return tile(s, index).find("#mic-off") != std::string::npos; }
  // Both windows drawn every turn, as the screen would be.
  bool drawn_until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    return until([&] {
      for (Side* side : {&teacher, &student}) side->driver->draw();
      return done();
    }, 16ms, limit);
  }
  int count(const Side& s, std::string_view event) const {
    return static_cast<int>(std::ranges::count(s.records, std::string(event)));
  }

  std::optional<testing_support::LocalService> service;
  checks::LiveParts live = checks::loopback_parts();
  gui::App app{{.manual_clock = true}};
  Side teacher, student;
  static inline bool ready_ = false;
  static inline std::string why_;
};

TEST_F(RoomJanus, BothViewsJoinTheClassCallAndA40SecondGrantIsRenewedInIt) {
  open_class(40);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).notice << " / " << v(student).notice << "\n"
      << app.read(teacher.media).status.dump() << "\n"
      << app.read(student.media).status.dump();
  EXPECT_EQ(v(teacher).notice, "") << "the local Janus rooms are protected";
  ASSERT_TRUE(v(teacher).grant_expires_at);
  const auto first_expiry = *v(teacher).grant_expires_at;
  // Under two minutes left: renewed at half of it, about 20 s on, in the call.
  ASSERT_TRUE(until([&] { return *v(teacher).grant_expires_at != first_expiry; }, 200ms))
      << v(teacher).notice;
  EXPECT_TRUE(in_call(teacher)) << "the renewal keeps the call";
  EXPECT_EQ(count(teacher, "grant-ready"), 1) << "renewed, not joined again";
  EXPECT_EQ(v(teacher).notice, "");
}

TEST_F(RoomJanus, EachTileShowsTheOthersPictureAndTheTeachersMuteHoldsOnBothSides) {
  open_class();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).notice << " / " << v(student).notice << "\n" << app.read(teacher.media).status.dump() << "\n" << app.read(student.media).status.dump();
  ASSERT_TRUE(drawn_until([&] { return picture_in(teacher, 1) && picture_in(student, 1); }, 30s))
      << "teacher's tile of the student:\n" << tile(teacher, 1) << "\nstudent's tile of the teacher:\n"
      << tile(student, 1);

  // The student's microphone is allowed from the start: its tone shows as speaking at the
  // teacher's, without the "mic-off" mark.
  ASSERT_TRUE(drawn_until([&] {
    return !mic_off_in(teacher, 1) && tile(teacher, 1).find("#speaking-ring") != std::string::npos;
  })) << tile(teacher, 1);
  const auto at = teacher.driver->bounds(gui::ElementId(gui::SharedString("camera"), 1));
  ASSERT_TRUE(at);
  teacher.driver->mouse_move({at->origin.x + 50, at->origin.y + 40});
  teacher.driver->draw();
  ASSERT_TRUE(teacher.driver->click(gui::ElementId("action-audio"))) << tile(teacher, 1);
  ASSERT_TRUE(drawn_until([&] { return mic_off_in(teacher, 1) && mic_off_in(student, own_tile(student)); }))
      << "teacher sees:\n" << tile(teacher, 1) << "\nstudent sees:\n" << tile(student, own_tile(student));
  EXPECT_FALSE(v(student).state.participant.value("canPublishAudio", true));
  // The student's own call stops sending sound.
  EXPECT_TRUE(until([&] { return !app.read(student.media).status.value("mic", true); }, 16ms, 10s))
      << app.read(student.media).status.dump();
}

// The teacher's pen, pointer and live stroke at full rate over the call's room messages: the
// pump keeps its sends inside the room's budget, so the stroke's commit on the class's events
// goes through on its first send.
TEST_F(RoomJanus, LiveInkAtFullRateLeavesTheClassEventsTheirShareOfRoomMessages) {
  open_class(std::nullopt, false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).notice << " / " << v(student).notice;
  const auto room_messages = [&](const Side& s) -> transport::trtc::TrtcTransport* {
    const auto& call = app.read(s.media).call;
    if (!call || !call->transport) return nullptr;
    auto* path = call->transport.get();
    if (auto* dual = dynamic_cast<transport::dual::DualTransport*>(path)) path = &dual->media_path();
    return dynamic_cast<transport::trtc::TrtcTransport*>(path);
  };
  ASSERT_TRUE(room_messages(teacher));
  ASSERT_TRUE(until([&] { return v(teacher).live_channel(realtime::MessageKind::LiveInk, app).has_value(); }));
  ASSERT_TRUE(v(teacher).live_channel(realtime::MessageKind::LiveInk, app)->room_messages);

  const auto board = app.read(v(teacher).classroom).board;
  const gui::Bounds at = app.read(board).bounds;
  board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Pen);
    cx.notify();
  });
  const auto spot = [&](int i) {
    return gui::Point{at.origin.x + 100 + float(i % 300), at.origin.y + 100 + 60 * std::sin(0.05f * float(i))};
  };
  teacher.driver->draw();
  teacher.driver->mouse_down(spot(0));
  teacher.driver->mouse_move(spot(1), gui::MouseButton::Left);
  ASSERT_TRUE(std::holds_alternative<scene::gesture::Ink>(app.read(board).model.gesture)) << "the pen went down nowhere";
  const scene::Id id = std::get<scene::gesture::Ink>(app.read(board).model.gesture).id;
  const auto previewed = [&] {
    const auto& list = app.read(app.read(v(student).classroom).board).previews().strokes;
    return std::ranges::any_of(list, [&](const auto& p) { return p.id == id; });
  };
  // Every pump a new pen point and a new pointer place: ink and cursor each want every gate.
  int step = 0;
  bool pen_held = true;
  std::size_t most_in_window = 0;
  const auto move = [&] {
    ++step;
    teacher.driver->mouse_move(spot(step), pen_held ? std::optional(gui::MouseButton::Left) : std::nullopt);
    for (Side* side : {&teacher, &student}) side->driver->draw();
    teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) {
      most_in_window = std::max(most_in_window, r.live_shared.budget.in_window(app.foreground().now()));
      (void)cx;
    });
  };
  ASSERT_TRUE(until([&] { move(); return previewed() && step > 200; })) 
      << "no live stroke at the student; live sends in a second " << most_in_window;
  teacher.driver->mouse_up(spot(step));
  pen_held = false;
  // The pointer goes on moving over the board while the commit travels.
  const auto committed = [&] {
    return app.read(app.read(app.read(student.view).classroom).board).model.doc.get(id) != nullptr;
  };
  ASSERT_TRUE(until([&] { move(); return committed(); })) << "the stroke's commit never reached the student";
  EXPECT_EQ(room_messages(teacher)->busy_refusals(realtime::MessageKind::RealtimeEvents), 0u)
      << "the class's events were refused for the budget";
  EXPECT_LE(most_in_window, workspace::room::live::LiveSendBudget::kLiveShare);
  EXPECT_GT(most_in_window, 0u) << "the live packets never went over room messages";
}

}  // namespace
}  // namespace room::testing
