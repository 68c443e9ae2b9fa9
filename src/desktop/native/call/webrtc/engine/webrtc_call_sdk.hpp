#pragma once
// The call engine over GStreamer's webrtcbin and a Janus VideoRoom: one publisher leg (camera,
// microphone and the room-message channel) and one subscription per remote participant.
// Signalling runs over Janus's WebSocket API; everything runs on one GLib context of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc::engine {

struct Options {
  std::string signalling_url;  // ws://host:port of the Janus WebSocket transport
  std::uint32_t jitter_ms = 50;
  // Reconnect attempts after the signalling link is lost, 100 ms apart.
  std::uint32_t max_retries = 300;
  // The X display whose screens and windows can be shared; empty: $DISPLAY.
  std::string x11_display;
};

class WebRtcCallSdk final : public CallSdk {
 public:
  explicit WebRtcCallSdk(Options options);
  ~WebRtcCallSdk() override;

  // True when GStreamer and the elements a call needs are present.
  static bool available();
  // Makes the process's DTLS certificate and loads the call's elements on a thread of their own,
  // once per process, so that a first join costs what a later one does; an engine started
  // meanwhile waits for the certificate instead of making a second. The thread is joined at exit.
  static void prepare_in_background();

  void add_listener(CallEvents* listener) override;
  void remove_listener(CallEvents* listener) override;
  void set_log_level(int) override {}
  void set_console_enabled(bool) override {}
  std::string version() override;
  void enter_room(const EnterParams& params) override;
  void exit_room() override;
  void start_local_preview() override;
  void stop_local_preview() override;
  void start_local_audio(int quality) override;
  void stop_local_audio() override;
  void mute_local_audio(bool mute) override;
  void mute_all_remote_audio(bool mute) override;
  void start_remote_view(std::string_view user_id, Stream stream) override;
  void stop_remote_view(std::string_view user_id, Stream stream) override;
  void stop_all_remote_views() override;
  void set_local_render_callback(RenderSink* sink) override;
  void set_remote_render_callback(std::string_view user_id, Stream stream,
                                  RenderSink* sink) override;
  void set_video_encoder(Stream stream, const EncoderParams& params) override;
  void enable_volume_evaluation(std::uint32_t interval_ms) override;
  void enable_custom_video_capture(Stream stream, bool enable) override;
  void enable_custom_audio_capture(bool enable) override;
  std::uint64_t generate_custom_timestamp() override;
  void send_custom_video_frame(Stream stream, const VideoFrame& frame) override;
  void send_custom_audio_frame(const AudioFrame& frame, std::uint64_t timestamp_ms) override;
  void set_local_processed_audio_format(std::uint32_t sample_rate, std::uint32_t channels,
                                        std::uint32_t samples_per_call, bool read_only) override;
  void set_audio_frame_callback(AudioSink* sink) override;
  void set_playout_volume(int volume) override;
  bool send_custom_message(std::uint32_t command, const std::uint8_t* data, std::uint32_t length,
                           bool reliable, bool ordered) override;
  void call_experimental_api(std::string_view json) override;
  // The X display's monitors and other programs' windows.
  std::vector<ScreenSource> screen_sources(std::uint32_t thumbnail_width,
                                           std::uint32_t thumbnail_height) override;
  void remove_all_excluded_windows() override;
  void exclude_window(std::uint64_t window) override;
  void select_screen_target(const ScreenSource& source,
                            const CaptureProperties& properties) override;
  void select_screen_capture_target(const ShareTarget& target) override;
  void start_screen_capture(const EncoderParams& params) override;
  void stop_screen_capture() override;
  // The computer's devices, watched from the first call on.
  DeviceManager* device_manager() override;
  int start_speaker_test(std::string_view path) override;
  void stop_speaker_test() override;

  struct Engine;

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace native::call::webrtc::engine
