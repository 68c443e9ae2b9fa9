#pragma once
// The live-call self-checks over the studio: "--rtc-smoke" joins the studio's room with the
// synthetic camera and microphone, waits for media both ways, leaves and waits for the host to
// report the leave; "--embed-smoke" walks the video and web scenes through the host's embed keys.
// One step every 200 ms, run by the shell's media-check driver.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/studio/studio.hpp"

namespace studio {

struct RtcSmokeState {
  bool rtc = true;  // false: the embed run
  std::uint32_t stage = 0;
  std::optional<gui::TimePoint> first_media;
  gui::TimePoint last_line{};
  bool exit_requested = false;
  std::uint64_t saved_position = 0;
};

// What the steps reach outside the studio; tests hand in their own.
struct RtcSmokeEnv {
  std::optional<std::string> real_mic;          // WEXA_RTC_REAL_MIC
  std::optional<std::string> mic;               // WEXA_RTC_MIC
  std::function<void(std::string_view)> write;  // one line, its break included
  std::function<bool(const std::string& device_id)> select_microphone;
  // WEXA_RTC_REAL_MIC=1: the real microphone with the development credentials, camera off.
  std::function<std::expected<void, std::string>(const std::string& room)> real_join;
};
// From the process environment, over the studio's host.
RtcSmokeEnv rtc_smoke_env(const Studio& studio);

// Finished (true), not yet (false), or the failure text.
std::expected<bool, std::string> report_rtc_smoke(Studio& studio, RtcSmokeState& state,
                                                  const RtcSmokeEnv& env, Studio::Cx& cx);

}  // namespace studio
