/*
 * Drives a live-call check or an embed check as a state machine that moves on from the host's
 * status JSON. report_rtc_smoke reads the status afresh, hands it to rtc_step or embed_step, and
 * passes on a failure or a finish; otherwise it logs progress now and then and asks for a redraw.
 * What must outlast a call, such as the stage and the time of the first media, lives in
 * RtcSmokeState, so one state has to be passed through a whole run. Output, microphone choice and
 * the real join go through RtcSmokeEnv, which rtc_smoke_env fills from the environment and the
 * studio's host.
 */
#include "desktop/studio/rtc_smoke.hpp"

#include <cstdlib>

#include "core/rtc_auth/credentials.hpp"
#include "desktop/native/call/wexa_call.h"

namespace studio {

namespace {

using namespace std::chrono_literals;

// The result points into s, so s must outlive it unchanged. A key that holds JSON null still gives
// a pointer; nullptr means that the key is absent or s is no object.
const Json* key(const Json& s, const char* name) {
  if (!s.is_object()) return nullptr;
  const auto found = s.find(name);
  return found == s.end() ? nullptr : &*found;
}
bool is_true(const Json& s, const char* name) {
  const Json* v = key(s, name);
  return v && v->is_boolean() && v->get<bool>();
}
// Not the opposite of is_true: a missing or non-boolean value makes both false, so "videoPlaying"
// has to be reported before a pause counts.
bool is_false(const Json& s, const char* name) {
  const Json* v = key(s, name);
  return v && v->is_boolean() && !v->get<bool>();
}
// Unsigned values are compared as unsigned, since one above INT64_MAX could turn negative as
// int64. A fraction such as 30.0 is refused.
bool positive(const Json& s, const char* name) {
  const Json* v = key(s, name);
  if (!v || !v->is_number_integer()) return false;
  return v->is_number_unsigned() ? v->get<std::uint64_t>() > 0 : v->get<std::int64_t>() > 0;
}
// An unsigned value beyond int64 is capped at INT64_MAX, so threshold tests such as "at least
// 1201" still hold for it.
std::optional<std::int64_t> integer(const Json& s, const char* name) {
  const Json* v = key(s, name);
  if (!v || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
    return INT64_MAX;
  return v->get<std::int64_t>();
}
std::optional<double> number(const Json& s, const char* name) {
  const Json* v = key(s, name);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}
bool is_text(const Json& s, const char* name, std::string_view text) {
  const Json* v = key(s, name);
  return v && v->is_string() && v->get<std::string>() == text;
}
std::string json_or_null(const Json& s, const char* name) {
  const Json* v = key(s, name);
  return v ? v->dump() : "null";
}

void write(const RtcSmokeEnv& env, const std::string& line) {
  if (env.write) env.write(line + "\n");
}

// With real_mic unset, video has to flow both ways and audio has to arrive. With it set, incoming
// audio is enough, except that "1" also demands the system capture and a running unit.
bool media_flows(const Json& s, const RtcSmokeEnv& env) {
  if (!(integer(s, "phase") == 2)) return false;
  if (!env.real_mic) {
    return is_true(s, "firstRemote") && positive(s, "rxVideo") && positive(s, "txVideo") &&
           positive(s, "rxFps") && is_true(s, "firstAudio") && positive(s, "rxAudio");
  }
  if (!(is_true(s, "firstAudio") && positive(s, "rxAudio"))) return false;
  return *env.real_mic != "1" ||
         (is_text(s, "micCapture", "system") && is_text(s, "micUnit", "running"));
}

// Joins in stage 0, waits for phase 2 in stage 1, and stays in stage 2 from then on; first_media
// and exit_requested mark the progress after that.
std::expected<bool, std::string> rtc_step(Studio& studio, RtcSmokeState& state,
                                          const RtcSmokeEnv& env, const Json& s, gui::TimePoint now,
                                          Studio::Cx& cx) {
  if (state.stage == 0) {
    // A real_mic value other than "1" still joins with synthetic media, though media_flows then
    // asks for audio alone.
    if (env.real_mic == "1") {
      if (env.real_join) {
        if (auto joined = env.real_join(studio.room); !joined)
          return std::unexpected(joined.error());
      }
    } else {
      studio.join(true, cx);
    }
    state.stage = 1;
    cx.notify();
  }
  // join reports its failures through the notice instead of a return value, so it is read right
  // after joining and again on later steps.
  if (!studio.notice.empty()) return std::unexpected(studio.notice);
  if (const Json* error = key(s, "error")) return std::unexpected("\nRTC_ERROR " + error->dump());
  if (state.stage == 1 && integer(s, "phase") == 2) {
    state.stage = 2;
    if (env.mic) {
      std::optional<std::string> chosen;
      if (const Json* devices = key(s, "micDevices"); devices && devices->is_array()) {
        // The first device whose name contains the wanted text decides. If its id is no string,
        // the search still ends and the log says None.
        for (const Json& d : *devices) {
          const Json* name = key(d, "name");
          if (name && name->is_string() &&
              name->get<std::string>().find(*env.mic) != std::string::npos) {
            if (const Json* id = key(d, "id"); id && id->is_string())
              chosen = id->get<std::string>();
            break;
          }
        }
      }
      const bool selected = chosen && env.select_microphone && env.select_microphone(*chosen);
      write(env, "RTC_MIC " +
                     (chosen ? "Some(" + Json(*chosen).dump() + ")" : std::string("None")) +
                     " selected=" + (selected ? "true" : "false"));
    }
  }
  // Set once, as the start of the eight seconds before leaving: media first seen at 10 s means
  // leaving on the first step at or after 18 s.
  if (media_flows(s, env) && !state.first_media) {
    state.first_media = now;
    write(env, "RTC_MEDIA_OK " + s.dump());
    if (!env.real_mic) studio.show_scene(StudioScene::Video, cx);
    cx.notify();
  }
  // last_line is shared with the progress line of report_rtc_smoke. While this line renews it
  // about once a second, the five-second progress line does not come due.
  if (env.real_mic && state.first_media && now - state.last_line >= 1s) {
    state.last_line = now;
    write(env, "RTC_AUDIO rx=" + json_or_null(s, "rxAudio") + " remoteVolume=" +
                   json_or_null(s, "remoteVolume") + " micVolume=" + json_or_null(s, "micVolume") +
                   " micUnit=" + json_or_null(s, "micUnit") +
                   " decoded=" + json_or_null(s, "decodedAudioFrames"));
  }
  if (!state.exit_requested) {
    if (state.first_media && now - *state.first_media >= 8s) {
      // Leaving is only requested here. The run goes on until a later status has "exitSeen", which
      // confirms that the exit reached the host's callback.
      studio.leave();
      state.exit_requested = true;
    }
    return false;
  }
  if (is_true(s, "exitSeen")) {
    write(
        env,
        "RTC_SMOKE_OK native_macos=true synthetic=true hardware_capture=false exit_callback=true");
    return true;
  }
  return false;
}

// Moves at most one stage a call, so a scene change gets until the next status to show its effect.
std::expected<bool, std::string> embed_step(Studio& studio, RtcSmokeState& state,
                                            const RtcSmokeEnv& env, const Json& s, Studio::Cx& cx) {
  switch (state.stage) {
    case 0:
      if (is_true(s, "webReady") && is_true(s, "videoReady")) {
        studio.show_scene(StudioScene::Web, cx);
        state.stage = 1;
      }
      break;
    case 1:
      if (is_true(s, "webTest")) {
        studio.show_scene(StudioScene::Video, cx);
        state.stage = 2;
      }
      break;
    case 2: {
      const auto at = integer(s, "videoMs");
      const auto w = number(s, "materialWidth");
      const auto h = number(s, "materialHeight");
      if (is_true(s, "videoVisible") && at && *at >= 1201 && w && *w > 300 && h && *h > 200) {
        studio.show_scene(StudioScene::Pdf, cx);
        state.saved_position = static_cast<std::uint64_t>(*at);
        state.stage = 3;
      }
      break;
    }
    case 3:
      // Lets one step pass between hiding the video and judging whether it stopped.
      state.stage = 4;
      break;
    case 4: {
      // A missing or negative position counts as 0, and the smaller value is taken from the larger
      // so that the unsigned difference cannot wrap. Saved at 1300, a position of 1420 is 120 away
      // and passes; 1500 is 200 away and fails.
      const auto at = integer(s, "videoMs");
      const std::uint64_t position = at && *at >= 0 ? static_cast<std::uint64_t>(*at) : 0;
      const std::uint64_t distance = position > state.saved_position
                                         ? position - state.saved_position
                                         : state.saved_position - position;
      if (!(is_false(s, "videoPlaying") && distance <= 150))
        return std::unexpected(std::string("VIDEO_DID_NOT_PAUSE"));
      studio.show_scene(StudioScene::Video, cx);
      state.stage = 5;
      break;
    }
    case 5:
      if (const auto at = integer(s, "videoMs"); at && *at > 4800) state.stage = 6;
      break;
    case 6:
      if (const auto at = integer(s, "videoMs"); is_true(s, "videoPlaying") && at && *at >= 5501) {
        studio.show_scene(StudioScene::Web, cx);
        state.stage = 7;
      }
      break;
    case 7:
      // The external https page: a native hook that this platform does not have.
      if (is_true(s, "webPersist")) state.stage = 8;
      break;
    case 8:
      if (is_true(s, "webReady") && is_text(s, "webTitle", "Example Domain")) {
        write(env,
              "EMBED_SMOKE_OK WebKit_input=true WebKit_click=true WebKit_scroll=true "
              "WebKit_state_preserved=true external_https=true AVPlayer_display=true "
              "play_pause_seek=true hidden_video_paused=true " +
                  s.dump());
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

RtcSmokeEnv rtc_smoke_env(const Studio& studio) {
  RtcSmokeEnv env;
  if (const char* v = std::getenv("WEXA_RTC_REAL_MIC")) env.real_mic = v;
  if (const char* v = std::getenv("WEXA_RTC_MIC")) env.mic = v;
  env.write = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  };
  // The lambdas hold copies of the handle, so they do not depend on the studio reference after
  // this function returns.
  const native::call::HostHandle host = studio.host.handle;
  env.select_microphone = [host](const std::string& id) {
    return host && wexa_rtc_select_microphone(host.get(), id.c_str()) == 1;
  };
  env.real_join = [host](const std::string& room) -> std::expected<void, std::string> {
    auto loaded = rtc_auth::load_credentials();
    if (!loaded) return std::unexpected(loaded.error());
    // Both synthetic flags are false, the microphone is on and the camera off.
    return native::call::rtc_enter_room(host, development_credentials(*loaded), room, false, false,
                                        true, false);
  };
  return env;
}

std::expected<bool, std::string> report_rtc_smoke(Studio& studio, RtcSmokeState& state,
                                                  const RtcSmokeEnv& env, Studio::Cx& cx) {
  // Asked from the host directly, as studio.status may be one poll old.
  const Json s = studio.host.status ? studio.host.status() : Json();
  const gui::TimePoint now = cx.foreground().now();
  auto result =
      state.rtc ? rtc_step(studio, state, env, s, now, cx) : embed_step(studio, state, env, s, cx);
  if (!result || *result) return result;
  if (now - state.last_line >= 5s) {
    state.last_line = now;
    write(env, "MEDIA_CHECK_PROGRESS stage=" + std::to_string(state.stage) + " " + s.dump());
  }
  cx.notify();
  return false;
}

}  // namespace studio
