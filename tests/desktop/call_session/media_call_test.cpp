// Two media sessions of one process join one class over the local classroom service and its
// own Janus, in a network namespace of this test (one veth pair, nothing leaves it): the grants
// come from the service's media credentials operation, the engine is the real one with
// synthetic camera and microphone, and each session shows the other's picture and speaking.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/media/credentials.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "janus/janus_child.hpp"
#include "local_service.hpp"
#include "support/call/engine_leaks.hpp"
#include "support/call/media_namespace.hpp"

extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace call_session {
namespace {

using namespace std::chrono_literals;
using control::Json;

const std::string kSession = "3c9d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f";
const std::string kTeacher = "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21";
const std::string kStudent = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";
const std::string kRoom = "room_e1f2a3b4";

struct Party {
  std::string role, participant, vendor_user;
  std::optional<control::ControlClient> client;
  CallCredentials credentials;
  gui::Entity<MediaSession> session;
};

class MediaCallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
  }

  void SetUp() override {
    if (!janus_child::installed())
      GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ready_) << why_;
    ASSERT_TRUE(native::call::webrtc::engine::WebRtcCallSdk::available())
        << "GStreamer's webrtc elements are missing";
    service_.emplace(std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                              "--media-interface",
                                              testing_support::kMediaInterface});
  }

  void TearDown() override {
    teacher_.session = {};
    student_.session = {};
    app_.reset();
    native::call::set_sdk_factory({});
    service_.reset();
  }

  Json plan() const {
    return Json{
        {"provider", "trtc"},
        {"mediaEpoch", "2"},
        {"providerRoomId", kRoom},
        {"bindings",
         Json::array({{{"participantId", kTeacher}, {"vendorUserId", teacher_.vendor_user}},
                      {{"participantId", kStudent}, {"vendorUserId", student_.vendor_user}}})}};
  }

  // Signs in and takes this participant's checked media grant from the service.
  void grant(Party& p) {
    p.client.emplace(*control::ControlClient::create(service_->address(), {}));
    ASSERT_TRUE(control::dev_login(*p.client, p.role));
    service_->set_classroom(Json{{"vendorUserId", p.vendor_user}});
    const control::room::RoomHandle handle{
        nullptr, *p.client, service_->tenant(), kSession, "connection-" + p.role, "lease-1"};
    auto checked = control::media::credentials(handle, plan(), p.participant);
    ASSERT_TRUE(checked) << checked.error();
    const auto& g = checked->grant;
    EXPECT_EQ(g.provider_room_id, kRoom);
    p.credentials = {g.vendor_user_id, g.token, g.private_map_key, checked->checked.app_id};
    // The feeds the service assigns this participant with the grant.
    const Json feeds = raw_grant(p).value("feeds", Json::object());
    ASSERT_TRUE(feeds.is_object()) << "the grant assigns no feeds";
    p.credentials.feed_main = feeds.value("main", "");
    p.credentials.feed_screen = feeds.value("screen", "");
    p.credentials.feed_key = feeds.value("key", "");
    EXPECT_TRUE(p.credentials.feed_main.starts_with(p.vendor_user + ".m/"));
  }

  Json raw_grant(Party& p) {
    auto path = "v1/tenants/" + service_->tenant() + "/sessions/" + kSession + "/credentials";
    auto raw = p.client->request<Json>(
        "POST", path,
        Json{{"mediaEpoch", "2"}, {"provider", "trtc"}, {"connectionId", "c"}, {"leaseTerm", "l"}});
    return raw && raw->is_object() ? *raw : Json::object();
  }

  // Where the grant says the media server answers.
  std::string signalling(Party& p) { return raw_grant(p).value("signalling", ""); }

  void join(Party& p, std::intptr_t window) {
    p.session = app_->new_entity<MediaSession>([](MediaSession::Cx& cx) {
      MediaServices services;
      services.record = [](std::string_view, Json) {};
      return MediaSession(cx, std::move(services));
    });
    const auto joined = app_->update(p.session, [&](MediaSession& s, MediaSession::Cx& cx) {
      s.room = kRoom;
      return s.join(kSession, p.credentials, std::nullopt, true, true, true, true, window, cx);
    });
    ASSERT_TRUE(joined) << joined.error();
  }

  // Steps the UI thread's clock, which runs both sessions' status polls, at the poller's pace.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      app_->advance_clock(16ms);
      if (done()) return true;
      std::this_thread::sleep_for(10ms);  // the poll's own pace, so the engine runs meanwhile
    }
    return false;
  }

  // The other's picture (the synthetic moving bar: bright columns in the dark bands) and their
  // speaking, as this session shows them.
  static bool sees_and_hears(const MediaSession& s, const std::string& other) {
    const gui::Image image = s.frame_image({kRoom, other});
    if (!image || image->width() != 640 || image->height() != 360) return false;
    int bright = 0;
    for (int x = 0; x < 640; ++x) bright += qGreen(image->image().pixel(x, 180)) > 180 ? 1 : 0;
    return bright > 20 && bright < 80 && s.speaking.remote();
  }

  std::optional<testing_support::LocalService> service_;
  std::optional<gui::App> app_{std::in_place, gui::AppOptions{.manual_clock = true}};
  Party teacher_{"teacher", kTeacher, "u_teacher_1"};
  Party student_{"student", kStudent, "u_student_1"};
  static inline bool ready_ = false;
  static inline std::string why_;
};

TEST_F(MediaCallTest, TwoSessionsOfOneClassSeeAndHearEachOther) {
  grant(teacher_);
  grant(student_);
  const std::string url = signalling(teacher_);
  ASSERT_FALSE(url.empty()) << "the service names no media server";
  native::call::set_sdk_factory([url] {
    return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
        native::call::webrtc::engine::Options{url});
  });
  join(teacher_, 1);
  join(student_, 2);

  const auto& a = app_->read(teacher_.session);
  const auto& b = app_->read(student_.session);
  ASSERT_TRUE(run_until(
      [&] {
        return sees_and_hears(a, student_.vendor_user) && sees_and_hears(b, teacher_.vendor_user);
      },
      20s))
      << "teacher: " << a.status.dump() << "\nstudent: " << b.status.dump();
  EXPECT_EQ(a.remote_users(),
            (std::vector<FrameKey>{{kRoom, teacher_.vendor_user}, {kRoom, student_.vendor_user}}));
  // The own preview is there too.
  EXPECT_TRUE(a.frame_image({kRoom, teacher_.vendor_user}));
  EXPECT_GT(a.ui_frames, 2U);

  // The student mutes: the teacher's speaking indicator for them goes out.
  app_->update(student_.session,
               [](MediaSession& s, MediaSession::Cx& cx) { s.set_microphone_on(false, cx); });
  EXPECT_TRUE(run_until([&] { return !a.speaking.remote(); }, 10s)) << a.status.dump();

  // Both leave; the frames go at once and the phases come back to 0.
  for (Party* p : {&teacher_, &student_}) {
    app_->update(p->session,
                 [](MediaSession& s, MediaSession::Cx& cx) { s.leave(__FILE__, __LINE__, cx); });
  }
  EXPECT_TRUE(a.frames.empty());
  EXPECT_TRUE(run_until([&] { return a.phase() == 0 && b.phase() == 0; }, 10s)) << a.status.dump();
}

// The service gives each realtime connection its own media token: a renewed grant keeps the
// running call's, another connection of the same member or another member gets another, and the
// call still joins with them (the room lets in only the tokens the service allowed).
TEST_F(MediaCallTest, EachRealtimeConnectionHasAMediaTokenOfItsOwn) {
  grant(teacher_);
  grant(student_);
  const std::string teachers = teacher_.credentials.user_sig;
  grant(teacher_);
  EXPECT_EQ(teacher_.credentials.user_sig, teachers) << "a renewal changed the call's token";
  const std::string other_connection = raw_grant(teacher_).value("token", "");
  EXPECT_FALSE(other_connection.empty());
  EXPECT_NE(other_connection, teachers);
  EXPECT_NE(student_.credentials.user_sig, teachers);
  EXPECT_NE(student_.credentials.user_sig, other_connection);
}

}  // namespace
}  // namespace call_session
