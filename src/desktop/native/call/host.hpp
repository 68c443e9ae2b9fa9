#pragma once
// The call host: the one object through which the desktop drives the media engine for the main
// window. The engine reports into it on its own threads; the desktop polls it through the flat
// entries. Nothing is pushed to the application: callbacks overwrite keys of one status
// document, and the application sees them at its next poll.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "desktop/native/call/device_choices.hpp"
#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/call/pictures.hpp"
#include "desktop/native/call/room_messages.hpp"
#include "desktop/native/call/screen_share.hpp"
#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/sound_levels.hpp"
#include "desktop/native/call/synthetic_media.hpp"

namespace native::call {

// Keys keep the JSON library's sorted order.
using Status = nlohmann::json;

inline constexpr std::int64_t enter_timeout_ms = 30000;

// The sub-stream settings of every share: 1920 × 1080, 10 fps, 1200 kbit/s, no adjustment.
inline constexpr EncoderParams share_encoder{114, true, 10, 1200, 300, false};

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
  void publish_share_target() { share_target.announce(this, sharing.load()); }
  // A test call's camera, tone and screen: what is due, from the status reads and the pump.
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
  std::string signalling;      // entries only: the media server of the next entry, from the grant
  AssignedFeeds feeds;         // entries only: the next entry's, from the grant
  DeviceChoices choices;       // entries only
  ShareSources share_sources;  // entries only
  ShareAnnouncement share_target;  // entries only
  Pictures pictures;               // under `mutex`
  RoomMessages room_messages;      // under `mutex`, but its send pace: entries only
  SoundLevels sound;               // under `mutex`
  SyntheticMedia synthetic_media;
  std::map<std::string, bool> camera_changes;
  std::map<std::string, bool> screen_changes;
  std::atomic<std::int32_t> phase{0};
  std::atomic<bool> mic_on{false};
  std::atomic<bool> camera_on{false};
  std::atomic<bool> frames_enabled{false};
  std::atomic<bool> sharing{false};
  std::atomic<bool> stop_share_requested{false};
  bool synthetic = false;         // entries only
  bool synthetic_screen = false;  // entries only
  bool start_devices_pending = false;
  std::int64_t enter_started_at = 0;    // entries only
  bool recording_seen = false;          // entries only
  std::int64_t speaker_test_until = 0;  // entries only
};

}  // namespace native::call
