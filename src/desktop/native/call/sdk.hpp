#pragma once
// The media engine as the call host sees it: the operations it asks of the engine and the three
// callback interfaces through which the engine reports back, on threads of its own.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/native/call/hand_over.hpp"

namespace native::call {

enum class Stream : int { main = 0, sub = 2 };

struct VideoFrame {
  static constexpr int i420 = 1;
  static constexpr int bgra32 = 3;
  int pixel_format = bgra32;
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int rotation = 0;
  std::uint64_t timestamp_ms = 0;
};

struct StreamStatistics {
  std::string user_id;
  std::uint32_t video_bitrate = 0;  // kbit/s
  std::uint32_t audio_bitrate = 0;
  std::uint32_t frame_rate = 0;
};

struct Statistics {
  std::uint32_t rtt = 0;        // ms
  std::uint32_t down_loss = 0;  // percent
  std::uint32_t up_loss = 0;
  // The keyframes the current subscriptions asked for since they began: one per picture given up.
  std::uint64_t keyframe_requests = 0;
  std::vector<StreamStatistics> local;
  std::vector<StreamStatistics> remote;
};

struct VolumeEntry {
  std::string user_id;       // empty for the local user
  std::uint32_t volume = 0;  // 0..100
};

// Room, users, devices, errors, statistics and room messages.
class CallEvents {
 public:
  virtual ~CallEvents() = default;
  virtual void on_error(std::int32_t code) = 0;
  virtual void on_warning(std::int32_t code) = 0;
  // Milliseconds the entry took when 0 or more, an error code when negative.
  virtual void on_enter_room(std::int32_t result) = 0;
  virtual void on_exit_room(std::int32_t reason) = 0;
  virtual void on_remote_user_enter(std::string_view user_id) = 0;
  virtual void on_remote_user_leave(std::string_view user_id, std::int32_t reason) = 0;
  virtual void on_user_video_available(std::string_view user_id, bool available) = 0;
  virtual void on_user_sub_stream_available(std::string_view user_id, bool available) = 0;
  virtual void on_first_video_frame(std::string_view user_id, Stream stream, std::uint32_t width,
                                    std::uint32_t height) = 0;
  virtual void on_first_audio_frame(std::string_view user_id) = 0;
  virtual void on_statistics(const Statistics& statistics) = 0;
  virtual void on_camera_ready() = 0;
  virtual void on_microphone_ready() = 0;
  virtual void on_user_volumes(std::span<const VolumeEntry> volumes, std::uint32_t total) = 0;
  // `sender` is the identity the engine authenticated for the message's origin.
  virtual void on_custom_message(std::string_view sender, std::uint32_t command,
                                 std::uint32_t sequence, const std::uint8_t* data,
                                 std::uint32_t length) = 0;
  virtual void on_screen_capture_started() = 0;
  virtual void on_screen_capture_stopped(std::int32_t reason) = 0;
};

// Decoded remote and local pictures; `user_id` is empty for the local camera.
class RenderSink {
 public:
  virtual ~RenderSink() = default;
  virtual void on_render_video_frame(std::string_view user_id, Stream stream,
                                     const VideoFrame* frame) = 0;
};

// Sound blocks, while registered.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void on_captured_audio_frame(const AudioFrame* frame) = 0;
  virtual void on_local_processed_audio_frame(const AudioFrame* frame) = 0;
  virtual void on_remote_user_audio_frame(const AudioFrame* frame, std::string_view user_id) = 0;
};

// The feed ids the classroom service assigned with the grant (see webrtc/feed_identity.hpp)
// and the key that checks everyone's; all empty: the server picks the ids and a feed's display
// names its participant.
struct AssignedFeeds {
  std::string main;
  std::string screen;
  std::string key;  // standard Base64 of the service's Ed25519 public key
};

struct EnterParams {
  std::uint32_t app_id = 0;
  std::string signalling;  // the media server's address from the grant; empty: the engine's own
  std::string user_id;
  std::string user_sig;  // secret: passed on, never kept or logged
  std::uint32_t room_id = 0;
  std::string str_room_id;
  int role = 20;                // anchor
  std::string private_map_key;  // secret
  int scene = 0;                // video call
  AssignedFeeds feeds;
};

// What a screen share captures. The host fills it from the listed source it picked.
struct ShareTarget {
  enum class Kind : int { synthetic = 0, screen = 1, window = 2 };
  Kind kind = Kind::synthetic;
  std::uint64_t handle = 0;  // a window: its X11 id; a screen: the platform's monitor handle
  // A screen's rectangle on the desktop; all zero for a window or the synthetic picture.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint64_t> excluded_windows;  // cut out of a shared screen's picture
  bool capture_cursor = true;
  bool highlight = false;
  std::string name;
};

struct EncoderParams {
  int resolution = 108;  // 640 × 360
  bool landscape = true;
  std::uint32_t fps = 15;
  std::uint32_t bitrate_kbps = 500;
  std::uint32_t min_bitrate_kbps = 100;
  bool adjust_resolution = true;
};

// Device types as the engine's device manager numbers them.
enum class DeviceType : int { microphone = 0, speaker = 1, camera = 2 };

struct DeviceInfo {
  std::string id;  // either may be empty, as the engine gives them
  std::string name;
};

// The engine's view of the computer's cameras, microphones and speakers.
class DeviceManager {
 public:
  virtual ~DeviceManager() = default;
  virtual std::vector<DeviceInfo> devices(DeviceType type) = 0;
  // The id of the device in use (empty when none).
  virtual std::string current_device(DeviceType type) = 0;
  // 0 when the engine took the device.
  virtual int set_current_device(DeviceType type, std::string_view id) = 0;
  // Audio types only: whether the engine follows the system's default device.
  virtual void follow_system_default(DeviceType type, bool follow) = 0;
};

// One screen or window the engine can capture, as its source list gives it.
struct ScreenSource {
  static constexpr int window_type = 0;
  static constexpr int screen_type = 1;
  int type = screen_type;
  std::uint64_t handle = 0;  // the monitor (never 0) or the window
  std::string name;
  std::vector<std::uint8_t> thumbnail;  // BGRA, thumbnail_width × thumbnail_height × 4 or less
  std::uint32_t thumbnail_width = 0;
  std::uint32_t thumbnail_height = 0;
  bool minimized = false;
  std::int64_t owner_pid = 0;  // the process owning a window
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct CaptureProperties {
  bool capture_mouse = true;
  bool highlight = false;
  bool high_performance = false;
  bool child_windows = false;
};

// One engine instance, shared by the host for the life of its calls. Every operation returns
// before the engine answers; answers come back through the callbacks.
class CallSdk {
 public:
  virtual ~CallSdk() = default;

  virtual void add_listener(CallEvents* listener) = 0;
  virtual void remove_listener(CallEvents* listener) = 0;
  virtual void set_log_level(int level) = 0;
  virtual void set_console_enabled(bool enabled) = 0;
  virtual std::string version() = 0;

  virtual void enter_room(const EnterParams& params) = 0;
  virtual void exit_room() = 0;

  virtual void start_local_preview() = 0;
  virtual void stop_local_preview() = 0;
  virtual void start_local_audio(int quality) = 0;
  virtual void stop_local_audio() = 0;
  virtual void mute_local_audio(bool mute) = 0;
  virtual void mute_all_remote_audio(bool mute) = 0;

  virtual void start_remote_view(std::string_view user_id, Stream stream) = 0;
  virtual void stop_remote_view(std::string_view user_id, Stream stream) = 0;
  virtual void stop_all_remote_views() = 0;
  // Pictures in BGRA32 memory buffers; null removes the callback.
  virtual void set_local_render_callback(RenderSink* sink) = 0;
  virtual void set_remote_render_callback(std::string_view user_id, Stream stream,
                                          RenderSink* sink) = 0;

  virtual void set_video_encoder(Stream stream, const EncoderParams& params) = 0;
  virtual void enable_volume_evaluation(std::uint32_t interval_ms) = 0;

  virtual void enable_custom_video_capture(Stream stream, bool enable) = 0;
  virtual void enable_custom_audio_capture(bool enable) = 0;
  virtual std::uint64_t generate_custom_timestamp() = 0;
  virtual void send_custom_video_frame(Stream stream, const VideoFrame& frame) = 0;
  virtual void send_custom_audio_frame(const AudioFrame& frame, std::uint64_t timestamp_ms) = 0;

  virtual void set_local_processed_audio_format(std::uint32_t sample_rate, std::uint32_t channels,
                                                std::uint32_t samples_per_call, bool read_only) = 0;
  virtual void set_audio_frame_callback(AudioSink* sink) = 0;
  virtual void set_playout_volume(int volume) = 0;

  // True when the engine took the message for sending.
  virtual bool send_custom_message(std::uint32_t command, const std::uint8_t* data,
                                   std::uint32_t length, bool reliable, bool ordered) = 0;
  virtual void call_experimental_api(std::string_view json) = 0;

  // Screen sharing on the sub stream. A source list is the engine's answer of the moment.
  virtual std::vector<ScreenSource> screen_sources(std::uint32_t thumbnail_width,
                                                   std::uint32_t thumbnail_height) = 0;
  virtual void remove_all_excluded_windows() = 0;
  virtual void exclude_window(std::uint64_t window) = 0;
  virtual void select_screen_target(const ScreenSource& source,
                                    const CaptureProperties& properties) = 0;
  // The same target as the engine's publisher takes it (what select_screen_target turns into).
  virtual void select_screen_capture_target(const ShareTarget& target) = 0;
  virtual void start_screen_capture(const EncoderParams& params) = 0;
  virtual void stop_screen_capture() = 0;

  // None when the engine does not list devices: it then keeps devices of its own choosing.
  virtual DeviceManager* device_manager() { return nullptr; }

  // The speaker test (device manager): 0 when the file plays.
  virtual int start_speaker_test(std::string_view path) = 0;
  virtual void stop_speaker_test() = 0;
};

}  // namespace native::call
