// Screen sharing: the list of shareable screens and windows with their thumbnails, the start and
// stop of the share on the sub stream, and the process-wide announcement of what is shared.
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "desktop/native/call/host.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

constexpr const char* synthetic_source_name = "测试画面";

Host*& sharing_host() {
  static Host* host = nullptr;
  return host;
}

Host* as_host(void* handle) {
  return static_cast<Host*>(handle);
}

}  // namespace

void publish_share_target(Host* host, const ShareSource& source) {
  if (!source.empty()) {
    sharing_host() = host;
  } else if (sharing_host() != host) {
    return;  // another host shares; this one had nothing to take back
  } else {
    sharing_host() = nullptr;
  }
  set_share_source(source);
  // The recorder reads the share source itself; the exclusion starts only with a recording and
  // lasts while a screen is shared.
  set_own_window_exclusion(source.monitor != 0 && (recording_active() || own_windows_excluded()));
}

void Host::publish_share_target() {
  const ShareSource current = sharing.load() ? share_target : ShareSource{};
  if (current == applied_share_target) return;
  applied_share_target = current;
  native::call::publish_share_target(this, current);
}

void Host::stop_share() {
  sharing = false;
  stop_share_requested = false;
  if (cloud) {
    if (synthetic_screen) {
      cloud->enable_custom_video_capture(Stream::sub, false);
    } else {
      cloud->stop_screen_capture();
    }
  }
  const std::lock_guard guard(mutex);
  erase_key("screenName");
}

}  // namespace native::call

extern "C" {

const char* wexa_rtc_screen_sources(void* handle) {
  using namespace native::call;
  Host* host = as_host(handle);
  if (host == nullptr) return "";
  host->screen_sources.clear();
  host->sources_listed = false;
  host->source_indexes.clear();
  Status list = Status::array();
  if (host->synthetic_screen) {
    list.push_back(Status{{"kind", "screen"}, {"name", synthetic_source_name}});
  } else if (host->cloud) {
    host->screen_sources = host->cloud->screen_sources(thumbnail_width, thumbnail_height);
    host->sources_listed = true;
    const auto self = static_cast<std::int64_t>(::getpid());
    for (std::size_t i = 0; i < host->screen_sources.size(); ++i) {
      const ScreenSource& s = host->screen_sources[i];
      const bool screen = s.type == ScreenSource::screen_type;
      const bool other_window =
          s.type == ScreenSource::window_type && !s.minimized && s.owner_pid != self;
      if (!screen && !other_window) continue;
      host->source_indexes.push_back(i);
      list.push_back(Status{{"kind", screen ? "screen" : "window"}, {"name", s.name}});
    }
  }
  const Status text{{"permission", true}, {"sources", std::move(list)}};
  host->sources_text = text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return host->sources_text.c_str();
}

int wexa_rtc_source_thumbnail(void* handle, std::uint32_t position, unsigned char* buffer,
                              std::uint32_t capacity, int* width, int* height) {
  using namespace native::call;
  Host* host = as_host(handle);
  if (host == nullptr || !host->sources_listed || position >= host->source_indexes.size() ||
      buffer == nullptr) {
    return 0;
  }
  const ScreenSource& s = host->screen_sources[host->source_indexes[position]];
  const std::uint64_t len = std::uint64_t{s.thumbnail_width} * s.thumbnail_height * 4;
  if (len == 0 || s.thumbnail.size() < len || capacity < len || len > 0x7fffffff) return 0;
  std::memcpy(buffer, s.thumbnail.data(), len);
  for (std::uint64_t i = 3; i < len; i += 4) buffer[i] = 255;
  if (width != nullptr) *width = static_cast<int>(s.thumbnail_width);
  if (height != nullptr) *height = static_cast<int>(s.thumbnail_height);
  return static_cast<int>(len);
}

int wexa_rtc_start_screen_share(void* handle, std::uint32_t position) {
  using namespace native::call;
  Host* host = as_host(handle);
  if (host == nullptr || !host->cloud || host->phase.load() != 2 || host->sharing.load()) return 0;
  if (!host->synthetic_screen &&
      (!host->sources_listed || position >= host->source_indexes.size())) {
    return 0;
  }
  CallSdk& cloud = *host->cloud;
  cloud.set_video_encoder(Stream::sub, share_encoder);
  std::string name = synthetic_source_name;
  ShareSource target;
  if (host->synthetic_screen) {
    cloud.enable_custom_video_capture(Stream::sub, true);
    target.shared_frames = true;
  } else {
    const ScreenSource& s = host->screen_sources[host->source_indexes[position]];
    const bool screen = s.type == ScreenSource::screen_type;
    name = s.name;
    cloud.remove_all_excluded_windows();
    if (screen) cloud.exclude_window(static_cast<std::uint64_t>(host->window));
    CaptureProperties properties;
    properties.highlight = !screen;
    properties.high_performance = screen;
    cloud.select_screen_target(s, properties);
    cloud.start_screen_capture(share_encoder);
    if (screen) {
      target.monitor = s.handle;
    } else {
      target.window = s.handle;
    }
  }
  host->share_target = target;
  host->sharing = true;
  host->publish_share_target();
  const std::lock_guard guard(host->mutex);
  host->erase_key("screenError");
  host->erase_key("screenStopReason");
  host->erase_key("screenStarted");
  host->set_key("screenName", name);
  return 1;
}

void wexa_rtc_stop_screen_share(void* handle) {
  using namespace native::call;
  Host* host = as_host(handle);
  if (host == nullptr) return;
  if (host->sharing.load()) host->stop_share();
  host->publish_share_target();
}

}  // extern "C"
