#pragma once
// The host's listener and its picture and sound sinks, as the call hands them events and media
// from the loop and from GStreamer's threads. A sink being replaced waits for the callbacks
// under way, so a host that removed one is never called on it again.
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc::engine {

class CallSinks {
 public:
  template <class F>
  void with_listener(F&& f) {
    const std::shared_lock guard(lock_);
    if (listener_ != nullptr) f(*listener_);
  }

  void set_listener(CallEvents* listener);
  void remove_listener(CallEvents* listener);
  void set_local_render(RenderSink* sink);
  void set_remote_render(std::string_view user, Stream stream, RenderSink* sink);
  void set_audio_sink(AudioSink* sink);
  void show_view(std::string_view user, Stream stream);
  void hide_view(std::string_view user, Stream stream);
  void hide_all_views();

  // Our camera's picture; the first of a start confirms the camera.
  void local_picture(const VideoFrame& frame, bool first);
  // One 20 ms block of our microphone's sound.
  void local_block(const AudioFrame& frame);
  // A remote participant's picture, shown only while the host views it.
  void remote_picture(const std::string& user, Stream stream, const VideoFrame& frame, bool first);
  void remote_sound(const std::string& user, const AudioFrame& frame, bool first);

 private:
  std::shared_mutex lock_;
  CallEvents* listener_ = nullptr;
  RenderSink* local_render_ = nullptr;
  AudioSink* audio_sink_ = nullptr;
  std::map<std::pair<std::string, Stream>, RenderSink*> remote_renders_;
  std::set<std::pair<std::string, Stream>> views_;
};

}  // namespace native::call::webrtc::engine
