// Two live room views, teacher and student, in one class of the local classroom service with
// its own Janus, in a network namespace of this test: the grants the views ask for name the
// media server and the feeds, the real engine joins with synthetic camera and microphone, and a
// 40 s grant is renewed in the call; each tile shows the other's picture, and the teacher's
// "action-audio" on the student's tile turns the student's microphone mark to "mic-off" on both
// sides; over the call's room messages, live ink at full rate leaves the class's events their
// share, and a student's forged eraser pass cuts nothing of the teacher's; a granted student's
// stroke reaches the teacher and the class's refusal of a student's delete is answered.
#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "core/checks/live_parts.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/scene/objects.hpp"
#include "core/realtime/live/erase_live.hpp"
#include "core/scene/eraser.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/classroom/stage_windows.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/screen_source.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#include "desktop/room/room_rules.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/workspace/classroom_screen/classroom_screen.hpp"
#include "desktop/workspace/room/live/writers.hpp"
#include "janus/janus_child.hpp"
#include "local_service.hpp"
#include "support/call/engine_leaks.hpp"
#include "support/call/media_namespace.hpp"
#include "support/call/x_server.hpp"
#include "support/local_class.hpp"
#include "support/pdf_fixture.hpp"

namespace room::testing {
namespace {

using control::ControlClient;
using namespace std::chrono_literals;

struct Side {
  std::optional<ControlClient> client;
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<RoomView> view;
  gui::WindowHandle<RoomView> window;
  std::optional<gui::TestDriver> driver;
  std::vector<std::string> records;
  // Runs as each event is recorded, inside the step that records it.
  std::function<void(std::string_view)> on_record;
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
    if (!janus_child::installed())
      GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ready_) << why_;
    ASSERT_TRUE(native::call::webrtc::engine::WebRtcCallSdk::available())
        << "GStreamer's webrtc elements are missing";
    service.emplace(std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                             "--media-interface",
                                             testing_support::kMediaInterface});
    if (grant_seconds) service->set_classroom(Json{{"expiresIn", *grant_seconds}});
    // The media server comes from each grant.
    native::call::set_sdk_factory([] {
      return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
          native::call::webrtc::engine::Options{});
    });
    teacher.client.emplace(*ControlClient::create(service->address()));
    student.client.emplace(*ControlClient::create(service->address()));
    ASSERT_TRUE(control::dev_login(*teacher.client, "teacher"));
    ASSERT_TRUE(control::dev_login(*student.client, "student"));
    const auto setup =
        testing_support::make_local_class(*teacher.client, *student.client, "直播课堂");
    ASSERT_TRUE(setup) << setup.error();
    app.set_assets(::app::assets());
    for (auto [side, opens] : {std::pair{&teacher, true}, std::pair{&student, false}}) {
      auto joined = control::room::RoomClient::join(
          live.open, *side->client,
          {setup->tenant, setup->lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
      ASSERT_TRUE(joined) << joined.error();
      side->media =
          app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
            call_session::MediaServices services;
            services.beep = [] {};
            services.record = [](std::string_view, Json) {};
            return call_session::MediaSession(cx, std::move(services));
          });
      RoomServices services;
      services.keep_awake = [](bool) {};
      services.record = [side](std::string_view event, Json) {
        side->records.emplace_back(event);
        if (side->on_record) side->on_record(event);
      };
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
      if (side->view)
        side->view.update(app, [](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
    }
    (void)until(
        [&] {
          return app.read(teacher.media).phase() != 2 && app.read(student.media).phase() != 2;
        },
        0s, 10s);
    for (Side* side : {&teacher, &student}) side->view = {};
    app.run_until_idle();
    native::call::set_sdk_factory({});
    service.reset();
    if (x) {
      native::call::webrtc::set_screen_source_factory({});
      ::unsetenv("WEXA_MEDIA_SCREEN_CAPTURE");
      ::unsetenv("DISPLAY");
    }
  }

  // The manual clock in status-poll steps, `pace` of it per real 5 ms, until done or `limit`
  // of real time has passed. Background jobs are waited for only briefly: a board upload holds
  // its job until the teacher answers, and the proposal and its answer move only through the
  // transport pumps, which run on this thread.
  bool until(const std::function<bool()>& done, gui::Duration pace = 16ms,
             std::chrono::seconds limit = 40s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      app.advance_clock(pace == gui::Duration::zero() ? 16ms : pace);
      app.run_until_idle(50ms);
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  const RoomView& v(const Side& s) const { return app.read(s.view); }
  bool in_call(const Side& s) const {
    return v(s).call_is_ours(app) && app.read(s.media).phase() == 2;
  }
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
  bool picture_in(Side& s, int index) {
    return tile(s, index).find("#tile-picture") != std::string::npos;
  }
  bool mic_off_in(Side& s, int index) {
    return tile(s, index).find("#mic-off") != std::string::npos;
  }
  // Both windows drawn every turn, as the screen would be.
  bool drawn_until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    return until(
        [&] {
          for (Side* side : {&teacher, &student}) side->driver->draw();
          return done();
        },
        16ms, limit);
  }
  const scene::Board& board(const Side& s) const {
    return app.read(app.read(v(s).classroom).board);
  }
  int stage_windows(const Side& s) const {
    return static_cast<int>(board(s).model.doc.windows.size());
  }
  // The lines of the dump under stage window `index`; the index among the board's records of
  // the stage window showing `user`, or -1.
  std::string stage(Side& s, int index) {
    return gui::block_in_dump(s.driver->dump(), "stage-video[" + std::to_string(index) + "]");
  }
  int stage_of(const Side& s, const std::string& user) const {
    int index = 0;
    for (const auto& w : board(s).model.doc.windows) {
      const auto feed = classroom::stage_feed(w);
      if (!feed) continue;
      if (feed->second == user) return index;
      ++index;
    }
    return -1;
  }
  int tile_named(Side& s, std::string_view quoted) {
    for (int i = 0; i < 4; ++i)
      if (tile(s, i).find(quoted) != std::string::npos) return i;
    return -1;
  }
  void hover(Side& s, const gui::ElementId& id) {
    const auto at = s.driver->bounds(id);
    ASSERT_TRUE(at);
    s.driver->mouse_move({at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2});
    s.driver->draw();
  }
  // "收回画面" on the stage window showing `user`.
  void recall(Side& s, const std::string& user) {
    const int i = stage_of(s, user);
    ASSERT_GE(i, 0);
    hover(s, gui::ElementId(gui::SharedString("stage-video"), static_cast<std::size_t>(i)));
    ASSERT_TRUE(s.driver->click(gui::ElementId("action-close"))) << stage(s, i);
  }
  std::string windows_of(const Side& s) const {
    std::string out;
    for (const auto& w : board(s).model.doc.windows) out += w.content.dump() + " ";
    return out;
  }
  // The call's room-message path of a side, under the dual transport when there is one.
  transport::trtc::TrtcTransport* room_messages(const Side& s) const {
    const auto& call = app.read(s.media).call;
    if (!call || !call->transport) return nullptr;
    auto* path = call->transport.get();
    if (auto* dual = dynamic_cast<transport::dual::DualTransport*>(path))
      path = &dual->media_path();
    return dynamic_cast<transport::trtc::TrtcTransport*>(path);
  }
  void shoot_both(const std::string& name) {
    const char* dir = std::getenv("PELU_SHOTS");
    if (!dir) return;
    teacher.driver->save_png(std::string(dir) + "/teacher-" + name + ".png");
    student.driver->save_png(std::string(dir) + "/student-" + name + ".png");
  }
  int count(const Side& s, std::string_view event) const {
    return static_cast<int>(std::ranges::count(s.records, std::string(event)));
  }

  // Before the rest: the call hosts end before their X server does.
  std::optional<testing_support::XServer> x;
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
      << v(teacher).call.notice << " / " << v(student).call.notice << "\n"
      << app.read(teacher.media).status.dump() << "\n"
      << app.read(student.media).status.dump();
  EXPECT_EQ(v(teacher).call.notice, "") << "the local Janus rooms are protected";
  ASSERT_TRUE(v(teacher).call.expires_at);
  const auto first_expiry = *v(teacher).call.expires_at;
  // Under two minutes left: renewed at half of it, about 20 s on, in the call. A turn of two
  // views in a call costs a quarter of a second under the sanitizers, more on a busy machine:
  // the clock moves in long steps and the real limit leaves room.
  ASSERT_TRUE(until([&] { return *v(teacher).call.expires_at != first_expiry; }, 500ms, 150s))
      << v(teacher).call.notice;
  EXPECT_TRUE(in_call(teacher)) << "the renewal keeps the call";
  EXPECT_EQ(count(teacher, "grant-ready"), 1) << "renewed, not joined again";
  EXPECT_EQ(v(teacher).call.notice, "");
}

TEST_F(RoomJanus, EachTileShowsTheOthersPictureAndTheTeachersMuteHoldsOnBothSides) {
  open_class();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice << "\n"
      << app.read(teacher.media).status.dump() << "\n"
      << app.read(student.media).status.dump();
  // The teacher's board puts both pictures up; each side asks its column to list them too.
  for (Side* side : {&teacher, &student}) {
    ASSERT_TRUE(drawn_until([&] {
      return side->driver->bounds(gui::ElementId("toggle-video-strip")).has_value();
    })) << side->driver->dump();
    ASSERT_TRUE(side->driver->click(gui::ElementId("toggle-video-strip")));
  }
  ASSERT_TRUE(drawn_until([&] { return picture_in(teacher, 1) && picture_in(student, 1); }, 30s))
      << "teacher's tile of the student:\n"
      << tile(teacher, 1) << "\nstudent's tile of the teacher:\n"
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
  ASSERT_TRUE(drawn_until([&] {
    return mic_off_in(teacher, 1) && mic_off_in(student, own_tile(student));
  })) << "teacher sees:\n"
      << tile(teacher, 1) << "\nstudent sees:\n"
      << tile(student, own_tile(student));
  EXPECT_FALSE(v(student).state.participant.value("canPublishAudio", true));
  // The student's own call stops sending sound.
  EXPECT_TRUE(until([&] { return !app.read(student.media).status.value("mic", true); }, 16ms, 10s))
      << app.read(student.media).status.dump();
}

// The service refuses the renewals until the grants run out, so both views leave and join
// again by themselves; the student who had muted stays muted (other classroom systems bring the
// microphone back on such a rejoin).
TEST_F(RoomJanus, AMutedStudentStaysMutedAfterTheViewRejoinsByItself) {
  open_class(40);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;
  app.update(student.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    m.set_microphone_on(false, cx);
  });
  const std::string session = v(student).state.session()["id"].get<std::string>();
  service->set_fault(
      Json{{"path", "/v1/tenants/" + service->tenant() + "/sessions/" + session + "/credentials"},
           {"status", 503},
           {"body", R"({"message":"续期暂不可用"})"}});
  // The service answers again as the grant expires, before the view asks for a new one: a
  // request refused then is not retried by itself.
  student.on_record = [&](std::string_view event) {
    if (event == "media-grant-expired") service->clear_faults();
  };
  // 40 s of the clock in long steps (see the renewal case).
  ASSERT_TRUE(until([&] { return count(student, "media-grant-expired") == 1; }, 500ms, 150s))
      << v(student).call.notice;
  EXPECT_GE(count(student, "media-grant-refresh-failed"), 1);
  ASSERT_TRUE(
      until([&] { return in_call(student) && count(student, "grant-ready") == 2; }, 16ms, 60s))
      << v(student).call.notice << "\n"
      << app.read(student.media).status.dump();
  EXPECT_FALSE(app.read(student.media).microphone_on);
  ASSERT_TRUE(until([&] { return app.read(student.media).status.contains("mic"); }));
  EXPECT_FALSE(app.read(student.media).status.value("mic", true))
      << app.read(student.media).status.dump();
}

// The teacher's board puts every call picture up on joining; the teacher takes the student's
// back, drags the student's tile onto the board, and takes it back again.
TEST_F(RoomJanus, TheTeachersDraggedTileOpensTheStageWindowOnBothSidesAndIsRecalledOnBoth) {
  open_class();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;
  const std::string pupil = app.read(student.media).user_id;
  ASSERT_FALSE(pupil.empty());
  const auto pictured = [&](Side& s) {
    const int i = stage_of(s, pupil);
    return i >= 0 && stage(s, i).find("#stage-picture") != std::string::npos;
  };
  ASSERT_TRUE(drawn_until([&] { return pictured(teacher) && pictured(student); }, 30s))
      << "teacher: " << windows_of(teacher) << "\nstudent: " << windows_of(student) << "\n"
      << teacher.driver->dump();

  // A student's stage windows are locked: no bar with "收回画面", no grips.
  hover(student, gui::ElementId(gui::SharedString("stage-video"),
                                static_cast<std::size_t>(stage_of(student, pupil))));
  EXPECT_EQ(stage(student, stage_of(student, pupil)).find("#action-close"), std::string::npos)
      << stage(student, stage_of(student, pupil));
  EXPECT_EQ(stage(student, stage_of(student, pupil)).find("#stage-grip"), std::string::npos);

  recall(teacher, pupil);
  ASSERT_TRUE(drawn_until([&] {
    return stage_of(teacher, pupil) < 0 && stage_of(student, pupil) < 0;
  })) << "teacher: "
      << windows_of(teacher) << "\nstudent: " << windows_of(student);

  // Back in the teacher's column; dragged onto the board it opens where it was dropped.
  const int tile_index = tile_named(teacher, "\"学生\"");
  ASSERT_GE(tile_index, 0) << teacher.driver->dump();
  const auto from = teacher.driver->bounds(
      gui::ElementId(gui::SharedString("camera"), static_cast<std::size_t>(tile_index)));
  const auto board_area = teacher.driver->bounds(gui::ElementId("object-drop-target"));
  ASSERT_TRUE(from && board_area);
  const gui::Point drop{board_area->origin.x + board_area->size.width / 2,
                        board_area->origin.y + board_area->size.height / 2};
  teacher.driver->drag({from->origin.x + 50, from->origin.y + 40}, drop);
  ASSERT_TRUE(drawn_until([&] { return pictured(teacher) && pictured(student); }))
      << "teacher: " << windows_of(teacher) << "\nstudent: " << windows_of(student) << "\n"
      << v(teacher).call.notice;
  const auto opened = teacher.driver->bounds(gui::ElementId(
      gui::SharedString("stage-video"), static_cast<std::size_t>(stage_of(teacher, pupil))));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->contains(drop))
      << "opened at " << opened->origin.x << "," << opened->origin.y;
  EXPECT_EQ(tile_named(teacher, "\"学生\""), -1) << "the placed picture leaves the column";

  recall(teacher, pupil);
  ASSERT_TRUE(drawn_until([&] {
    return stage_of(teacher, pupil) < 0 && stage_of(student, pupil) < 0;
  })) << "teacher: "
      << windows_of(teacher) << "\nstudent: " << windows_of(student);
  // Taken back for good: the class's next refreshes do not put it up again.
  EXPECT_FALSE(drawn_until(
      [&] { return stage_of(teacher, pupil) >= 0 || stage_of(student, pupil) >= 0; }, 3s));
  EXPECT_GE(tile_named(teacher, "\"学生\""), 0);
}

// The teacher shares a window of another program on a private X server from the header: the
// picker lists it with its thumbnail, the student's classroom shows its picture in place of the
// board under the teacher's name, and "stop-share" ends it on both sides.
TEST_F(RoomJanus, TheTeachersSharedWindowReplacesTheStudentsBoardUntilStopped) {
  if (!janus_child::installed()) GTEST_SKIP() << "janus is not installed";
  x.emplace("1280x720x24");
  ASSERT_TRUE(x->ready()) << "Xvfb did not start";
  ::setenv("DISPLAY", x->name().c_str(), 1);      // the host lists $DISPLAY
  ::setenv("WEXA_MEDIA_SCREEN_CAPTURE", "1", 1);  // the synthetic call shares real screens
  native::call::webrtc::use_x11_capture(x->name());
  x->window("Notes", 50, 60, 640, 360, 0x10C040, 4242);
  open_class();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;

  ASSERT_TRUE(teacher.driver->click(gui::ElementId("share-screen"))) << teacher.driver->dump();
  ASSERT_TRUE(drawn_until([&] {
    return teacher.driver->bounds(gui::ElementId("screen-sources")).has_value();
  })) << teacher.driver->dump();
  const std::string picker = gui::block_in_dump(teacher.driver->dump(), "screen-picker");
  const auto& listed = app.read(teacher.media).screen_sources;
  ASSERT_TRUE(listed);
  std::optional<std::uint32_t> notes;
  for (std::uint32_t i = 0; i < listed->sources.size(); ++i)
    if (listed->sources[i].window && listed->sources[i].name == "Notes") notes = i;
  ASSERT_TRUE(notes) << picker;
  EXPECT_TRUE(listed->sources[*notes].thumbnail) << "listed with its thumbnail";
  EXPECT_NE(picker.find("\"Notes\""), std::string::npos) << picker;
  ASSERT_TRUE(teacher.driver->click(gui::ElementId("screen-source", *notes)));

  const auto remote = [&] { return gui::block_in_dump(student.driver->dump(), "remote-share"); };
  ASSERT_TRUE(drawn_until(
      [&] {
        // The picture drawn, no longer the wait.
        return teacher.driver->bounds(gui::ElementId("own-share")).has_value() &&
               app.read(student.media).remote_screen &&
               remote().find("canvas") != std::string::npos &&
               remote().find("正在接收共享画面…") == std::string::npos;
      },
      30s))
      << "teacher:\n"
      << gui::block_in_dump(teacher.driver->dump(), "object-drop-target") << "\nstudent:\n"
      << remote() << "\n"
      << app.read(teacher.media).status.dump();
  // Named as the student's member list names the teacher.
  std::optional<std::string> teacher_name;
  for (const auto& p : app.read(v(student).classroom).room_state->participants)
    if (p.vendor_user_id == app.read(teacher.media).user_id) teacher_name = p.label;
  ASSERT_TRUE(teacher_name);
  const std::string caption = workspace::classroom_screen::sharer_caption(teacher_name);
  EXPECT_NE(caption, "对方正在共享屏幕");
  EXPECT_NE(remote().find("\"" + caption + "\""), std::string::npos) << remote();
  ASSERT_TRUE(app.read(student.media).remote_screen);
  EXPECT_EQ(app.read(student.media).remote_screen->user_id, app.read(teacher.media).user_id);
  // The window's own picture: its green in the middle.
  const gui::Image& shown = app.read(student.media).remote_screen->image;
  const QRgb mid = shown->image().pixel(shown->width() / 2, shown->height() / 2);
  EXPECT_GT(qGreen(mid), 150) << shown->width() << "x" << shown->height();
  EXPECT_LT(qRed(mid), 60);
  EXPECT_FALSE(student.driver->bounds(gui::ElementId("tool-column")).has_value())
      << "the board's tools give way";

  ASSERT_TRUE(teacher.driver->click(gui::ElementId("stop-share")));
  ASSERT_TRUE(drawn_until([&] {
    return !teacher.driver->bounds(gui::ElementId("own-share")) && remote().empty();
  })) << remote();
  EXPECT_FALSE(app.read(teacher.media).status.value("sharing", true));
}

// The teacher's pen, pointer and live stroke at full rate over the call's room messages: the
// pump keeps its sends inside the room's budget, so the stroke's commit on the class's events
// goes through on its first send.
TEST_F(RoomJanus, LiveInkAtFullRateLeavesTheClassEventsTheirShareOfRoomMessages) {
  open_class(std::nullopt, false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;
  ASSERT_TRUE(room_messages(teacher));
  ASSERT_TRUE(until(
      [&] { return v(teacher).live_channel(realtime::MessageKind::LiveInk, app).has_value(); }));
  ASSERT_TRUE(v(teacher).live_channel(realtime::MessageKind::LiveInk, app)->room_messages);

  const auto board = app.read(v(teacher).classroom).board;
  const gui::Bounds at = app.read(board).bounds;
  board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Pen);
    cx.notify();
  });
  const auto spot = [&](int i) {
    return gui::Point{at.origin.x + 100 + float(i % 300),
                      at.origin.y + 100 + 60 * std::sin(0.05f * float(i))};
  };
  teacher.driver->draw();
  teacher.driver->mouse_down(spot(0));
  teacher.driver->mouse_move(spot(1), gui::MouseButton::Left);
  ASSERT_TRUE(std::holds_alternative<scene::gesture::Ink>(app.read(board).model.gesture))
      << "the pen went down nowhere";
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
    teacher.driver->mouse_move(spot(step),
                               pen_held ? std::optional(gui::MouseButton::Left) : std::nullopt);
    for (Side* side : {&teacher, &student}) side->driver->draw();
    teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) {
      most_in_window =
          std::max(most_in_window, r.live.streams.budget.in_window(app.foreground().now()));
      (void)cx;
    });
  };
  ASSERT_TRUE(until([&] {
    move();
    return previewed() && step > 200;
  })) << "no live stroke at the student; live sends in a second "
      << most_in_window;
  teacher.driver->mouse_up(spot(step));
  pen_held = false;
  // The pointer goes on moving over the board while the commit travels.
  const auto committed = [&] {
    return app.read(app.read(app.read(student.view).classroom).board).model.doc.get(id) != nullptr;
  };
  ASSERT_TRUE(until([&] {
    move();
    return committed();
  })) << "the stroke's commit never reached the student";
  EXPECT_EQ(room_messages(teacher)->busy_refusals(realtime::MessageKind::RealtimeEvents), 0u)
      << "the class's events were refused for the budget";
  EXPECT_LE(most_in_window, workspace::room::live::LiveSendBudget::kLiveShare);
  EXPECT_GT(most_in_window, 0u) << "the live packets never went over room messages";
}

// Over the call's room messages the teacher types a text letter by letter while turning the
// pages of a PDF it holds the control of, with a stroke growing and the pointer moving: the
// student sees each letter, page and the stroke live, then the saved text, the committed page
// and stroke; the student's chat still reaches the teacher, and neither realtime client had to
// send anything again for want of an answer.
TEST_F(RoomJanus, TypingWhileTurningPdfPagesReachesTheStudentLiveThenSaved) {
  open_class(std::nullopt, false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] {
    return in_call(teacher) && in_call(student) &&
           app.read(v(teacher).live_document).can_edit_materials &&
           app.read(v(teacher).live_document).texts.enabled;
  })) << v(teacher).call.notice
      << " / " << v(student).call.notice;
  ASSERT_TRUE(room_messages(teacher) && room_messages(student));
  ASSERT_TRUE(until(
      [&] { return v(teacher).live_channel(realtime::MessageKind::LiveText, app).has_value(); }));
  ASSERT_TRUE(v(teacher).live_channel(realtime::MessageKind::LiveText, app)->room_messages);

  // A two-page PDF the teacher sends, on both boards.
  const auto folder =
      std::filesystem::temp_directory_path() / ("room-janus-" + base::Uuid::new_v4().to_string());
  std::filesystem::create_directories(folder);
  const auto file = folder / "声调.pdf";
  const auto bytes = test_pdf::make(2, 600, 760);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  v(teacher).live_document.update(app,
                                  [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
                                    s.send_local_file(file, scene::Vec2{560, 60}, cx);
                                  });
  const auto pdf_of = [&](const Side& s) -> std::optional<scene::Id> {
    const auto& shared = app.read(v(s).live_document);
    for (const scene::SceneObject& o : board(s).model.doc.objects)
      if (o.as<scene::PdfContent>() && shared.page_ids_of_parent(o.id)) return o.id;
    return std::nullopt;
  };
  const bool shown = until([&] { return pdf_of(teacher) && pdf_of(student); });
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(shown) << app.read(v(teacher).live_document).status_text;
  const scene::Id book = *pdf_of(teacher);
  ASSERT_EQ(pdf_of(student), book);
  const auto sync_of = [&](const Side& s) -> const control::pdf_view::PdfViewSync* {
    const auto& views = app.read(v(s).live_document).reading.views;
    const auto found = views.find(book);
    return found == views.end() ? nullptr : &found->second;
  };
  ASSERT_TRUE(until([&] {
    const auto& shared = app.read(v(teacher).live_document);
    const auto* sync = sync_of(teacher);
    const auto now = shared.lease_clock();
    return sync && now && shared.reading.lease &&
           model::pdf_view::Controller::held_by(sync->state.controller, *shared.reading.lease,
                                                *now);
  })) << "the teacher never took the PDF's control";

  // The teacher's text box, left of the PDF.
  const auto teachers_board = app.read(v(teacher).classroom).board;
  const auto on_board = [&](auto&& f) {
    (void)app.update_window(teacher.window, [&](gui::Window& w, gui::App& a) {
      teachers_board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) { f(b, w, cx); });
    });
    app.run_until_idle();
  };
  on_board([](scene::Board& b, gui::Window& w, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Text);
    const scene::Vec2 at{320, 240};  // board units
    b.texts().tool_press(b, at.x * b.model.zoom + b.model.pan.x,
                         at.y * b.model.zoom + b.model.pan.y, std::nullopt, w, cx);
  });
  ASSERT_TRUE(board(teacher).texts().editor()) << "the teacher's text editor did not open";
  const scene::Id text = board(teacher).texts().editor()->object.id;
  const auto live_text = [&](const std::string& typed) {
    const auto& list = board(student).previews().texts;
    return list.size() == 1 && list[0].object.id == text && list[0].author == "老师" &&
           list[0].object.as<scene::TextContent>()->text == typed;
  };
  const auto page_of = [&](const Side& s) -> std::optional<std::uint64_t> {
    const auto& views = board(s).model.doc.pdf_views;
    const auto found = views.find(book);
    if (found == views.end()) return std::nullopt;
    return static_cast<std::uint64_t>(found->second.page);
  };

  // The teacher's pointer as the board reports it (a real mouse move would lift the pen).
  const auto point_over_board = [&](int i) {
    teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) {
      r.set_board_marker(scene::Vec2{200 + 10.0f * float(i % 30), 600}, cx);
    });
  };
  bool pointer_seen = false;
  const auto teachers_pointer = [&] {
    return pointer_seen |= std::ranges::any_of(board(student).previews().pointers,
                                               [](const auto& p) { return p.name == "老师"; });
  };

  // Each letter with a page turn and the pointer moving: both reach the student before either
  // is saved.
  const std::string words[] = {"今", "今天", "今天学", "今天学习", "今天学习声", "今天学习声调"};
  int live_pages = 0;
  std::int64_t delta = 1;
  int turn = 0;
  for (const std::string& typed : words) {
    on_board([&](scene::Board& b, gui::Window&, scene::Board::Cx& cx) {
      cx.update(b.texts().editor()->input,
                [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                  t.set_text(typed, c);
                });
      b.reading().turn_pdf_page(b, book, delta, cx);
    });
    point_over_board(++turn);
    delta = -delta;
    ASSERT_TRUE(sync_of(teacher)->pending) << "the page turn made no step of the teacher's";
    const std::uint64_t step = sync_of(teacher)->local.sequence;
    bool ahead = false;
    ASSERT_TRUE(drawn_until([&] {
      const auto* seen = sync_of(student);
      ahead |=
          seen && seen->remote && seen->remote->sequence >= step && seen->state.sequence < step;
      (void)teachers_pointer();
      return live_text(typed) && page_of(student) == page_of(teacher);
    })) << "the student does not see \""
        << typed << "\" on page " << page_of(teacher).value_or(99);
    live_pages += ahead ? 1 : 0;
    EXPECT_EQ(board(student).model.doc.get(text), nullptr)
        << "the text was saved before the editor closed";
  }
  EXPECT_GT(live_pages, 0) << "every page came with its commit, none live";

  // Moving the PDF's view ends a stroke, so the pen draws while the teacher only holds the PDF's
  // control (its position still goes out every 75 ms), typing on into the open box.
  const auto pen_at = [&](int i) {
    return scene::Vec2{300 + 12.0f * float(i), 420 + 20 * std::sin(0.5f * float(i))};
  };
  const auto pen = [&](scene::Board& b, int i, bool down) {
    const scene::Vec2 at = pen_at(i);
    const float x = at.x * b.model.zoom + b.model.pan.x, y = at.y * b.model.zoom + b.model.pan.y;
    if (down)
      b.model.pointer_down(x, y);
    else
      b.model.pointer_move(x, y);
  };
  on_board([&](scene::Board& b, gui::Window&, scene::Board::Cx&) {
    b.model.set_tool(scene::Tool::Pen);
    pen(b, 0, true);
    pen(b, 1, false);
  });
  ASSERT_TRUE(std::holds_alternative<scene::gesture::Ink>(board(teacher).model.gesture))
      << "no pen down";
  ASSERT_TRUE(board(teacher).texts().editor()) << "the pen closed the text editor";
  const scene::Id stroke = std::get<scene::gesture::Ink>(board(teacher).model.gesture).id;
  const auto live_stroke = [&] {
    return std::ranges::any_of(board(student).previews().strokes,
                               [&](const auto& p) { return p.id == stroke; });
  };
  const std::string typed_on[] = {"今天学习声调，", "今天学习声调，同", "今天学习声调，同学"};
  int point = 1;
  for (const std::string& typed : typed_on) {
    bool stroke_seen = false;
    ASSERT_TRUE(drawn_until([&] {
      on_board([&](scene::Board& b, gui::Window&, scene::Board::Cx& cx) {
        if (app.read(b.texts().editor()->input).text() != typed)
          cx.update(b.texts().editor()->input,
                    [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                      t.set_text(typed, c);
                    });
        if (point < 60) pen(b, ++point, false);
      });
      point_over_board(++turn);
      stroke_seen |= live_stroke();
      return stroke_seen && live_text(typed) && teachers_pointer();
    })) << "the student does not see \""
        << typed << "\" with the growing stroke (" << stroke_seen << ") and the pointer ("
        << pointer_seen << ")"
        << " gesture " << board(teacher).model.gesture.index() << " strokes "
        << board(student).previews().strokes.size() << " texts "
        << board(student).previews().texts.size();
  }
  ASSERT_TRUE(std::holds_alternative<scene::gesture::Ink>(board(teacher).model.gesture))
      << "the stroke ended early";
  EXPECT_EQ(board(student).model.doc.get(stroke), nullptr)
      << "the stroke was saved before the pen was lifted";
  shoot_both("typing-and-paging-live");

  // Saved: the text as typed, the reading committed, the stroke, no preview left.
  teachers_board.update(app, [](scene::Board& b, scene::Board::Cx& cx) { b.finish_gesture(cx); });
  on_board([](scene::Board& b, gui::Window&, scene::Board::Cx& cx) { b.texts().finish(b, cx); });
  ASSERT_TRUE(drawn_until([&] {
    return board(student).model.doc.get(stroke) != nullptr && !live_stroke();
  })) << "the committed stroke did not replace its preview";
  ASSERT_TRUE(drawn_until([&] {
    const scene::SceneObject* saved = board(student).model.doc.get(text);
    const auto* seen = sync_of(student);
    return saved && saved->as<scene::TextContent>() &&
           saved->as<scene::TextContent>()->text == "今天学习声调，同学" &&
           board(student).previews().texts.empty() && !sync_of(teacher)->pending && seen &&
           seen->state.sequence >= sync_of(teacher)->state.sequence &&
           page_of(student) == page_of(teacher);
  })) << "the saved text or the committed reading did not reach the student";
  shoot_both("typing-and-paging-saved");

  // The student's chat reaches the teacher on its first send.
  app.update(v(student).chat_input,
             [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
               t.set_text("老师，我看到了", cx);
             });
  student.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.send_chat(cx); });
  ASSERT_TRUE(until([&] {
    const auto& lines = v(teacher).state.messages;
    return lines && lines->dump().find("老师，我看到了") != std::string::npos;
  })) << "the student's chat never reached the teacher";
  EXPECT_EQ(v(student).state.proposals_resent, 0u)
      << "the student's operations went again for want of an answer";
  EXPECT_EQ(v(teacher).state.proposals_resent, 0u);
  for (const Side* side : {&teacher, &student})
    EXPECT_EQ(room_messages(*side)->busy_refusals(realtime::MessageKind::RealtimeEvents), 0u)
        << "the class's events were refused for the budget";
}

// The student's client forges live eraser passes at the packet level, over the call's room
// messages, across the teacher's stroke: without the board right the teacher's pump drops them,
// with it the pass shows on the teacher's board but cuts nothing there, although the same path
// cuts the stroke for an eraser that may cut it.
TEST_F(RoomJanus, AStudentsForgedEraserCutsNothingOfTheTeachersStroke) {
  open_class(std::nullopt, false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;
  const auto channel = [&](const Side& s) {
    return v(s).live_channel(realtime::MessageKind::LiveInk, app);
  };
  ASSERT_TRUE(until([&] { return channel(teacher) && channel(student); }));
  ASSERT_TRUE(channel(student)->room_messages);

  // A horizontal stroke of the teacher's, drawn through its window, once both boards hold it.
  const auto teachers = [&]() -> std::expected<scene::Id, std::string> {
    const auto b = app.read(v(teacher).classroom).board;
    b.update(app, [](scene::Board& board, scene::Board::Cx& cx) {
      board.model.set_tool(scene::Tool::Pen);
      cx.notify();
    });
    const gui::Point at = app.read(b).bounds.origin;
    teacher.driver->draw();
    teacher.driver->mouse_down({at.x + 200, at.y + 160});
    for (int i = 1; i <= 20; ++i)
      teacher.driver->mouse_move({at.x + 200 + 15.0f * float(i), at.y + 160},
                                 gui::MouseButton::Left);
    const auto* ink = std::get_if<scene::gesture::Ink>(&app.read(b).model.gesture);
    if (!ink) return std::unexpected(std::string("the pen went down nowhere"));
    const scene::Id id = ink->id;
    teacher.driver->mouse_up({at.x + 500, at.y + 160});
    if (!drawn_until(
            [&] { return board(teacher).model.doc.get(id) && board(student).model.doc.get(id); }))
      return std::unexpected(std::string("it did not reach both boards"));
    return id;
  }();
  ASSERT_TRUE(teachers) << "the teacher's stroke: " << teachers.error();

  const std::string student_vendor = channel(student)->local_vendor_user_id;
  const auto student_writes = [&] {
    const auto writers = workspace::room::live::live_writers(
        *v(teacher).state.document, channel(teacher)->local_vendor_user_id);
    return writers.contains(student_vendor);
  };
  // Down through the middle of the stroke, from above it to below it.
  const scene::Rect f = board(teacher).model.doc.get(*teachers)->frame;
  std::vector<realtime::live::PointXY> path;
  for (int k = 0; k <= 8; ++k)
    path.push_back(
        {f.position.x + 0.5f * f.size.x, f.position.y - 40 + (f.size.y + 80) * float(k) / 8});
  constexpr float kEraserSize = 12;
  {
    scene::EraserPass may_cut(kEraserSize);
    for (const auto& point : path)
      may_cut.add_point(board(teacher).model.doc, {point.x, point.y},
                        [](const scene::Id&) { return true; });
    ASSERT_TRUE(may_cut.hits.contains(*teachers)) << "the path misses the stroke";
  }
  std::uint64_t sequence = 0;
  // Sends the pass as the student's client, again every few pumps, until `seen`.
  const auto forge_until = [&](const std::function<bool()>& seen) {
    realtime::live::erase_live::LiveErasePacket p;
    p.session_id = channel(student)->scope.session_id;
    p.media_epoch = channel(student)->scope.media_epoch;
    p.gesture_id = base::Uuid::new_v4();
    p.author_version = own_live_version(v(student).state.participant).value_or(0);
    p.eraser_size = kEraserSize;
    p.points = path;
    int pumps = 0;
    return drawn_until([&] {
      if (pumps++ % 10 == 0) {
        p.sequence = ++sequence;
        const auto bytes = realtime::live::erase_live::encode_packet(p);
        if (!bytes) return false;
        (void)channel(student)->transport->send(realtime::MessageKind::LiveInk, false, *bytes);
      }
      return seen();
    });
  };
  const auto cut_on_teachers_board = [&](const scene::Id& stroke) {
    for (const auto& e : board(teacher).previews().erasers)
      if (e.preview.hits.contains(stroke)) return true;
    return false;
  };
  const auto teachers_whole = [&] {
    const std::vector<scene::Id> ink = [&] {
      std::vector<scene::Id> out;
      for (const scene::SceneObject& o : board(teacher).model.doc.objects)
        if (o.as<scene::InkContent>()) out.push_back(o.id);
      return out;
    }();
    return std::ranges::find(ink, *teachers) != ink.end() && !cut_on_teachers_board(*teachers);
  };

  // Without the board right: refused for its sender, the pass never reaches the board.
  const Json student_id = v(student).state.participant["id"];
  const auto give_board = [&](bool allowed) {
    teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) {
      r.set_participant_permission(student_id, "operation", allowed, cx);
    });
    return drawn_until([&] {
      return student_writes() == allowed &&
             (base::json::member_or_null(v(student).state.participant, "canWriteBoard") == true) ==
                 allowed;
    });
  };
  // A student joins without it.
  ASSERT_TRUE(drawn_until([&] {
    return !student_writes() &&
           base::json::member_or_null(v(student).state.participant, "canWriteBoard") == false;
  })) << "the student joined with the board";
  ASSERT_EQ(count(teacher, "ink-preview-dropped"), 0);
  EXPECT_TRUE(forge_until([&] { return count(teacher, "ink-preview-dropped") > 0; }))
      << "the forged pass never reached the teacher";
  EXPECT_TRUE(board(teacher).previews().erasers.empty());
  EXPECT_TRUE(teachers_whole());

  // With the board right the pass is shown, and still cuts nothing of the teacher's.
  ASSERT_TRUE(give_board(true)) << "the student never got the board";
  EXPECT_TRUE(forge_until([&] {
    const auto& shown = board(teacher).previews().erasers;
    return shown.size() == 1 && shown.front().preview.points.size() == path.size();
  })) << "the granted student's whole pass never showed on the teacher's board";
  EXPECT_TRUE(teachers_whole());
}

// The student's board operations over the call's room messages: a granted student's stroke
// reaches the teacher's board, and a delete of the teacher's call picture is refused by the
// class and answered, the picture staying on both boards.
TEST_F(RoomJanus, AStudentsStrokeReachesTheTeacherAndARefusedDeleteIsAnswered) {
  open_class(std::nullopt, false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;
  // The teacher grants the student once the teacher's class lists the student as present.
  const Json student_id = v(student).state.participant["id"];
  int turns = 0;
  ASSERT_TRUE(drawn_until([&] {
    if (turns++ % 50 == 0)
      teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) {
        r.set_participant_permission(student_id, "operation", true, cx);
      });
    const Json& me = v(student).state.participant;
    return base::json::member_or_null(me, "canWriteBoard") == true &&
           base::json::member_or_null(me, "canEditMaterials") == true;
  })) << "the student never got the board: "
      << v(student).state.participant.dump();

  const auto b = app.read(v(student).classroom).board;
  b.update(app, [](scene::Board& board, scene::Board::Cx& cx) {
    board.model.set_tool(scene::Tool::Pen);
    cx.notify();
  });
  const gui::Point at = app.read(b).bounds.origin;
  student.driver->draw();
  student.driver->mouse_down({at.x + 200, at.y + 300});
  for (int i = 1; i <= 20; ++i)
    student.driver->mouse_move({at.x + 200 + 15.0f * float(i), at.y + 300}, gui::MouseButton::Left);
  const auto* ink = std::get_if<scene::gesture::Ink>(&app.read(b).model.gesture);
  ASSERT_TRUE(ink) << "the student's pen went down nowhere";
  const scene::Id stroke = ink->id;
  student.driver->mouse_up({at.x + 500, at.y + 300});
  EXPECT_TRUE(drawn_until([&] { return board(teacher).model.doc.get(stroke) != nullptr; }, 40s))
      << "the student's stroke never reached the teacher: " << v(student).state.last_error;
  EXPECT_NE(board(student).model.doc.get(stroke), nullptr);

  const std::string teachers_user = app.read(teacher.media).user_id;
  const auto pictured = [&](Side& s) {
    const int i = stage_of(s, teachers_user);
    return i >= 0 && stage(s, i).find("#stage-picture") != std::string::npos;
  };
  ASSERT_TRUE(drawn_until([&] { return pictured(teacher) && pictured(student); }, 30s))
      << "teacher: " << windows_of(teacher) << "\nstudent: " << windows_of(student);
  // The delete a board that arranged the pictures would send, from a job as the board's are.
  const scene::Id picture = [&] {
    for (const auto& w : board(student).model.doc.windows)
      if (const auto feed = classroom::stage_feed(w); feed && feed->second == teachers_user)
        return w.id;
    return scene::Id();
  }();
  const auto handle = v(student).room.handle();
  ASSERT_TRUE(handle) << handle.error();
  std::optional<control::scene::Outcome> answer;
  std::mutex answered;
  std::thread job([&, room = *handle] {
    auto got =
        control::scene::remove_object(room, control::scene::ObjectKind::live_video, picture, "1");
    std::lock_guard lock(answered);
    answer = std::move(got);
  });
  const bool came = drawn_until(
      [&] {
        std::lock_guard lock(answered);
        return answer.has_value();
      },
      40s);
  job.join();  // the realtime client's own bound ends it
  ASSERT_TRUE(came) << "the refused delete got no answer";
  ASSERT_FALSE(*answer) << "the class let the student delete the teacher's picture";
  EXPECT_EQ(answer->error(), "只有老师可以摆放课件和画面");
  EXPECT_TRUE(drawn_until([&] {
    return v(student).state.last_error == "只有老师可以摆放课件和画面" && pictured(student);
  })) << "student: "
      << windows_of(student);
  EXPECT_TRUE(pictured(teacher)) << "the teacher's picture left the teacher's board";
}

}  // namespace
}  // namespace room::testing
