// The class call on screen end to end: a teacher's and a student's live room view in one class of
// the local classroom service, each joining the call with the grant of its own binding over the
// WebRTC call host and the service's Janus, with synthetic camera and microphone, in a network
// namespace of this test. Each tile shows the other's picture; the teacher's "action-audio" on the
// student's tile turns the student's microphone mark to "mic-off" on both sides and the student's
// call stops sending sound.
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/webrtc_call_sdk.hpp"
#include "janus/janus_child.hpp"
#include "room_class.hpp"
#include "support/call/media_namespace.hpp"

// LeakSanitizer, for library-internal state only (see the call host's media test).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n"
         "leak:RAND_get0_primary\n"
         "leak:RAND_get0_public\n"
         "leak:RAND_get0_private\n"
         "leak:ERR_clear_error\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace room::testing {
namespace {

class RoomOverJanus : public RoomClass {
 protected:
  RoomOverJanus() : RoomClass(service_ ? *service_ : LocalService::get()) {}
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
    if (ready_) {
      service_.emplace(std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                                "--media-interface", testing_support::kMediaInterface});
    }
  }
  static void TearDownTestSuite() { service_.reset(); }
  void SetUp() override {
    if (!janus_child::installed()) GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ready_) << why_;
    ASSERT_TRUE(native::call::webrtc::WebRtcCallSdk::available()) << "GStreamer's webrtc elements are missing";
    // As the program does: the engine takes the media server's address from each grant.
    native::call::set_sdk_factory([]() -> std::shared_ptr<native::call::CallSdk> {
      return std::make_shared<native::call::webrtc::WebRtcCallSdk>(native::call::webrtc::Options{});
    });
    RoomClass::SetUp();
  }
  void TearDown() override {
    RoomClass::TearDown();
    native::call::set_sdk_factory({});
  }
  // Synthetic camera and microphone: these machines have neither.
  std::vector<std::string> room_arguments() const override { return {"--classroom-media-smoke"}; }
  scene::media::MediaServices media_services(Side& side) override {
    scene::media::MediaServices services;
    services.beep = [] {};
    auto& kept = records[&side];
    services.record = [&kept](std::string_view event, Json data) {
      kept.push_back(std::string(event) + " " + data.dump());
    };
    return services;
  }
  // The call's diagnostics records of one side, for a failure's message.
  std::string told(Side& side) {
    std::string out;
    for (const std::string& r : records[&side]) out += "  " + r.substr(0, 300) + "\n";
    return out;
  }
  std::map<Side*, std::vector<std::string>> records;

  // Polls at the call's own pace: the clock at the media poll's period, real time between.
  bool live_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      app.advance_clock(16ms);
      app.run_until_idle();
      for (Side* side : {&teacher, &student}) side->driver->draw();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::string tile(Side& s, int index) {
    return gui::block_in_dump(dump(s), "camera[" + std::to_string(index) + "]");
  }
  // The tile whose name tag reads "我".
  int own_tile(Side& s) {
    for (int i = 0; i < 4; ++i)
      if (tile(s, i).find("\"我\"") != std::string::npos) return i;
    return -1;
  }
  bool picture_in(Side& s, int index) { return tile(s, index).find("#tile-picture") != std::string::npos; }
  bool mic_off_in(Side& s, int index) { return tile(s, index).find("#mic-off") != std::string::npos; }

  static inline std::optional<LocalService> service_;
  static inline bool ready_ = false;
  static inline std::string why_;
};

TEST_F(RoomOverJanus, EachTileShowsTheOthersPictureAndTheTeachersMuteHoldsOnBothSides) {
  ASSERT_TRUE(live_until([&] { return in_call(teacher) && in_call(student); }, 30s))
      << v(teacher).notice << " / " << v(student).notice << "\nteacher: " << app.read(teacher.media).status.dump()
      << "\nstudent: " << app.read(student.media).status.dump() << "\nteacher's records:\n" << told(teacher)
      << "student's records:\n" << told(student);
  // Tile 0 is one's own, tile 1 the other's: both show a picture.
  ASSERT_TRUE(live_until([&] { return picture_in(teacher, 1) && picture_in(student, 1); }, 30s))
      << "teacher's tiles:\n" << tile(teacher, 1) << "\nstudent's tiles:\n" << tile(student, 1);

  // The student's microphone is allowed from the start: its tone shows as speaking at the
  // teacher's. The teacher's "action-audio" on the student's tile takes it away on both sides.
  ASSERT_TRUE(live_until([&] {
    return !mic_off_in(teacher, 1) && tile(teacher, 1).find("#speaking-ring") != std::string::npos;
  }, 20s)) << tile(teacher, 1);
  const auto at = teacher.driver->bounds(gui::ElementId(gui::SharedString("camera"), 1));
  ASSERT_TRUE(at);
  teacher.driver->mouse_move({at->origin.x + 50, at->origin.y + 40});
  teacher.driver->draw();
  ASSERT_TRUE(teacher.driver->click(gui::ElementId("action-audio"))) << tile(teacher, 1);
  ASSERT_TRUE(live_until([&] { return mic_off_in(teacher, 1) && mic_off_in(student, own_tile(student)); }, 20s))
      << "teacher sees:\n" << tile(teacher, 1) << "\nstudent sees:\n" << tile(student, own_tile(student));
  EXPECT_FALSE(v(student).state.participant.value("canPublishAudio", true));

  // The student's own call stops sending sound.
  EXPECT_TRUE(live_until([&] { return !app.read(student.media).status.value("mic", true); }, 10s))
      << app.read(student.media).status.dump();
}

}  // namespace
}  // namespace room::testing
