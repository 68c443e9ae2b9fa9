/*
 * Applies a window's call actions to the call's backend and keeps the local switches, permissions
 * and stored status in step with it. Joining, leaving, granting and switching change the members,
 * tell the backend, and then run apply_status, which reads a fresh status, announces differences
 * and pulls frames. apply_status also starts the poll, a task that repeats the same step until
 * there is no call left to follow. Microphone, camera and grant changes go by the phase in the
 * stored status, so they take effect only once a step has seen the room entered.
 */
#include "desktop/call_session/media_session.hpp"

#include <chrono>
#include <cstdlib>

#include <QApplication>
#include <QStringList>

#include "core/media_diagnostics/recorder.hpp"
#include "core/rtc_auth/credentials.hpp"
#include "core/rtc_auth/user_sig.hpp"
#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/gui/app/context_impl.hpp"

namespace call_session {
namespace {

constexpr const char* kWaitForLeave = "请等待当前通话完成退出";
constexpr const char* kCallInProgress = "已有通话，请先结束当前通话";
constexpr const char* kBadRoomName = "房间名仅支持 1–32 位字母、数字、短横线或下划线";
constexpr const char* kGrantRefused = "通话已改变，无法更新媒体授权";
// Builds without tests carry no development credentials: calls take only what the service
// grants.
[[maybe_unused]] constexpr const char* kNoTestCalls = "此版本不支持测试通话";

// An absent key and a null one come out the same, so apply_status does not see a change between
// them.
Json key_or_null(const Json& status, const char* key) {
  const Json* value = member(status, key);
  return value == nullptr ? Json(nullptr) : *value;
}

std::int64_t steady_ms(gui::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A test variable that is set but empty still wins over the default room. Other builds start with
// no room, and the caller has to set one before joining.
std::string initial_room() {
#ifdef PELU_MEDIA_TEST_CALLS
  if (const char* named = std::getenv("WEXA_RTC_TEST_ROOM")) return named;
  return kDefaultRoom;
#else
  return {};
#endif
}

// Self-check runs ("…-smoke" arguments) stay silent.
void system_beep() {
  for (const QString& argument : QCoreApplication::arguments()) {
    if (argument.endsWith(QStringLiteral("-smoke"))) return;
  }
  QApplication::beep();
}

// An integer error decides the text before the stop reason is looked at: -7001 with stop reason 1
// gives the text for -7001. Nothing is returned when neither applies, and the caller then keeps
// its present notice.
std::optional<std::string> screen_notice_for(const Json& error, const Json& stop_reason) {
  if (error.is_number_integer()) {
    const auto code = error.get<std::int64_t>();
    switch (code) {
      case -102016:
        return "对方正在共享屏幕，等对方结束后再共享";
      case -102015:
        return "这节课没有开放你的屏幕共享权限";
      case -7001:
        return "系统停止了屏幕共享";
      default:
        return "屏幕共享未能开始（" + std::to_string(code) + "），请重新选择要共享的内容";
    }
  }
  if (stop_reason.is_number_integer() && stop_reason.get<std::int64_t>() == 1) {
    return "共享的窗口已关闭，屏幕共享已结束";
  }
  return std::nullopt;
}

}  // namespace

// Members are initialised in declaration order, so media_state reads services.record before
// services is moved into services_. Declaring services_ ahead of it would hand over a moved-from
// sink.
MediaSession::MediaSession(Cx& cx, MediaServices services)
    : room(initial_room()),
      status(nullptr),
      media_state(base::system_clock(), services.record),
      services_(std::move(services)) {
  (void)cx;
}

bool MediaSession::poll_wanted() const {
  // After a leave, until the host reports the call gone and the speaking marks have faded.
  return call.has_value() && (call_wanted_ || phase() != kPhaseIdle || speaking.any());
}

// At most one poll runs. polling_ stays true while the loop calls apply_status, which ends here
// again; without the flag that call would replace poll_, the very task it is running in.
void MediaSession::keep_polling(Cx& cx) {
  if (polling_ || !poll_wanted()) return;
  polling_ = true;
  // Held, not detached: dropping the session (or the app) cancels a poll waiting on its timer.
  poll_ = cx.spawn([](gui::WeakEntity<MediaSession> weak, gui::App& app) -> gui::Task<void> {
    for (;;) {
      co_await app.foreground().timer(kStatusPollInterval);
      const auto step = weak.update(app, [](MediaSession& s, Cx& c) {
        s.apply_status(c);
        // Judged after the step, and the same value ends the loop, so a later join finds the flag
        // down and can start a new poll.
        s.polling_ = s.poll_wanted();
        return s.polling_;
      });
      if (!step || !*step) co_return;  // the session is gone, or has no call to follow
    }
  });
}

void MediaSession::record(std::string_view event, Json data) const {
  if (services_.record) {
    services_.record(event, std::move(data));
  } else {
    media_diagnostics::record(event, std::move(data));
  }
}

void MediaSession::changed(Cx& cx) {
  cx.emit(MediaStateChanged{});
  cx.notify();
}

// Taken from the stored status, so it can trail the host until the next step; a missing phase
// counts as 0.
std::uint64_t MediaSession::phase() const {
  return unsigned_key(status, "phase").value_or(0);
}

bool MediaSession::screen_busy() const {
  const Json* remote = member(status, "remoteScreen");
  return true_key(status, "sharing") || (remote != nullptr && remote->is_string());
}

std::expected<void, std::string> MediaSession::join(
    const std::string& id, const CallCredentials& credentials,
    const std::optional<realtime::RelayEndpoint>& relay, bool synthetic, bool audio_allowed,
    bool video_allowed, bool screen_allowed_now, std::intptr_t window, Cx& cx) {
  // Asks the backend rather than the stored status, because replacing `call` below drops this
  // session's hold on the earlier call's parts.
  if (call && call->backend->phase() != kPhaseIdle) return std::unexpected(kWaitForLeave);
  call = services_.join(window, credentials, relay);
  CallBackend& backend = *call->backend;
  withdrawn_sound_kept = false;

  // The first join and a join with another id start from the defaults. Rejoining the same id keeps
  // the switches, the pending microphone restore and the chosen devices.
  if (call_id != id) {
    microphone_on = camera_on = true;
    microphone_allowed = camera_allowed = screen_allowed = true;
    microphone_restore = false;
    chosen.forget();
  }
  // Remembered devices are picked before the room is entered. Their answers are dropped, so a
  // device that is refused does not stop the join.
  if (!synthetic) {
    if (!chosen.camera.id.empty()) (void)backend.select_camera(chosen.camera.id);
    if (!chosen.microphone.id.empty()) (void)backend.select_microphone(chosen.microphone.id);
    if (!chosen.speaker.id.empty()) (void)backend.select_speaker(chosen.speaker.id);
  }
  chosen.device_error.clear();
  chosen.camera_error.clear();
  screen_notice.clear();

  // A denied microphone that was on is remembered: on=true, restore=false becomes on=false,
  // restore=true. A later join of the same call with sound allowed turns it back to on=true,
  // restore=false.
  if (audio_allowed) {
    microphone_on = microphone_on || microphone_restore;
    microphone_restore = false;
  } else {
    microphone_restore = microphone_on || microphone_restore;
    microphone_on = false;
  }
  // The camera has no restore flag: once video is denied it stays off until something switches it
  // on again.
  camera_on = camera_on && video_allowed;
  microphone_allowed = audio_allowed;
  camera_allowed = video_allowed;
  screen_allowed = screen_allowed_now;

  user_id = credentials.user_id;
  call_id = id;
  clear_frames(cx);
  record("native-join",
         Json{{"synthetic", synthetic}, {"audio", microphone_on}, {"video", camera_on}});
  const bool synthetic_screen = synthetic && std::getenv("WEXA_MEDIA_SCREEN_CAPTURE") == nullptr;
  backend.enter_room(room, microphone_on, camera_on, synthetic, synthetic_screen);
  // Must be set before apply_status, whose last step starts the poll; a phase still reported as
  // idle would otherwise leave the new call unfollowed.
  call_wanted_ = true;
  apply_status(cx);
  return {};
}

// Both checks run in every build, so a running call or a bad room name is reported ahead of the
// refusal of test calls.
std::expected<void, std::string> MediaSession::join_named_room(const std::string& id,
                                                               bool synthetic, std::intptr_t window,
                                                               Cx& cx) {
  if (call && call->backend->phase() != kPhaseIdle) return std::unexpected(kCallInProgress);
  if (!rtc_auth::valid_user_id(room)) return std::unexpected(kBadRoomName);
#ifdef PELU_MEDIA_TEST_CALLS
  auto loaded = rtc_auth::load_credentials();
  if (!loaded) return std::unexpected(loaded.error());
  CallCredentials credentials{loaded->user_id, loaded->user_sig, loaded->private_map_key,
                              loaded->sdk_app_id};
  // No grant names the test room's media server: the test set-up does.
  if (const char* named = std::getenv("WEXA_RTC_TEST_SIGNALLING")) credentials.signalling = named;
  return join(id, credentials, std::nullopt, synthetic, true, true, true, window, cx);
#else
  (void)id;
  (void)synthetic;
  (void)window;
  (void)cx;
  return std::unexpected(kNoTestCalls);
#endif
}

// `call` is kept, so the poll can go on reading its status until the phase is idle. Without a call
// the request is still recorded and the frames are cleared.
void MediaSession::leave(std::string_view file, std::uint32_t line, Cx& cx) {
  record("media-leave-request",
         Json{{"file", std::string(file)}, {"line", line}, {"phase", phase()}});
  call_wanted_ = false;
  if (call) {
    if (call->transport) call->transport->set_enabled(false);
    call->backend->exit_room();
  }
  clear_frames(cx);
  apply_status(cx);
}

std::expected<void, std::string> MediaSession::update_media_grant(
    const std::string& id, const model::service::Grant& grant, Cx& cx) {
  if (call_id != id || grant.provider_room_id != room || grant.vendor_user_id != user_id ||
      phase() != kPhaseInRoom || !call) {
    return std::unexpected(kGrantRefused);
  }
  const Answer taken = call->backend->update_private_map_key(grant.private_map_key);
  // An error and a plain false both refuse. The relay is touched only after this, so a refused key
  // leaves it as it was.
  if (!taken || !*taken) return std::unexpected(kGrantRefused);
  const auto relay = realtime::RelayEndpoint::from_grant(grant);
  if (relay && *relay && call->transport) call->transport->update_relay(**relay);
  apply_status(cx);
  return {};
}

void MediaSession::set_media_permissions(const std::string& id, bool audio, bool video, bool screen,
                                         Cx& cx) {
  if (call_id != id) return;
  // Example: with the microphone on, withdrawing audio gives mic=false, restore=true, and allowing
  // it again gives mic=true, restore=false. A microphone that was off with no restore pending
  // stays off through both.
  const bool mic = audio && (microphone_on || microphone_restore);
  const bool restore = !audio && (microphone_on || microphone_restore);
  const bool cam = video && camera_on;
  if (mic == microphone_on && restore == microphone_restore && cam == camera_on &&
      audio == microphone_allowed && video == camera_allowed && screen == screen_allowed) {
    return;
  }
  // Compared before the members are overwritten, so the backend hears only of switches that flip.
  const bool mic_changed = mic != microphone_on;
  const bool cam_changed = cam != camera_on;
  microphone_on = mic;
  microphone_restore = restore;
  camera_on = cam;
  microphone_allowed = audio;
  camera_allowed = video;
  screen_allowed = screen;
  if (call) {
    // A fault of the checks: a withdrawn microphone shows off while the host goes on sending.
    const bool kept = mic_changed && !audio && PELU_FAULT("withdrawn-microphone-keeps-sending");
    if (mic_changed) withdrawn_sound_kept = kept;
    if (mic_changed && !kept) call->backend->set_microphone(mic);
    if (cam_changed) call->backend->set_camera(cam);
    // Runs on any effective change while the screen is not allowed, not just when that permission
    // flips.
    if (!screen) {
      call->backend->stop_screen_share();
      clear_screen_sources(cx);
    }
  } else if (!screen) {
    clear_screen_sources(cx);
  }
  apply_status(cx);
  // apply_status announces differences in the status; changed switches and permissions need this
  // event of their own.
  changed(cx);
}

// Switching off in the room needs no permission, switching on does.
void MediaSession::set_microphone_on(bool on, Cx& cx) {
  if (!in_room() || (on && !microphone_allowed) || !call) return;
  microphone_on = on;
  withdrawn_sound_kept = false;
  call->backend->set_microphone(on);
  apply_status(cx);
}

void MediaSession::set_camera_on(bool on, Cx& cx) {
  if (!in_room() || (on && !camera_allowed) || !call) return;
  camera_on = on;
  call->backend->set_camera(on);
  apply_status(cx);
}

// Turns a failed camera off and on again. The phase and permission are checked a second time
// because apply_status in between may have stored a new phase; if so, the camera stays off.
void MediaSession::restart_camera(Cx& cx) {
  if (!in_room() || !camera_allowed || !camera_failed()) return;
  camera_on = false;
  if (call) call->backend->set_camera(false);
  apply_status(cx);
  if (in_room() && camera_allowed) {
    camera_on = true;
    if (call) call->backend->set_camera(true);
    apply_status(cx);
  }
}

// No folder, a failed write, no call and a refusal by the backend all end in the beep.
void MediaSession::test_speaker() {
  bool played = false;
  const auto folder =
      services_.speaker_folder ? services_.speaker_folder : private_runtime_folder();
  if (folder) {
    if (const auto path = write_speaker_test(*folder); path && call) {
      const Answer answer = call->backend->test_speaker(path->string(), kSpeakerTestMs);
      played = answer && *answer;
    }
  }
  if (played) return;
  if (services_.beep) {
    services_.beep();
  } else {
    system_beep();
  }
}

void MediaSession::apply_status(Cx& cx) {
  const gui::TimePoint now = cx.foreground().now();
  // Runs even when the status stands still, since marks fade with time, and before the check for a
  // call.
  if (speaking.update(status, now)) changed(cx);
  if (!call) return;

  Json next = call->backend->status();
  // Overridden before the comparison below; otherwise the host's own value would look like a
  // change on each step.
  if (withdrawn_sound_kept) next["mic"] = false;
  if (media_diagnostics::camera_fields(camera, next, steady_ms(now))) {
    record("camera-health",
           Json{{"state", std::string(media_diagnostics::camera_health_name(camera.health))}});
    changed(cx);
  }
  media_diagnostics::record_media_state(media_state, next, ui_frames);

  if (next != status) {
    const Json error = key_or_null(next, "screenError");
    const Json stop_reason = key_or_null(next, "screenStopReason");
    // Only a change in one of the two keys sets the notice, so a lasting error does not bring back
    // a text that join has cleared.
    if (error != key_or_null(status, "screenError") ||
        stop_reason != key_or_null(status, "screenStopReason")) {
      if (auto notice = screen_notice_for(error, stop_reason)) screen_notice = std::move(*notice);
    }
    status = std::move(next);
    changed(cx);

    if (const auto rebound = chosen.camera_to_rebind(status)) {
      // Recorded before the switch, so "from" is read from the choice as it stood.
      record("camera-rebind",
             Json{{"from", chosen.camera.id}, {"to", *rebound}, {"name", chosen.camera.name}});
      select_camera(*rebound, cx);
    }
  }
  take_frames(cx);
  // Comes last so that it is decided by the phase and marks this step has just stored.
  keep_polling(cx);
}

}  // namespace call_session
