// The media session over a scripted call backend: speaking, permissions, joins, grant renewal,
// devices, screen notices, frames and the speaker test, on a manual clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "core/control/temp_folder.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/call_session/scripted_backend.hpp"
#include "desktop/gui/app/context_impl.hpp"

namespace call_session {
namespace {

using testing::RecordingTransport;
using testing::ScriptedBackend;
using testing::solid_frame;
using namespace std::chrono_literals;

// Counts the session's two kinds of event in an entity of its own. The subscriptions sit beside
// the counters, so listening lasts as long as the counts do.
struct Heard {
  int state = 0;
  int frames = 0;
  std::vector<gui::Subscription> subscriptions;
};

// One call of the record service, kept in the order made, so a test can compare both the text of
// an event and how often it came.
struct Recorded {
  std::string event;
  Json data;
};

// Puts a real MediaSession over a shared ScriptedBackend. A test writes the host's next status
// into backend->script, runs a step with apply() or the clock, and then reads the session, the
// backend's command log, the recorded events and the event counts.
class MediaSessionTest : public ::testing::Test {
 protected:
  // With the manual clock, time moves when a test advances it, so limits such as 799 ms against
  // 800 ms can be checked exactly.
  MediaSessionTest() : app({.manual_clock = true}) {
    ::chmod(folder.path().c_str(), 0700);
    MediaServices services;
    // Stands in for the host's join. Each join that gets this far adds one entry to the three
    // joined_ lists, so their size tells a refused join from an accepted one. The transport is new
    // for each join while the backend stays the same, so `transport` means the latest call's.
    services.join = [this](std::intptr_t, const CallCredentials& credentials,
                           const std::optional<realtime::RelayEndpoint>& relay) {
      joined_users.push_back(credentials.user_id);
      joined_signalling.push_back(credentials.signalling);
      joined_with_relay.push_back(relay.has_value());
      transport = std::make_shared<RecordingTransport>();
      return CallParts{"trtc", backend, transport};
    };
    services.record = [this](std::string_view event, Json data) {
      recorded.push_back({std::string(event), std::move(data)});
    };
    services.beep = [this] { ++beeps; };
    // The folder was set to mode 0700 above because write_speaker_test refuses a folder that
    // others may enter; the speaker tests loosen it on purpose.
    services.speaker_folder = folder.path();
    session = app.new_entity<MediaSession>(
        [&](MediaSession::Cx& cx) { return MediaSession(cx, std::move(services)); });
    // Made after the session, since its subscriptions need the session's handle. Events sent while
    // the session itself was being built are therefore not counted.
    heard = app.new_entity<Heard>([&](gui::Context<Heard>& cx) {
      Heard h;
      h.subscriptions.push_back(cx.subscribe<MediaStateChanged>(
          session, [](Heard& s, const MediaStateChanged&, gui::Context<Heard>&) { ++s.state; }));
      h.subscriptions.push_back(cx.subscribe<MediaFramesChanged>(
          session, [](Heard& s, const MediaFramesChanged&, gui::Context<Heard>&) { ++s.frames; }));
      return h;
    });
  }

  // Runs f on the session inside an app update and hands back what f returns, which lets tests
  // check the result of join or update_media_grant directly.
  template <class F>
  decltype(auto) with(F f) {
    return app.update(session, [&](MediaSession& s, MediaSession::Cx& cx) { return f(s, cx); });
  }
  const MediaSession& s() { return app.read(session); }
  const Heard& h() { return app.read(heard); }
  // Runs one status step at once, without moving the clock, so a test decides how many steps the
  // session has made.
  void apply() {
    with([](MediaSession& m, MediaSession::Cx& cx) { m.apply_status(cx); });
  }
  // The stored status is what the speaking step reads, so a script counts from the second step.
  void apply_twice() {
    // The first step stores the new script and the second one judges speaking by it.
    apply();
    apply();
  }

  // Joins as u_me in room_1 with window 7 and no relay. It does not touch the script, so the
  // caller must have set phase 0 first or the join is refused.
  std::expected<void, std::string> join(const std::string& call_id, bool synthetic = false,
                                        bool audio = true, bool video = true, bool screen = true) {
    // The room is set in the same update as the join, because join takes the room from the session
    // and not from its arguments.
    return with([&](MediaSession& m, MediaSession::Cx& cx) {
      m.room = "room_1";
      return m.join(call_id, {"u_me", "sig", "pin", 1}, std::nullopt, synthetic, audio, video,
                    screen, 7, cx);
    });
  }
  // Brings the session to a connected call: phase 0 so that the join is accepted, then one step
  // with phase 2 and the microphone on. A failed ASSERT here leaves this helper only; the calling
  // test still runs on.
  void join_in_room(const std::string& call_id = "call-1") {
    backend->script = Json{{"phase", 0}};
    ASSERT_TRUE(join(call_id));
    backend->script = Json{{"phase", 2}, {"mic", true}};
    apply();
  }
  // Gives the data of the events with this name as compact JSON text, oldest first. Comparing text
  // means that the order of the keys counts too.
  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& r : recorded) {
      if (r.event == name) out.push_back(r.data.dump());
    }
    return out;
  }

  // Declared before the entity handles, so it is constructed before them and destroyed after them.
  gui::App app;
  TempFolder folder;
  // One backend serves all joins of a test. Its script, answers and log carry over from call to
  // call, so tests clear the log before the commands they want to compare.
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
  std::shared_ptr<RecordingTransport> transport;
  std::vector<std::string> joined_users;
  std::vector<std::string> joined_signalling;
  std::vector<bool> joined_with_relay;
  std::vector<Recorded> recorded;
  int beeps = 0;
  gui::Entity<MediaSession> session;
  gui::Entity<Heard> heard;
};

// Speaking needs phase 2 and a level of at least 13, and for the local side the microphone on as
// well. Once loud, a side keeps speaking for a hold that ends at 800 ms.
TEST_F(MediaSessionTest, SpeakingFromLevelThirteenHeldJustUnderEightHundredMilliseconds) {
  join_in_room();
  struct Case {
    Json status;
    bool local, remote;
  };
  // Each refused row fails for one reason: level 12 is one below the limit, a microphone that is
  // off ignores its level 40, and phase 1 is not connected yet. The last two rows show that 13 is
  // enough and that the two sides are judged apart.
  const Case cases[] = {
      {{{"phase", 2}, {"mic", true}, {"micVolume", 12}, {"remoteVolume", 12}}, false, false},
      {{{"phase", 2}, {"mic", false}, {"micVolume", 40}}, false, false},
      {{{"phase", 1}, {"mic", true}, {"micVolume", 40}, {"remoteVolume", 40}}, false, false},
      {{{"phase", 2}, {"mic", true}, {"micVolume", 13}}, true, false},
      {{{"phase", 2}, {"mic", true}, {"remoteVolume", 13}}, false, true},
  };
  for (const auto& c : cases) {
    backend->script = c.status;
    apply();
    // The step before this still judged the previous row's status. Dropping the remembered
    // loudness keeps that row's hold from leaking into this one, and the next step judges the new
    // status.
    with([](MediaSession& m, MediaSession::Cx&) { m.speaking.forget_loudness(); });
    apply();
    EXPECT_EQ(s().speaking.local(), c.local) << c.status.dump();
    EXPECT_EQ(s().speaking.remote(), c.remote) << c.status.dump();
  }

  // Loud now, quiet from the next status on: speaking until just before 0.8 s.
  backend->script = Json{{"phase", 2}, {"mic", true}, {"micVolume", 30}};
  apply_twice();
  const int changes = h().state;
  backend->script = Json{{"phase", 2}, {"mic", true}, {"micVolume", 0}};
  apply();  // still reads the loud status: the hold starts here
  // The hold began at the step above, so 799 ms later it still runs, and one more millisecond
  // reaches 800 and ends it.
  app.advance_clock(799ms);
  apply();
  EXPECT_TRUE(s().speaking.local());
  app.advance_clock(1ms);
  apply();
  EXPECT_FALSE(s().speaking.local());
  // Listeners are told when the indicator goes out, not just when it comes on.
  EXPECT_GT(h().state, changes);
}

// Here the clock drives the steps instead of apply(). The poll must also not keep the session
// alive.
TEST_F(MediaSessionTest, TheStatusPollRunsEverySixteenMillisecondsUntilTheSessionIsGone) {
  join_in_room();
  backend->script = Json{{"phase", 2}, {"remotePresent", true}, {"remoteUser", "bob"}};
  // Lets the poll task start and set its timer, so that the 16 ms below complete one full wait.
  app.run_until_parked();
  app.advance_clock(16ms);
  EXPECT_EQ(s().status, backend->script);
  gui::WeakEntity<MediaSession> weak = session.downgrade();
  // Drops the test's strong handle. The weak one must then report the session released, which
  // shows that neither the poll nor the listener's subscriptions own it.
  session = {};
  app.run_until_parked();
  app.advance_clock(64ms);  // the poll ends on its next turn, without touching the gone session
  EXPECT_TRUE(weak.is_released());
}

// The poll lives from a join until the host reports phase 0, so an idle session costs neither
// timers nor status reads.
TEST_F(MediaSessionTest, NoStatusPollRunsWithoutACall) {
  // Asks for any pending timer of the app, which stands for the poll because nothing else in this
  // test sets one.
  const auto poll_timer = [&] { return app.foreground().next_deadline().has_value(); };
  app.run_until_parked();
  // Ten poll periods, enough for a poll that was wrongly started to show itself.
  app.advance_clock(160ms);
  EXPECT_FALSE(poll_timer()) << "a session that never joined polls";
  EXPECT_EQ(backend->status_reads, 0);

  join_in_room();
  app.run_until_parked();
  EXPECT_TRUE(poll_timer());
  // Left: polled until the host reports the call gone, then no timer; a new join polls again.
  with([](MediaSession& m, MediaSession::Cx& cx) { m.leave(__FILE__, __LINE__, cx); });
  // The script still says phase 2, so asking to leave does not end the poll: someone has to notice
  // when the host is done.
  app.advance_clock(32ms);
  EXPECT_TRUE(poll_timer()) << "the host still leaves";
  backend->script = Json{{"phase", 0}};
  app.advance_clock(32ms);
  EXPECT_FALSE(poll_timer());
  // A whole second covers more than sixty periods, so an unchanged count shows that the poll
  // really ended and not just that its timer was missed.
  const int reads = backend->status_reads;
  app.advance_clock(1s);
  EXPECT_EQ(backend->status_reads, reads);
  join_in_room("call-2");
  app.advance_clock(32ms);
  EXPECT_TRUE(poll_timer());
  EXPECT_GT(backend->status_reads, reads);
}

// The two devices differ on purpose: a microphone taken away by permission returns with it, while
// a camera stays off until the user turns it on.
TEST_F(MediaSessionTest, AudioComesBackAfterARegrantTheCameraDoesNot) {
  join_in_room();
  backend->log.clear();
  with([](MediaSession& m, MediaSession::Cx& cx) {
    // The three flags are audio, video and screen, in that order.
    m.set_media_permissions("call-1", false, false, true, cx);
  });
  EXPECT_FALSE(s().microphone_on);
  // Remembers that the microphone was on when permission went, which is what lets the later grant
  // turn it back on.
  EXPECT_TRUE(s().microphone_restore);
  EXPECT_FALSE(s().camera_on);
  // While withdrawn, switching on is refused.
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_microphone_on(true, cx);
    m.set_camera_on(true, cx);
  });
  EXPECT_FALSE(s().microphone_on);
  EXPECT_FALSE(s().camera_on);
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_media_permissions("call-1", true, true, true, cx);
  });
  EXPECT_TRUE(s().microphone_on);
  EXPECT_FALSE(s().microphone_restore);
  EXPECT_FALSE(s().camera_on);
  // The exact list also proves that the two refused attempts sent nothing to the host and that no
  // "camera 1" followed the new grant.
  EXPECT_EQ(backend->commands(), (std::vector<std::string>{"mic 0", "camera 0", "mic 1"}));

  // Another call's permissions change nothing.
  backend->log.clear();
  // Permissions carry the id of their call, so a late message for another call cannot switch off
  // the devices of this one.
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_media_permissions("call-2", false, false, false, cx);
  });
  EXPECT_TRUE(s().microphone_on);
  EXPECT_TRUE(s().screen_allowed);
  EXPECT_TRUE(backend->commands().empty());
}

// Losing the screen permission must end both a running share and the list of things to share, or a
// pick from the old list could start a share again.
TEST_F(MediaSessionTest, WithdrawingScreenStopsTheShareAndEmptiesThePicker) {
  join_in_room();
  // One screen with a 2 by 2 picture, 16 bytes at four per pixel, and one window without a
  // picture, so both forms pass through the listing.
  backend->sources.sources.push_back(
      {"屏幕 1", Thumbnail{std::vector<std::uint8_t>(16, 9), 2, 2}, false});
  backend->sources.sources.push_back({"窗口", std::nullopt, true});
  backend->sources.permission = true;
  with([](MediaSession& m, MediaSession::Cx& cx) { m.refresh_screen_sources(cx); });
  // The listing flag is up as soon as the request is made, before any answer, so the UI can show
  // that it waits.
  EXPECT_TRUE(s().listing_screen_sources());
  app.run_until_idle();  // the listing answers from the background
  EXPECT_FALSE(s().listing_screen_sources());
  ASSERT_TRUE(s().screen_sources);
  ASSERT_EQ(s().screen_sources->sources.size(), 2U);
  EXPECT_TRUE(s().screen_sources->sources[0].thumbnail);
  EXPECT_FALSE(s().screen_sources->sources[1].thumbnail);
  EXPECT_TRUE(s().screen_sources->sources[1].window);
  EXPECT_TRUE(s().screen_sources->permission);
  backend->log.clear();
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_media_permissions("call-1", true, true, false, cx);
  });
  EXPECT_EQ(backend->commands(), std::vector<std::string>{"stop-share"});
  EXPECT_FALSE(s().screen_sources);
  // The picker does not open again while screen is withheld.
  with([](MediaSession& m, MediaSession::Cx& cx) { m.refresh_screen_sources(cx); });
  app.run_until_idle();
  EXPECT_FALSE(s().screen_sources);
}

// Just the number 0 counts as "the call before is gone". Anything else, readable or not, refuses
// the join, since two calls would otherwise share one host.
TEST_F(MediaSessionTest, AJoinIsRefusedUnlessTheCallBeforeIsBackAtPhaseZero) {
  join_in_room();
  // Busy phases, an unknown phase, a missing one, a text "0" and a status that is no object at
  // all.
  const Json refusing[] = {Json{{"phase", 1}}, Json{{"phase", 2}}, Json{{"phase", 3}},
                           Json{{"phase", 7}}, Json::object(),     Json{{"phase", "0"}},
                           Json(nullptr)};
  for (const Json& script : refusing) {
    // No step runs between setting the script and joining, so the join itself asks the host for
    // its phase instead of trusting the stored status.
    backend->script = script;
    EXPECT_EQ(join("call-2").error(), "请等待当前通话完成退出") << script.dump();
  }
  // The refusals came before the host's join was called, and the next line shows that the running
  // call's id was kept.
  EXPECT_EQ(joined_users.size(), 1U);
  EXPECT_EQ(s().call_id, "call-1");
  backend->script = Json{{"phase", 0}};
  EXPECT_TRUE(join("call-2"));
  EXPECT_EQ(joined_users.size(), 2U);
  EXPECT_EQ(s().call_id, "call-2");
  EXPECT_EQ(s().user_id, "u_me");
  EXPECT_EQ(events("native-join").back(), R"({"synthetic":false,"audio":true,"video":true})");
}

// Choices belong to a call id. Joining the same id again restores them on the host; another id
// starts from the defaults.
TEST_F(MediaSessionTest, TheSameCallKeepsAndReselectsItsDevicesANewCallForgetsThem) {
  join_in_room();
  backend->script = Json{{"phase", 2},
                         {"cameraDevices", Json::array({{{"id", "cam-2"}, {"name", "Cam"}}})},
                         {"micDevices", Json::array({{{"id", "mic-2"}, {"name", "Mic"}}})},
                         {"speakerDevices", Json::array({{{"id", "spk-2"}, {"name", "Spk"}}})}};
  // The lists must be in the stored status first, because select_device looks the id up there and
  // takes the name from it.
  apply();
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.select_device(DeviceKind::Camera, "cam-2", cx);
    m.select_device(DeviceKind::Microphone, "mic-2", cx);
    m.select_device(DeviceKind::Speaker, "spk-2", cx);
    m.leave("room_view.cpp", 12, cx);
  });
  // The choice outlives the leave, name included.
  EXPECT_EQ(s().chosen.camera.name, "Cam");
  // Leaving switched the call's transport off, exactly once.
  EXPECT_EQ(transport->enabled, std::vector<bool>{false});
  EXPECT_EQ(events("media-leave-request").back(),
            R"({"file":"room_view.cpp","line":12,"phase":2})");

  backend->log.clear();
  backend->script = Json{{"phase", 0}};
  ASSERT_TRUE(join("call-1"));
  // The devices are selected before the room is entered, so the call starts on them. In "enter",
  // the first two digits follow audio and video and the last two become 1 for a synthetic join.
  EXPECT_EQ(backend->commands(),
            (std::vector<std::string>{"select-camera cam-2", "select-mic mic-2",
                                      "select-speaker spk-2", "enter room_1 1 1 0 0"}));
  EXPECT_EQ(s().chosen.microphone.id, "mic-2");

  // A synthetic join of the same call re-selects nothing and sends the generated picture.
  backend->log.clear();
  // The script still reports phase 0, so further joins need no leave in between.
  ASSERT_TRUE(join("call-1", true));
  EXPECT_EQ(backend->commands(), std::vector<std::string>{"enter room_1 1 1 1 1"});

  backend->log.clear();
  ASSERT_TRUE(join("call-2"));
  EXPECT_EQ(backend->commands(), std::vector<std::string>{"enter room_1 1 1 0 0"});
  EXPECT_TRUE(s().chosen.camera.id.empty());
  EXPECT_TRUE(s().chosen.microphone.name.empty());
  EXPECT_TRUE(s().chosen.speaker.id.empty());
}

// A join without audio permission counts like a microphone taken away: it comes on with the first
// grant, and the camera again does not.
TEST_F(MediaSessionTest, AJoinWithoutAudioRemembersTheMicrophoneForLater) {
  backend->script = Json{{"phase", 0}};
  ASSERT_TRUE(join("call-1", false, false, false, false));
  EXPECT_EQ(backend->commands(), std::vector<std::string>{"enter room_1 0 0 0 0"});
  EXPECT_TRUE(s().microphone_restore);
  backend->script = Json{{"phase", 2}};
  apply();
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_media_permissions("call-1", true, true, true, cx);
  });
  EXPECT_TRUE(s().microphone_on);
  EXPECT_FALSE(s().camera_on);
}

// Unwraps both the result and the optional inside it, so the grant passed in must carry a relay
// that parses.
realtime::RelayEndpoint relay_of(const model::service::Grant& grant) {
  return **realtime::RelayEndpoint::from_grant(grant);
}

// A renewal goes through when call, room, user and phase 2 all match and the host takes the new
// key. Each failure gives the same text and leaves status and relay as they were.
TEST_F(MediaSessionTest, GrantRenewalRefusesEveryConditionThatFailsAndChangesNothing) {
  model::service::Grant good;
  good.provider_room_id = "room_1";
  good.vendor_user_id = "u_me";
  good.private_map_key = "pin-2";
  // These fields must form a valid relay, since relay_of() below dereferences the parsed result
  // without a check.
  model::service::RelayFields relay;
  relay.address = "127.0.0.1:40999";
  relay.ticket =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
      "P0BBQkNERUZHSElKS0xNTk8=";
  relay.key = "BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc=";
  good.relay = relay;

  // Without any call.
  EXPECT_EQ(with([&](MediaSession& m, MediaSession::Cx& cx) {
              return m.update_media_grant("call-1", good, cx);
            }).error(),
            "通话已改变，无法更新媒体授权");

  join_in_room();
  backend->log.clear();
  struct Case {
    const char* name;
    std::string call_id;
    model::service::Grant grant;
    Json script;
    bool key_answer;
  };
  // Each copy spoils one field of the good grant, so a refusal can have just one cause.
  auto with_room = good;
  with_room.provider_room_id = "room_2";
  auto with_user = good;
  with_user.vendor_user_id = "u_other";
  auto with_nul = good;
  // The length 5 is given because a plain literal would end at the NUL and become the valid key
  // "pin".
  with_nul.private_map_key = std::string("pin\0x", 5);
  const Json in_room = Json{{"phase", 2}};
  const Case cases[] = {
      {"another call", "call-2", good, in_room, true},
      {"another room", "call-1", with_room, in_room, true},
      {"another user", "call-1", with_user, in_room, true},
      {"entering", "call-1", good, Json{{"phase", 1}}, true},
      {"leaving", "call-1", good, Json{{"phase", 3}}, true},
      {"key refused", "call-1", good, in_room, false},
      {"key with NUL", "call-1", with_nul, in_room, true},
  };
  for (const auto& c : cases) {
    backend->script = c.script;
    // Puts the row's phase into the stored status before the renewal is tried.
    apply();
    backend->key_answer = c.key_answer;
    const Json before = s().status;
    const auto result = with([&](MediaSession& m, MediaSession::Cx& cx) {
      return m.update_media_grant(c.call_id, c.grant, cx);
    });
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), "通话已改变，无法更新媒体授权") << c.name;
    // The relay is passed on after the host has accepted the key, so in the "key refused" row it
    // must not have reached the transport either.
    EXPECT_TRUE(transport->relays.empty()) << c.name;
    EXPECT_EQ(s().status, before) << c.name;
  }
  // Of seven rows just "key refused" got as far as the host. The others, the key with a NUL among
  // them, were stopped before it.
  EXPECT_EQ(backend->commands(),
            std::vector<std::string>{"key pin-2"});  // only where it got so far

  backend->key_answer = true;
  backend->script = in_room;
  apply();
  EXPECT_TRUE(with([&](MediaSession& m, MediaSession::Cx& cx) {
    return m.update_media_grant("call-1", good, cx);
  }));
  ASSERT_EQ(transport->relays.size(), 1U);
  EXPECT_EQ(transport->relays[0], relay_of(good));
  // A grant without relay renews the key alone.
  auto no_relay = good;
  no_relay.relay.reset();
  EXPECT_TRUE(with([&](MediaSession& m, MediaSession::Cx& cx) {
    return m.update_media_grant("call-1", no_relay, cx);
  }));
  // Still the one relay from the renewal before: a grant without relay leaves the transport's
  // current one in place.
  EXPECT_EQ(transport->relays.size(), 1U);
}

// Follows device entries from the raw status to the list, the label and the error text shown to
// the user.
TEST_F(MediaSessionTest, DeviceListsLabelsAndChoiceTexts) {
  join_in_room();
  // The microphone list holds the odd entries: one without a name, one without an id and one with
  // an empty name.
  backend->script = Json{{"phase", 2},
                         {"micDevices", Json::array({{{"id", "m1"}, {"name", "USB 麦"}},
                                                     {{"id", "m2"}},
                                                     {{"name", "no id"}},
                                                     {{"id", "m3"}, {"name", ""}}})},
                         {"micSelectedId", "m1"},
                         {"cameraDevices", Json::array({{{"id", "c1"}, {"name", "Cam"}}})},
                         {"cameraSelectedId", "c1"},
                         {"speakerDevices", Json::array()}};
  apply();
  // An entry without an id is left out because it could not be selected. A missing name gets the
  // kind's own word, but an empty name stays empty.
  EXPECT_EQ(s().devices(DeviceKind::Microphone),
            (std::vector<MediaDevice>{
                {"m1", "USB 麦", true}, {"m2", "麦克风", false}, {"m3", "", false}}));
  // With no choice made, the selected microphone is marked as the system default. The camera gets
  // no such mark, and an empty speaker list gives a fixed text.
  EXPECT_EQ(s().device_label(DeviceKind::Microphone), "USB 麦（系统默认）");
  EXPECT_EQ(s().device_label(DeviceKind::Camera), "Cam");
  EXPECT_EQ(s().device_label(DeviceKind::Speaker), "系统默认扬声器");

  // `answer` is what the host replies to a selection. Camera errors have a field of their own;
  // microphone and speaker share the other.
  struct Case {
    DeviceKind kind;
    const char* id;
    bool answer;
    const char* camera_error;
    const char* device_error;
  };
  // "gone" is in none of the lists, so it is reported as disconnected although the host would have
  // said yes. A listed id that the host refuses gets the other text. The last row succeeds and
  // leaves m2 chosen for the checks below.
  const Case cases[] = {
      {DeviceKind::Microphone, "gone", true, "", "麦克风已断开，请重新选择"},
      {DeviceKind::Speaker, "gone", true, "", "扬声器已断开，请重新选择"},
      {DeviceKind::Camera, "gone", true, "摄像头已断开，请重新选择", ""},
      {DeviceKind::Microphone, "m2", false, "", "切换麦克风失败，请检查设备连接或占用情况"},
      {DeviceKind::Camera, "c1", false, "切换摄像头失败，请检查设备连接或占用情况", ""},
      {DeviceKind::Microphone, "m2", true, "", ""},
  };
  for (const auto& c : cases) {
    with([](MediaSession& m, MediaSession::Cx&) {
      // Clears the texts of the row before, so an error seen below is this row's own.
      m.chosen.camera_error.clear();
      m.chosen.device_error.clear();
    });
    backend->select_answer = c.answer;
    with([&](MediaSession& m, MediaSession::Cx& cx) { m.select_device(c.kind, c.id, cx); });
    EXPECT_EQ(s().chosen.camera_error, c.camera_error) << c.id;
    EXPECT_EQ(s().chosen.device_error, c.device_error) << c.id;
  }
  EXPECT_EQ(s().chosen.microphone.id, "m2");
  EXPECT_EQ(s().chosen.microphone.name, "麦克风");
  // A chosen microphone is no longer "system default"; the choice decides what is selected.
  backend->script["micSelectedId"] = "m2";
  apply();
  EXPECT_EQ(s().device_label(DeviceKind::Microphone), "麦克风");
  EXPECT_TRUE(s().devices(DeviceKind::Microphone)[1].selected);
}

// A camera that was plugged in again may get a new id, so it is found by its name. The attempt
// must not repeat with each status, or a refusing host would be asked at every poll.
TEST_F(MediaSessionTest, ACameraBackUnderANewIdIsReselectedOnce) {
  join_in_room();
  backend->script =
      Json{{"phase", 2}, {"cameraDevices", Json::array({{{"id", "c1"}, {"name", "Cam"}}})}};
  apply();
  with([](MediaSession& m, MediaSession::Cx& cx) { m.select_camera("c1", cx); });
  ASSERT_EQ(s().chosen.camera.id, "c1");

  // A list without the name changes nothing.
  backend->log.clear();
  // The chosen camera is reported missing and the list has just "Other", so there is nothing to
  // switch to.
  backend->script = Json{{"phase", 2},
                         {"cameraSelectionMissing", true},
                         {"cameraDevices", Json::array({{{"id", "c7"}, {"name", "Other"}}})}};
  apply();
  EXPECT_TRUE(backend->commands().empty());

  // Back under a new id, and the host refuses it: tried once, not on every status.
  backend->select_answer = false;
  // Now "Cam" is there again as c9 while the choice still says c1.
  backend->script["cameraDevices"] =
      Json::array({{{"id", "c7"}, {"name", "Other"}}, {{"id", "c9"}, {"name", "Cam"}}});
  apply();
  // Changes an unrelated value so that the second step sees a new status and has the chance to try
  // again.
  backend->script["micVolume"] = 3;
  apply();
  EXPECT_EQ(backend->commands(), std::vector<std::string>{"select-camera c9"});
  EXPECT_EQ(events("camera-rebind"),
            std::vector<std::string>{R"({"from":"c1","to":"c9","name":"Cam"})"});
  // The tried id is kept even though the host refused it.
  EXPECT_EQ(s().chosen.rebound_camera_id, "c9");
}

// A notice appears when the error or stop reason changes, not for as long as the status repeats
// it; otherwise a notice the user closed would return at the next poll.
TEST_F(MediaSessionTest, ScreenNoticesFromTheStatusShownOnce) {
  join_in_room();
  struct Case {
    Json error;
    Json stop_reason;
    const char* notice;
  };
  // An unknown code such as 1234 is put into a general text. JSON null means that the value is
  // absent, and in the last row the error wins over the stop reason.
  const Case cases[] = {
      {-102016, nullptr, "对方正在共享屏幕，等对方结束后再共享"},
      {-102015, nullptr, "这节课没有开放你的屏幕共享权限"},
      {-7001, nullptr, "系统停止了屏幕共享"},
      {1234, nullptr, "屏幕共享未能开始（1234），请重新选择要共享的内容"},
      {nullptr, 1, "共享的窗口已关闭，屏幕共享已结束"},
      {-102015, 1, "这节课没有开放你的屏幕共享权限"},
  };
  for (const auto& c : cases) {
    // A status without either value comes first, so the row's values count as new even when the
    // row before had the same ones.
    backend->script = Json{{"phase", 2}};
    apply();
    with([](MediaSession& m, MediaSession::Cx&) { m.screen_notice.clear(); });
    backend->script =
        Json{{"phase", 2}, {"screenError", c.error}, {"screenStopReason", c.stop_reason}};
    apply();
    EXPECT_EQ(s().screen_notice, c.notice) << c.error.dump();
    // The same values again, with something else changed: no second notice.
    with([](MediaSession& m, MediaSession::Cx&) { m.screen_notice.clear(); });
    backend->script["micVolume"] = 5;
    apply();
    EXPECT_EQ(s().screen_notice, "") << c.error.dump();
  }
}

// A refused start gives the user a notice and leaves a record with started false; an accepted one
// is recorded with true.
TEST_F(MediaSessionTest, AShareTheHostRefusesShowsTheNoticeAndIsRecorded) {
  join_in_room();
  backend->share_answer = false;
  with([](MediaSession& m, MediaSession::Cx& cx) { m.start_screen_share(0, cx); });
  EXPECT_EQ(s().screen_notice, "无法开始屏幕共享，请重新选择要共享的内容");
  backend->share_answer = true;
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.screen_notice.clear();
    m.start_screen_share(1, cx);
  });
  EXPECT_EQ(events("screen-share"),
            (std::vector<std::string>{R"({"started":false})", R"({"started":true})"}));
  // Not while someone else shares.
  backend->script = Json{{"phase", 2}, {"remoteScreen", "bob"}};
  apply();
  backend->log.clear();
  // Bob is sharing, so the start stops inside the session and the host gets no command.
  with([](MediaSession& m, MediaSession::Cx& cx) { m.start_screen_share(0, cx); });
  EXPECT_TRUE(backend->commands().empty());
}

// The list is made in the background, so permission can go away before the answer comes. Such an
// answer must not fill the picker again.
TEST_F(MediaSessionTest, AListingThatAnswersAfterTheCallMovedIsDropped) {
  join_in_room();
  backend->sources.sources.push_back({"屏幕 1", std::nullopt, false});
  backend->sources.permission = true;
  // Withdrawn while the host lists: the answer finds no share that could start.
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.refresh_screen_sources(cx);
    m.start_screen_share(0, cx);  // not into a list being made
  });
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_media_permissions("call-1", true, true, false, cx);
  });
  app.run_until_idle();
  EXPECT_FALSE(s().screen_sources);
  // The start was made while the list was still being fetched, so it was ignored without even a
  // failed record.
  EXPECT_TRUE(events("screen-share").empty());
  // Allowed again, a fresh listing arrives and a pick starts from it.
  with([](MediaSession& m, MediaSession::Cx& cx) {
    m.set_media_permissions("call-1", true, true, true, cx);
  });
  // The dropped answer does not block the next request.
  with([](MediaSession& m, MediaSession::Cx& cx) { m.refresh_screen_sources(cx); });
  app.run_until_idle();
  ASSERT_TRUE(s().screen_sources);
  with([](MediaSession& m, MediaSession::Cx& cx) { m.start_screen_share(0, cx); });
  EXPECT_EQ(events("screen-share"), std::vector<std::string>{R"({"started":true})"});
}

// Unlike the test above, nothing clears the notice by hand here: the successful start has to
// remove it itself.
TEST_F(MediaSessionTest, AShareThatStartsAfterAFailureIsRecordedAsStarted) {
  join_in_room();
  backend->share_answer = false;
  with([](MediaSession& m, MediaSession::Cx& cx) { m.start_screen_share(0, cx); });
  backend->share_answer = true;
  with([](MediaSession& m, MediaSession::Cx& cx) { m.start_screen_share(1, cx); });
  EXPECT_EQ(events("screen-share"),
            (std::vector<std::string>{R"({"started":false})", R"({"started":true})"}));
  EXPECT_EQ(s().screen_notice, "");
}

// Each picture has a sequence number, and a step takes a picture just when its number is above the
// held one. A picture goes when its source does.
TEST_F(MediaSessionTest, FramesAreFetchedWhenNewerAndDroppedWithTheirSource) {
  join_in_room();
  // The first argument is the sequence, followed by width and height, so u_me starts at 1 and bob
  // at 3.
  backend->camera_frames["u_me"] = solid_frame(1, 4, 2, 10);
  backend->camera_frames["bob"] = solid_frame(3, 2, 2, 20);
  backend->script =
      Json{{"phase", 2}, {"remotePresent", true}, {"remoteUser", "bob"}, {"camera", true}};
  const int frames_before = h().frames;
  apply();
  // The own user is listed first, then the other participant.
  EXPECT_EQ(s().remote_users(), (std::vector<FrameKey>{{"room_1", "u_me"}, {"room_1", "bob"}}));
  ASSERT_TRUE(s().frame_image({"room_1", "bob"}));
  EXPECT_EQ(s().frame_image({"room_1", "bob"})->width(), 2);
  EXPECT_EQ(s().frames.at({"room_1", "u_me"}).sequence, 1U);
  // One for each picture taken, so later checks can tell a fetch from an idle step.
  EXPECT_EQ(s().ui_frames, 2U);
  EXPECT_EQ(s().frame_buffer.size(), kFrameBufferBytes);
  EXPECT_GT(h().frames, frames_before);

  // Nothing newer: asked from the held sequence, nothing taken, nothing told.
  backend->log.clear();
  // The same pictures again: both the counter and the number of frame events must stand still.
  const int frames_idle = h().frames;
  apply();
  EXPECT_EQ(s().ui_frames, 2U);
  EXPECT_EQ(h().frames, frames_idle);
  backend->camera_frames["bob"] = solid_frame(4, 2, 2, 30);
  apply();
  // The log covers the idle step as well, which added nothing. Bob's new picture, sequence 4, was
  // asked for after the held 3.
  EXPECT_EQ(backend->log, std::vector<std::string>{"frame bob after 3"});
  EXPECT_EQ(s().ui_frames, 3U);

  // A failed camera's frozen preview is not shown, and comes back with the camera.
  backend->script["cameraSelectionMissing"] = true;
  apply();
  EXPECT_FALSE(s().frame_image({"room_1", "u_me"}));
  EXPECT_TRUE(s().frame_image({"room_1", "bob"}));
  backend->script.erase("cameraSelectionMissing");
  apply();
  EXPECT_TRUE(s().frame_image({"room_1", "u_me"}));

  // The remote participant leaves: their frame goes at once.
  backend->script["remotePresent"] = false;
  apply();
  // Checked after one step, with no delay: the backend still has bob's picture, but the status no
  // longer names him as present.
  EXPECT_FALSE(s().frames.contains({"room_1", "bob"}));
  EXPECT_EQ(s().remote_users(), (std::vector<FrameKey>{{"room_1", "u_me"}}));
}

// Sequences belong to a sharer. Carol starts at 2, so asking for pictures after bob's 5 would
// leave his screen standing under her name.
TEST_F(MediaSessionTest, AnotherSharerReplacesTheHeldScreenFromSequenceZero) {
  join_in_room();
  backend->screen = solid_frame(5, 3, 3, 1);
  backend->script = Json{{"phase", 2}, {"remoteScreen", "bob"}};
  apply();
  ASSERT_TRUE(s().remote_screen);
  EXPECT_EQ(s().remote_screen->user_id, "bob");
  EXPECT_EQ(s().remote_screen->sequence, 5U);

  backend->log.clear();
  backend->screen = solid_frame(2, 3, 3, 2);
  backend->script["remoteScreen"] = "carol";
  apply();
  // The request starts again from 0, which is how sequence 2 gets through.
  EXPECT_EQ(backend->log, std::vector<std::string>{"screen after 0"});
  ASSERT_TRUE(s().remote_screen);
  EXPECT_EQ(s().remote_screen->user_id, "carol");
  EXPECT_EQ(s().remote_screen->sequence, 2U);

  // No sharer in the status means that the held screen is dropped.
  backend->script.erase("remoteScreen");
  apply();
  EXPECT_FALSE(s().remote_screen);
}

// The pictures vanish with the leave itself, before the host has finished, and must stay away
// while it still reports phase 2 and a present participant.
TEST_F(MediaSessionTest, LeavingEmptiesTheFramesAtOnce) {
  join_in_room();
  backend->camera_frames["u_me"] = solid_frame(1, 2, 2, 10);
  backend->camera_frames["bob"] = solid_frame(1, 2, 2, 10);
  backend->script = Json{{"phase", 2}, {"remotePresent", true}, {"remoteUser", "bob"}};
  apply();
  ASSERT_EQ(s().frames.size(), 2U);
  const int frames_before = h().frames;
  with([](MediaSession& m, MediaSession::Cx& cx) { m.leave("x.cpp", 1, cx); });
  EXPECT_EQ(backend->commands().back(), "exit");
  // The views hear of the emptied frames through an event, so they redraw without waiting for a
  // poll.
  EXPECT_GT(h().frames, frames_before);
  // The host still holds the pictures while it leaves: they do not come back.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(s().frames.empty());
    EXPECT_TRUE(s().remote_users().empty());
    apply();
  }
  // The parts stay, so that a leaving call's phase can still be read, and a join waits for it.
  EXPECT_TRUE(s().call);
  EXPECT_EQ(join("call-2").error(), "请等待当前通话完成退出");
  backend->script["phase"] = 0;
  EXPECT_TRUE(join("call-2"));
}

// The named room has two checks of its own: no call may be running, and the name must be 1 to 32
// letters, digits, hyphens or underscores.
TEST_F(MediaSessionTest, NamedRoomJoinChecksTheCallAndTheName) {
  join_in_room();
  EXPECT_EQ(with([](MediaSession& m, MediaSession::Cx& cx) {
              return m.join_named_room("self", true, 7, cx);
            }).error(),
            "已有通话，请先结束当前通话");
  // Takes the busy call out of the way, so that the name is what refuses the joins below.
  backend->script = Json{{"phase", 0}};
  // Empty, a space, letters outside ASCII, and 34 characters against the limit of 32.
  for (const char* bad : {"", "has space", "名字", "a234567890123456789012345678901234"}) {
    EXPECT_EQ(with([&](MediaSession& m, MediaSession::Cx& cx) {
                m.room = bad;
                return m.join_named_room("self", true, 7, cx);
              }).error(),
              "房间名仅支持 1–32 位字母、数字、短横线或下划线")
        << bad;
  }
  // Just the first join reached the host.
  EXPECT_EQ(joined_users.size(), 1U);
}

// Follows a named-room join from the credentials file to the host and checks that no recorded
// event carries a secret.
TEST_F(MediaSessionTest, NamedRoomJoinTakesTheDevelopmentCredentialsAndLogsNoSecret) {
  const auto env = folder.path() / ".env";
  // Both secret values contain the same marker text, so the one search below finds either of them.
  std::ofstream(env) << "TRTC_SDK_APP_ID=1400000001\nTRTC_SECRET_KEY=s3cret-key\n"
                        "TRTC_USER_ID=dev_user\nTRTC_PRIVATE_MAP_KEY=pmk-s3cret\n";
  ScopedEnv named("WEXA_TRTC_ENV", env.string());
  // These variables are cleared for the length of the test, so settings of the machine it runs on
  // do not mix with the file's values.
  ScopedEnv sig("TRTC_USER_SIG", std::nullopt);
  ScopedEnv app_id("TRTC_SDK_APP_ID", std::nullopt);
  ScopedEnv secret("TRTC_SECRET_KEY", std::nullopt);
  ScopedEnv user("TRTC_USER_ID", std::nullopt);
  ScopedEnv map_key("TRTC_PRIVATE_MAP_KEY", std::nullopt);
  // No grant names the test room's server: the test set-up's does.
  ScopedEnv server("WEXA_RTC_TEST_SIGNALLING", "ws://198.18.47.1:8188");
  backend->script = Json{{"phase", 0}};
  const auto joined = with([&](MediaSession& m, MediaSession::Cx& cx) {
    m.room = "ze-ri-vora";
    return m.join_named_room("self", true, 7, cx);
  });
  ASSERT_TRUE(joined) << joined.error();
  ASSERT_EQ(joined_users.size(), 1U);
  // The session keeps the user id that went to the host, which its own frames are later looked up
  // by.
  EXPECT_EQ(s().user_id, joined_users[0]);
  EXPECT_EQ(joined_signalling, std::vector<std::string>{"ws://198.18.47.1:8188"});
  // The "self" join enters with audio, video and the synthetic sources on.
  EXPECT_EQ(backend->commands(), std::vector<std::string>{"enter ze-ri-vora 1 1 1 1"});
  for (const auto& r : recorded) {
    const std::string line = r.data.dump();
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << r.event;
  }
  // A broken file: the loader's text, and no join.
  std::ofstream(env) << "TRTC_SDK_APP_ID=1400000001\nthis is not a line\n";
  // The call before must be at phase 0 here too, or the join could be refused for that and never
  // reach the broken file.
  backend->script = Json{{"phase", 0}};
  EXPECT_EQ(with([](MediaSession& m, MediaSession::Cx& cx) {
              return m.join_named_room("self", true, 7, cx);
            }).error(),
            ".env 格式错误");
  EXPECT_EQ(joined_users.size(), 1U);
}

// --- the speaker test's sound file

std::int16_t sample_at(const std::vector<std::uint8_t>& wav, std::size_t i) {
  // Samples are 16 bits, low byte first, behind a 44-byte header, so sample i is at bytes 44 + 2i
  // and 45 + 2i. The cast restores the sign: bytes 255 and 255 give 65535, which becomes -1.
  return static_cast<std::int16_t>(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8));
}

// Checks the bytes field by field and the samples against the formula: two fading tones of 880 and
// 660 Hz, then silence.
TEST(SpeakerTestSound, WaveHeaderAndSamples) {
  const auto wav = speaker_test_wav();
  // 67,200 samples at 48,000 per second last 1.4 seconds, and at two bytes each they make 134,400
  // bytes.
  ASSERT_EQ(wav.size(), 44U + 67'200U * 2);
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8 |
           std::uint32_t(wav[at + 2]) << 16 | std::uint32_t(wav[at + 3]) << 24;
  };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus the
  // data.
  EXPECT_EQ(u32(4), 36U + 134'400U);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16U);
  EXPECT_EQ(wav[20] | wav[21] << 8, 1);  // PCM
  EXPECT_EQ(wav[22] | wav[23] << 8, 1);  // mono
  EXPECT_EQ(u32(24), 48'000U);
  // Bytes per second: 48,000 samples of two bytes on one channel.
  EXPECT_EQ(u32(28), 96'000U);
  EXPECT_EQ(wav[32] | wav[33] << 8, 2);
  EXPECT_EQ(wav[34] | wav[35] << 8, 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(u32(40), 134'400U);

  // A quarter period of 880 Hz in: near the envelope's top.
  const double t = 14.0 / 48'000.0;
  // A quarter period is 48,000 / 880 / 4, or about 13.6 samples, so sample 14 is close to the
  // crest: about 8976 of 9000. The tolerance of 1 allows for rounding to a whole number.
  EXPECT_NEAR(sample_at(wav, 14),
              9000 * std::exp(-6 * t) * std::sin(2 * std::numbers::pi * 880 * t), 1.0);
  EXPECT_EQ(sample_at(wav, 0), 0);
  // Sample 16,800 is 0.35 seconds in. The second tone counts its time from here, so its fade
  // begins anew and it starts without a jump.
  EXPECT_EQ(sample_at(wav, 16'800), 0);  // the second tone starts at its zero
  const double u = 20.0 / 48'000.0;
  EXPECT_NEAR(sample_at(wav, 16'820),
              9000 * std::exp(-6 * u) * std::sin(2 * std::numbers::pi * 660 * u), 1.0);
  // From 0.7 seconds on there is silence, sampled here at steps of 997 instead of checking each
  // value.
  for (std::size_t i = 33'600; i < 67'200; i += 997) EXPECT_EQ(sample_at(wav, i), 0) << i;
  int peak = 0;
  for (std::size_t i = 0; i < 67'200; ++i) peak = std::max(peak, std::abs(int(sample_at(wav, i))));
  // The fade starts at 9000 and falls, so no sample may go above that, while the first crest must
  // still come near it.
  EXPECT_GT(peak, 8000);
  EXPECT_LE(peak, 9000);
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// comparison with real content then fails.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The file has a fixed name in a folder, so the writer must not follow a link waiting there, and
// must refuse a folder that is not private to its owner.
TEST(SpeakerTestSound, WrittenFreshInAPrivateFolderNeverThroughALink) {
  TempFolder folder;
  ::chmod(folder.path().c_str(), 0700);
  const auto wav = speaker_test_wav();
  const std::string expected(wav.begin(), wav.end());

  // A link planted under the name: its target is left alone, the file is made anew.
  const auto victim = folder.path() / "victim";
  { std::ofstream(victim) << "keep"; }
  std::filesystem::create_symlink(victim, folder.path() / "peluclass-speaker-test.wav");
  const auto path = write_speaker_test(folder.path());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder.path() / "peluclass-speaker-test.wav");
  EXPECT_EQ(read_all(victim), "keep");
  // The link itself was replaced by a plain file, which is why the victim above kept its text.
  EXPECT_FALSE(std::filesystem::is_symlink(*path));
  EXPECT_EQ(read_all(*path), expected);
  struct stat info {};
  ASSERT_EQ(::stat(path->c_str(), &info), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600U);
  // Written again over the last one.
  EXPECT_TRUE(write_speaker_test(folder.path()));

  // A folder others may enter is refused, as is a link to a private one.
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_FALSE(write_speaker_test(folder.path()));
  ::chmod(folder.path().c_str(), 0700);
  TempFolder other;
  // The folder behind the link is back at 0700, so the link is the one reason left to refuse.
  std::filesystem::create_symlink(folder.path(), other.path() / "link");
  EXPECT_FALSE(write_speaker_test(other.path() / "link"));

  // The default folder is the user's own.
  const auto own = private_runtime_folder();
  ASSERT_TRUE(own);
  // lstat looks at the path itself, so a link to a directory would fail the next check instead of
  // passing for its target.
  ASSERT_EQ(::lstat(own->c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  // No permission bit at all for group or others.
  EXPECT_EQ(info.st_mode & 077, 0U);
}

// The beep is the fallback for each way the sound can fail: no call, a host that refuses to play,
// or a file that cannot be written. Exactly one beep follows each failure.
TEST_F(MediaSessionTest, SpeakerTestPlaysThroughTheCallElseBeeps) {
  with([](MediaSession& m, MediaSession::Cx&) { m.test_speaker(); });
  EXPECT_EQ(beeps, 1);  // no call
  join_in_room();
  with([](MediaSession& m, MediaSession::Cx&) { m.test_speaker(); });
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(backend->commands().back(), "speaker-test 1050");
  EXPECT_EQ(backend->speaker_path, (folder.path() / "peluclass-speaker-test.wav").string());
  // The file can be written, but the host will not play it.
  backend->speaker_answer = false;
  with([](MediaSession& m, MediaSession::Cx&) { m.test_speaker(); });
  EXPECT_EQ(beeps, 2);
  ::chmod(folder.path().c_str(), 0755);  // cannot be written safely
  // The host would play again, so the beep that follows comes from the folder, which was just
  // opened to others.
  backend->speaker_answer = true;
  with([](MediaSession& m, MediaSession::Cx&) { m.test_speaker(); });
  EXPECT_EQ(beeps, 3);
  ::chmod(folder.path().c_str(), 0700);
}

}  // namespace
}  // namespace call_session

namespace call_session {
namespace {

// Whose video the call says is there: the own camera while on and not failed, the other's while
// the call reports it, nobody before the call is connected.
TEST_F(MediaSessionTest, UsersWithVideoFollowTheCallsFlagsAndTheCameraHealth) {
  // Supplies the room and the user id u_me, by which the session tells its own key from bob's.
  join_in_room();
  const std::vector<FrameKey> keys = {{"room_1", "u_me"}, {"room_1", "bob"}};
  // Phase 1 shows nobody. A missing camera, or one without frames, hides just the own user and
  // leaves bob. In the last row the flags are a text and a number instead of booleans and count as
  // off.
  const struct {
    Json status;
    CameraHealth health;
    std::vector<FrameKey> shown;
  } cases[] = {
      {{{"phase", 2}, {"camera", true}, {"remoteVideo", true}}, CameraHealth::Live, keys},
      {{{"phase", 1}, {"camera", true}, {"remoteVideo", true}}, CameraHealth::Live, {}},
      {{{"phase", 2}, {"camera", true}, {"remoteVideo", false}}, CameraHealth::Off, {keys[0]}},
      {{{"phase", 2}, {"camera", true}, {"remoteVideo", true}}, CameraHealth::NoFrames, {keys[1]}},
      {{{"phase", 2}, {"camera", true}, {"remoteVideo", true}}, CameraHealth::Missing, {keys[1]}},
      {{{"phase", 2}, {"camera", "yes"}, {"remoteVideo", 1}}, CameraHealth::Live, {}},
  };
  for (const auto& c : cases) {
    with([&](MediaSession& m, MediaSession::Cx&) {
      // Status and health are written directly, with no step afterwards, because a step would
      // replace the status with the backend's script.
      m.status = c.status;
      m.camera.health = c.health;
    });
    EXPECT_EQ(s().users_with_video(keys), c.shown) << c.status.dump();
  }
}

}  // namespace
}  // namespace call_session
