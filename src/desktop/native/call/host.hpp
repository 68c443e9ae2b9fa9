#pragma once
// The call host: the one object through which the desktop drives the media engine for the main
// window. The engine reports into it on its own threads; the desktop polls it through the flat
// entries. Nothing is pushed to the application: callbacks overwrite keys of one status
// document, and the application sees them at its next poll.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/call/sdk.hpp"

namespace native::call {

// Keys keep the JSON library's sorted order.
using Status = nlohmann::json;

struct LatestFrame {
  std::vector<std::uint8_t> pixels;  // width × height × 4, BGRA
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t rotation = 0;
  std::uint64_t sequence = 0;  // 0: no picture
};

struct RoomMessage {
  std::string sender;
  std::vector<std::uint8_t> data;
};

// Bounds of what the host keeps.
inline constexpr std::size_t max_queued_messages = 2048;
inline constexpr std::size_t max_senders_per_command = 32;
inline constexpr std::size_t max_sender_bytes = 128;
inline constexpr std::uint32_t max_picture_side = 2048;
inline constexpr std::uint32_t max_message_bytes = 910;
inline constexpr std::int64_t send_interval_ms = 75;
inline constexpr std::int64_t enter_timeout_ms = 30000;

// The size rule of received and sent room messages, per command.
bool is_valid_room_message(std::uint32_t command, std::size_t length);

// The sub-stream settings of every share: 1920 × 1080, 10 fps, 1200 kbit/s, no adjustment.
inline constexpr EncoderParams share_encoder{114, true, 10, 1200, 300, false};
inline constexpr std::uint32_t thumbnail_width = 384;
inline constexpr std::uint32_t thumbnail_height = 216;

struct Host;
// Announces what `host` shares to the whole process (the class recorder follows it).
void publish_share_target(Host* host, const ShareSource& source);

// Gives the engine instance when a room is first entered; none when the engine is missing.
using SdkFactory = std::function<std::shared_ptr<CallSdk>()>;

struct Host final : CallEvents, RenderSink, AudioSink {
  Host(std::intptr_t window, SdkFactory factory, const base::Clock& clock);
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // --- engine callbacks (any thread)
  void on_error(std::int32_t code) override;
  void on_warning(std::int32_t code) override;
  void on_enter_room(std::int32_t result) override;
  void on_exit_room(std::int32_t reason) override;
  void on_remote_user_enter(std::string_view user_id) override;
  void on_remote_user_leave(std::string_view user_id, std::int32_t reason) override;
  void on_user_video_available(std::string_view user_id, bool available) override;
  void on_user_sub_stream_available(std::string_view user_id, bool available) override;
  void on_first_video_frame(std::string_view user_id, Stream stream, std::uint32_t width,
                            std::uint32_t height) override;
  void on_first_audio_frame(std::string_view user_id) override;
  void on_statistics(const Statistics& statistics) override;
  void on_camera_ready() override;
  void on_microphone_ready() override;
  void on_user_volumes(std::span<const VolumeEntry> volumes, std::uint32_t total) override;
  void on_custom_message(std::string_view sender, std::uint32_t command, std::uint32_t sequence,
                         const std::uint8_t* data, std::uint32_t length) override;
  void on_screen_capture_started() override;
  void on_screen_capture_stopped(std::int32_t reason) override;
  void on_render_video_frame(std::string_view user_id, Stream stream,
                             const VideoFrame* frame) override;
  void on_captured_audio_frame(const AudioFrame* frame) override;
  void on_local_processed_audio_frame(const AudioFrame* frame) override;
  void on_remote_user_audio_frame(const AudioFrame* frame, std::string_view user_id) override;

  // --- routines of the entries (the desktop's threads; never under `mutex`)
  void enter(const EnterParams& params, bool synthetic, bool synthetic_screen, bool mic,
             bool camera);
  void exit();
  void update_audio_route(bool force);
  void refresh();
  void start_camera();
  void start_microphone();
  bool refresh_cameras();
  bool refresh_microphones();
  void refresh_speakers();
  bool apply_camera_choice();
  bool apply_microphone_choice();
  bool apply_speaker_choice();
  void stop_share();
  void publish_share_target();
  // A test call's camera, tone and screen, sent at their own pace: from the status reads, and
  // on the system clock also from a thread of their own, so that a window busy for a while
  // (which reads no status meanwhile) does not stop them.
  void send_synthetic_media();
  void start_synthetic_pump();
  void stop_synthetic_pump();
  std::int64_t now() const { return clock.steady_ms(); }

  // Status document, under `mutex`.
  void set_key(const char* key, Status value) { status[key] = std::move(value); }
  void erase_key(const char* key) { status.erase(key); }

  const std::intptr_t window;
  const SdkFactory factory;
  const base::Clock& clock;
  std::shared_ptr<CallSdk> cloud;  // entries only

  std::mutex mutex;
  Status status;
  std::string local_user_id;
  std::string remote_video_user;
  std::string status_text;
  std::string camera_device_id;              // entries only
  std::string mic_device_id;                 // entries only
  std::string speaker_device_id;             // entries only
  std::int64_t devices_listed_at = 0;        // entries only
  std::vector<ScreenSource> screen_sources;  // entries only: the last listing
  bool sources_listed = false;               // entries only
  std::vector<std::size_t> source_indexes;   // entries only
  std::string sources_text;                  // entries only
  ShareSource share_target;                  // entries only
  ShareSource applied_share_target;          // entries only
  std::string signalling;  // entries only: the media server of the next entry, from the grant
  AssignedFeeds feeds;     // entries only: the next entry's, from the grant
  std::map<std::string, LatestFrame> frames;
  std::map<std::uint32_t, std::map<std::string, std::vector<std::uint8_t>>> latest_messages;
  std::map<std::uint32_t, std::int64_t> last_send_at;  // entries only
  std::deque<RoomMessage> messages;
  std::map<std::string, bool> camera_changes;
  std::map<std::string, bool> screen_changes;
  std::atomic<std::int32_t> phase{0};
  std::atomic<bool> mic_on{false};
  std::atomic<bool> camera_on{false};
  std::atomic<bool> frames_enabled{false};
  std::atomic<bool> sharing{false};
  std::atomic<bool> stop_share_requested{false};
  // The synthetic media's pace, under `synthetic_lock`.
  std::mutex synthetic_lock;
  std::thread synthetic_pump;  // entries only
  std::atomic<bool> pumping{false};
  std::int64_t synthetic_screen_at = 0;
  std::uint64_t synthetic_screen_count = 0;
  std::string remote_screen_user;
  LatestFrame remote_screen_frame;
  bool synthetic = false;         // entries only
  bool synthetic_screen = false;  // entries only
  bool start_devices_pending = false;
  std::uint64_t frame_sequence = 0;
  std::uint64_t local_frames = 0;
  std::uint64_t remote_frames = 0;
  std::uint64_t synthetic_camera_count = 0;  // under `synthetic_lock`
  std::uint64_t synthetic_audio_count = 0;   // under `synthetic_lock`
  std::uint64_t decoded_audio_frames = 0;
  std::uint64_t captured_audio_frames = 0;
  std::int64_t enter_started_at = 0;       // entries only
  std::int64_t synthetic_camera_at = 0;    // under `synthetic_lock`
  std::int64_t synthetic_audio_clock = 0;  // under `synthetic_lock`
  std::uint32_t mic_volume = 0;
  std::int64_t mic_volume_at = 0;
  std::uint32_t remote_volume = 0;
  std::int64_t remote_volume_at = 0;
  bool recording_seen = false;          // entries only
  std::int64_t speaker_test_until = 0;  // entries only
};

// The synthetic media of a test call: the moving-bar camera picture (I420, 640 × 360; picture n
// has its bar at n mod 640 and n mod 2^20 in its bottom 16 rows) and the 20 ms chunks of the
// gliding tone (16 kHz mono).
inline constexpr int synthetic_number_bits = 20;
std::vector<std::uint8_t> synthetic_camera_picture(std::uint64_t n);
std::vector<std::int16_t> synthetic_sound_chunk(std::uint64_t c);
// The test screen of a synthetic share: I420, 1280 × 720, a bar moving 8 columns per picture.
std::vector<std::uint8_t> synthetic_screen_picture(std::uint64_t n);

}  // namespace native::call
