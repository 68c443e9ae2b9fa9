// Screen sharing: the list of shareable screens and windows with their thumbnails, the start and
// stop of the share on the sub stream, and the process-wide announcement of what is shared.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "desktop/native/call/host.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

// The one host whose share is announced, common to all hosts of the process; null while nothing is
// shared.
Host*& sharing_host() {
  static Host* host = nullptr;
  return host;
}

Host* as_host(void* handle) {
  return static_cast<Host*>(handle);
}

}  // namespace

// A non-empty source makes `host` the sharer, even over another one. An empty source counts only
// from the current sharer, so an idle host's poll cannot wipe out the share of another.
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

void Host::stop_share() {
  // Cleared before the capture stops, so that on_screen_capture_stopped takes this as the host's
  // own stop and records no reason.
  sharing = false;
  stop_share_requested = false;
  if (cloud) {
    // Undoes what the start did: a synthetic screen was custom capture on the sub stream, a real
    // one the engine's screen capture.
    if (synthetic_screen) {
      cloud->enable_custom_video_capture(Stream::sub, false);
    } else {
      cloud->stop_screen_capture();
    }
  }
  // Taken only after the engine calls, which must not run under the lock.
  const std::lock_guard guard(mutex);
  erase_key("screenName");
}

}  // namespace native::call

extern "C" {

const char* wexa_rtc_screen_sources(void* handle) {
  using namespace native::call;
  Host* host = as_host(handle);
  if (host == nullptr) return "";
  return host->share_sources.list(host->cloud.get(), host->synthetic_screen,
                                  static_cast<std::int64_t>(::getpid()));
}

int wexa_rtc_source_thumbnail(void* handle, std::uint32_t position, unsigned char* buffer,
                              std::uint32_t capacity, int* width, int* height) {
  using namespace native::call;
  Host* host = as_host(handle);
  if (host == nullptr) return 0;
  return host->share_sources.thumbnail(position, buffer, capacity, width, height);
}

int wexa_rtc_start_screen_share(void* handle, std::uint32_t position) {
  using namespace native::call;
  Host* host = as_host(handle);
  // Needs an entered room and no running share; a second start returns 0 and leaves the first as
  // it is.
  if (host == nullptr || !host->cloud || host->phase.load() != 2 || host->sharing.load()) return 0;
  const ScreenSource* picked = host->share_sources.at(position);
  // A synthetic screen needs no listed source, so `picked` may be null there and is not read.
  if (!host->synthetic_screen && picked == nullptr) return 0;
  CallSdk& cloud = *host->cloud;
  cloud.set_video_encoder(Stream::sub, share_encoder);
  std::string name = synthetic_source_name;
  ShareSource target;
  if (host->synthetic_screen) {
    cloud.enable_custom_video_capture(Stream::sub, true);
    target.shared_frames = true;
  } else {
    const ScreenSource& s = *picked;
    const bool screen = s.type == ScreenSource::screen_type;
    name = s.name;
    // Exclusions left by an earlier share go first; done after the next line, this would also
    // remove the main window just excluded. A window share excludes nothing.
    cloud.remove_all_excluded_windows();
    if (screen) cloud.exclude_window(static_cast<std::uint64_t>(host->window));
    CaptureProperties properties;
    properties.highlight = !screen;
    properties.high_performance = screen;
    cloud.select_screen_target(s, properties);
    cloud.start_screen_capture(share_encoder);
    // Exactly one of the two handles is set, and publish_share_target() looks at `monitor` to
    // decide on hiding the own windows.
    if (screen) {
      target.monitor = s.handle;
    } else {
      target.window = s.handle;
    }
  }
  host->share_target.choose(target);
  // Set before the announcement, which reads `sharing` to tell whether the chosen target is live.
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
  // Runs even when `sharing` is already false: if the engine ended the share,
  // on_screen_capture_stopped cleared the flag but announced nothing.
  host->publish_share_target();
}

}  // extern "C"
