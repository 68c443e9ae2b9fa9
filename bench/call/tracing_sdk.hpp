/*
 * Sits between a host and a real engine by implementing both sides of the call interface. Calls
 * from the host go straight down to the wrapped engine. Events come back up through a stamping
 * listener, which is registered with the engine in the host's place and forwards each one to the
 * host's own listener. Two of those events also leave a steady-clock time behind, which a
 * benchmark reads from the public stamps member. The host's listener has to be handed over before
 * the engine raises events, because forwarding goes through that pointer without a check.
 */
#pragma once
// An engine wrapper for the benchmarks' profiles: stamps the moment the engine reports the room
// entered and the moment it hands a room message to the host, and passes everything else
// through unchanged.
#include <atomic>
#include <chrono>
#include <memory>

#include "desktop/native/call/sdk.hpp"

namespace bench_call {

using native::call::CallEvents;
using native::call::CallSdk;

// Microseconds on the steady clock, which never runs backwards. The value counts from an arbitrary
// start, so it only means something when subtracted from another steady-clock reading: 5,250 minus
// 5,000 is 250 us.
inline std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class StampingEvents final : public CallEvents {
 public:
  // Borrowed, not owned: the host's listener has to outlive the events forwarded to it. Every
  // handler below dereferences it, so it must be set before this object is registered with an
  // engine.
  CallEvents* to = nullptr;
  // Holds the latest message only, since each arrival overwrites the one before; 0 means none has
  // come yet. Atomic so that a benchmark can read it from a different thread than the one
  // delivering events.
  std::atomic<std::int64_t> message_at_us{0};
  std::atomic<std::int64_t> entered_at_us{0};  // 0 until the room is entered

  void on_error(std::int32_t c) override { to->on_error(c); }
  void on_warning(std::int32_t c) override { to->on_warning(c); }
  void on_enter_room(std::int32_t r) override {
    // A negative result leaves the stamp as it was, while zero and above count as entered: 0 or
    // 180 sets it, -1 does not. The result is forwarded either way, so the host still learns of a
    // failed entry.
    if (r >= 0) entered_at_us = now_us();
    to->on_enter_room(r);
  }
  void on_exit_room(std::int32_t r) override { to->on_exit_room(r); }
  void on_remote_user_enter(std::string_view u) override { to->on_remote_user_enter(u); }
  void on_remote_user_leave(std::string_view u, std::int32_t r) override {
    to->on_remote_user_leave(u, r);
  }
  void on_user_video_available(std::string_view u, bool a) override {
    to->on_user_video_available(u, a);
  }
  void on_user_sub_stream_available(std::string_view u, bool a) override {
    to->on_user_sub_stream_available(u, a);
  }
  void on_first_video_frame(std::string_view u, native::call::Stream s, std::uint32_t w,
                            std::uint32_t h) override {
    to->on_first_video_frame(u, s, w, h);
  }
  void on_first_audio_frame(std::string_view u) override { to->on_first_audio_frame(u); }
  void on_statistics(const native::call::Statistics& s) override { to->on_statistics(s); }
  void on_camera_ready() override { to->on_camera_ready(); }
  void on_microphone_ready() override { to->on_microphone_ready(); }
  void on_user_volumes(std::span<const native::call::VolumeEntry> v, std::uint32_t t) override {
    to->on_user_volumes(v, t);
  }
  void on_custom_message(std::string_view s, std::uint32_t c, std::uint32_t q,
                         const std::uint8_t* d, std::uint32_t n) override {
    // Stamped before forwarding, so the time the host spends handling the message is not included
    // and a handler that looks at the stamp already finds its own message's time.
    message_at_us = now_us();
    to->on_custom_message(s, c, q, d, n);
  }
  void on_screen_capture_started() override { to->on_screen_capture_started(); }
  void on_screen_capture_stopped(std::int32_t r) override { to->on_screen_capture_stopped(r); }
};

class TracingSdk final : public CallSdk {
 public:
  explicit TracingSdk(std::shared_ptr<CallSdk> inner) : inner_(std::move(inner)) {}
  // The engine is given this member's address, so it must stay put while registered. The atomics
  // inside make the wrapper neither copyable nor movable, which keeps that address fixed for the
  // wrapper's lifetime.
  StampingEvents stamps;

  void add_listener(CallEvents* l) override {
    // The target is set before registering, so an event raised as soon as the engine knows the
    // listener already has somewhere to go. There is room for one listener: a second call
    // redirects all events to the newer one.
    stamps.to = l;
    inner_->add_listener(&stamps);
  }
  // The argument is ignored because the engine was never given the host's listener, only the
  // stamping one, and that is what has to be taken off.
  void remove_listener(CallEvents*) override { inner_->remove_listener(&stamps); }
  void set_log_level(int l) override { inner_->set_log_level(l); }
  void set_console_enabled(bool e) override { inner_->set_console_enabled(e); }
  std::string version() override { return inner_->version(); }
  void enter_room(const native::call::EnterParams& p) override { inner_->enter_room(p); }
  void exit_room() override { inner_->exit_room(); }
  void start_local_preview() override { inner_->start_local_preview(); }
  void stop_local_preview() override { inner_->stop_local_preview(); }
  void start_local_audio(int q) override { inner_->start_local_audio(q); }
  void stop_local_audio() override { inner_->stop_local_audio(); }
  void mute_local_audio(bool m) override { inner_->mute_local_audio(m); }
  void mute_all_remote_audio(bool m) override { inner_->mute_all_remote_audio(m); }
  void start_remote_view(std::string_view u, native::call::Stream s) override {
    inner_->start_remote_view(u, s);
  }
  void stop_remote_view(std::string_view u, native::call::Stream s) override {
    inner_->stop_remote_view(u, s);
  }
  void stop_all_remote_views() override { inner_->stop_all_remote_views(); }
  // The sink goes to the engine itself, so rendered frames reach the host without passing through
  // this wrapper.
  void set_local_render_callback(native::call::RenderSink* s) override {
    inner_->set_local_render_callback(s);
  }
  void set_remote_render_callback(std::string_view u, native::call::Stream st,
                                  native::call::RenderSink* s) override {
    inner_->set_remote_render_callback(u, st, s);
  }
  void set_video_encoder(native::call::Stream s, const native::call::EncoderParams& p) override {
    inner_->set_video_encoder(s, p);
  }
  void enable_volume_evaluation(std::uint32_t i) override { inner_->enable_volume_evaluation(i); }
  void enable_custom_video_capture(native::call::Stream s, bool e) override {
    inner_->enable_custom_video_capture(s, e);
  }
  void enable_custom_audio_capture(bool e) override { inner_->enable_custom_audio_capture(e); }
  std::uint64_t generate_custom_timestamp() override { return inner_->generate_custom_timestamp(); }
  void send_custom_video_frame(native::call::Stream s, const native::call::VideoFrame& f) override {
    inner_->send_custom_video_frame(s, f);
  }
  void send_custom_audio_frame(const native::call::AudioFrame& f, std::uint64_t t) override {
    inner_->send_custom_audio_frame(f, t);
  }
  void set_local_processed_audio_format(std::uint32_t r, std::uint32_t c, std::uint32_t n,
                                        bool ro) override {
    inner_->set_local_processed_audio_format(r, c, n, ro);
  }
  void set_audio_frame_callback(native::call::AudioSink* s) override {
    inner_->set_audio_frame_callback(s);
  }
  void set_playout_volume(int v) override { inner_->set_playout_volume(v); }
  // Outgoing messages are not stamped; only the arrival of one is, in on_custom_message. A
  // sender's start time has to be taken by the benchmark.
  bool send_custom_message(std::uint32_t c, const std::uint8_t* d, std::uint32_t n, bool r,
                           bool o) override {
    return inner_->send_custom_message(c, d, n, r, o);
  }
  void call_experimental_api(std::string_view j) override { inner_->call_experimental_api(j); }
  void select_screen_capture_target(const native::call::ShareTarget& t) override {
    inner_->select_screen_capture_target(t);
  }
  std::vector<native::call::ScreenSource> screen_sources(std::uint32_t w,
                                                         std::uint32_t h) override {
    return inner_->screen_sources(w, h);
  }
  void remove_all_excluded_windows() override { inner_->remove_all_excluded_windows(); }
  void exclude_window(std::uint64_t w) override { inner_->exclude_window(w); }
  void select_screen_target(const native::call::ScreenSource& s,
                            const native::call::CaptureProperties& p) override {
    inner_->select_screen_target(s, p);
  }
  // This is the wrapped engine's own manager, so calls made on it bypass the wrapper.
  native::call::DeviceManager* device_manager() override { return inner_->device_manager(); }
  void start_screen_capture(const native::call::EncoderParams& p) override {
    inner_->start_screen_capture(p);
  }
  void stop_screen_capture() override { inner_->stop_screen_capture(); }
  int start_speaker_test(std::string_view p) override { return inner_->start_speaker_test(p); }
  void stop_speaker_test() override { inner_->stop_speaker_test(); }

 private:
  // Declared after stamps, so it is released first: if this is the last owner, the engine is
  // destroyed while the listener it points to still exists.
  std::shared_ptr<CallSdk> inner_;
};

}  // namespace bench_call
