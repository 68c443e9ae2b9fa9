/*
 * Routes events and media to raw pointers that the host registers and keeps owning. Deliveries
 * hold the lock shared for the whole callback, so several threads can deliver at once, while
 * changes take it exclusively and wait for them. A callback must therefore not call a setter or a
 * view method here: it would wait for itself.
 */
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"

#include <mutex>

namespace native::call::webrtc::engine {

void CallSinks::set_listener(CallEvents* listener) {
  const std::unique_lock guard(lock_);
  listener_ = listener;
}

void CallSinks::remove_listener(CallEvents* listener) {
  const std::unique_lock guard(lock_);  // waits for callbacks under way
  // Only the current listener is cleared, so a late removal of an old one leaves its successor in
  // place.
  if (listener_ == listener) listener_ = nullptr;
}

void CallSinks::set_local_render(RenderSink* sink) {
  const std::unique_lock guard(lock_);
  local_render_ = sink;
}

void CallSinks::set_remote_render(std::string_view user, Stream stream, RenderSink* sink) {
  const std::unique_lock guard(lock_);
  // A null sink removes the entry. Views are kept apart, so a sink and a view can be set in either
  // order.
  if (sink == nullptr) {
    remote_renders_.erase({std::string(user), stream});
  } else {
    remote_renders_[{std::string(user), stream}] = sink;
  }
}

void CallSinks::set_audio_sink(AudioSink* sink) {
  const std::unique_lock guard(lock_);
  audio_sink_ = sink;
}

void CallSinks::show_view(std::string_view user, Stream stream) {
  const std::unique_lock guard(lock_);
  // Views are a set, not a count: one hide undoes repeated shows.
  views_.insert({std::string(user), stream});
}

void CallSinks::hide_view(std::string_view user, Stream stream) {
  const std::unique_lock guard(lock_);
  views_.erase({std::string(user), stream});
}

void CallSinks::hide_all_views() {
  const std::unique_lock guard(lock_);
  views_.clear();
}

void CallSinks::local_picture(const VideoFrame& frame, bool first) {
  const std::shared_lock guard(lock_);
  // The empty user name stands for ourselves. The first picture is announced before it is drawn,
  // and even with no render sink.
  if (first && listener_ != nullptr) {
    listener_->on_camera_ready();
    listener_->on_first_video_frame("", Stream::main, frame.width, frame.height);
  }
  if (local_render_ != nullptr) local_render_->on_render_video_frame("", Stream::main, &frame);
}

void CallSinks::local_block(const AudioFrame& frame) {
  const std::shared_lock guard(lock_);
  if (audio_sink_ == nullptr) return;
  audio_sink_->on_captured_audio_frame(&frame);
  audio_sink_->on_local_processed_audio_frame(&frame);
}

void CallSinks::remote_picture(const std::string& user, Stream stream, const VideoFrame& frame,
                               bool first) {
  const std::shared_lock guard(lock_);
  // Announced before the view check, so the host hears of a participant's first picture even while
  // it is hidden.
  if (first && listener_ != nullptr) {
    listener_->on_first_video_frame(user, stream, frame.width, frame.height);
  }
  const auto key = std::pair{user, stream};
  if (!views_.contains(key)) return;
  const auto it = remote_renders_.find(key);
  if (it != remote_renders_.end() && it->second != nullptr) {
    it->second->on_render_video_frame(user, stream, &frame);
  }
}

void CallSinks::remote_sound(const std::string& user, const AudioFrame& frame, bool first) {
  const std::shared_lock guard(lock_);
  // Sound does not depend on views: a hidden participant is still heard.
  if (first && listener_ != nullptr) listener_->on_first_audio_frame(user);
  if (audio_sink_ != nullptr) audio_sink_->on_remote_user_audio_frame(&frame, user);
}

}  // namespace native::call::webrtc::engine
