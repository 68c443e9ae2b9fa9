#pragma once
// A window's call state: who is in the call, whether my microphone and camera are on and
// allowed, who is speaking, the device choices, the screen-share notice, and the newest
// pictures to paint. It drives the call through a CallBackend and reads the host's status every
// 16 ms on the UI thread, from a join until the call is left and gone; without a call no timer
// runs.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/media_diagnostics/media_state.hpp"
#include "core/model/service/grant.hpp"
#include "desktop/call_session/call_backend.hpp"
#include "desktop/call_session/chosen_devices.hpp"
#include "desktop/call_session/speaking.hpp"
#include "desktop/gui/app/app.hpp"
#include "desktop/gui/window/image.hpp"

namespace call_session {

using media_diagnostics::CameraHealth;

// (room, user id)
using FrameKey = std::pair<std::string, std::string>;

struct HeldFrame {
  std::uint64_t sequence = 0;
  gui::Image image;
};

struct HeldScreenFrame {
  std::string user_id;
  std::uint64_t sequence = 0;
  gui::Image image;
};

struct ScreenSourceItem {
  std::string name;
  gui::Image thumbnail;  // null when the host had none
  bool window = false;
};

struct ScreenSourceList {
  std::vector<ScreenSourceItem> sources;
  bool permission = false;
};

struct MediaStateChanged {};
struct MediaFramesChanged {};

// How a join's parts are made (native_join over the window's host).
using Joiner = std::function<CallParts(std::intptr_t window, const CallCredentials&,
                                       const std::optional<realtime::RelayEndpoint>&)>;

// What the session uses of the world around it.
struct MediaServices {
  Joiner join = native_join;
  media_diagnostics::RecordSink record;  // media_diagnostics::record unless given
  std::function<void()> beep;            // the system's message beep unless given
  // Where the speaker test's sound file goes; the user's private runtime folder unless given.
  std::optional<std::filesystem::path> speaker_folder;
};

inline constexpr auto kStatusPollInterval = std::chrono::milliseconds(16);
inline constexpr std::uint32_t kSpeakerTestMs = 1050;
inline constexpr const char* kDefaultRoom = "ze-ri-vora";

class MediaSession {
 public:
  using Cx = gui::Context<MediaSession>;

  explicit MediaSession(Cx& cx, MediaServices services = {});

  // Calls. The caller sets `room` first.
  std::expected<void, std::string> join(const std::string& call_id,
                                        const CallCredentials& credentials,
                                        const std::optional<realtime::RelayEndpoint>& relay,
                                        bool synthetic, bool audio_allowed, bool video_allowed,
                                        bool screen_allowed, std::intptr_t window, Cx& cx);
  // The self-test join of `room` with the development credentials (test builds only).
  std::expected<void, std::string> join_named_room(const std::string& call_id, bool synthetic,
                                                   std::intptr_t window, Cx& cx);
  void leave(std::string_view file, std::uint32_t line, Cx& cx);
  std::expected<void, std::string> update_media_grant(const std::string& call_id,
                                                      const model::service::Grant& grant, Cx& cx);
  void set_media_permissions(const std::string& call_id, bool audio, bool video, bool screen,
                             Cx& cx);
  std::uint64_t phase() const;

  // Local media.
  void set_microphone_on(bool on, Cx& cx);
  void set_camera_on(bool on, Cx& cx);
  void restart_camera(Cx& cx);
  void test_speaker();

  // Devices.
  std::vector<MediaDevice> devices(DeviceKind kind) const;
  void select_device(DeviceKind kind, const std::string& device_id, Cx& cx);
  void select_camera(const std::string& device_id, Cx& cx);
  std::string device_label(DeviceKind kind) const;

  // Frames.
  std::vector<FrameKey> remote_users() const;
  // The keys whose video the call says is there, in their order: none before the call is
  // connected; the own user's while the camera is on and not failed, the other's while the call
  // reports its video.
  std::vector<FrameKey> users_with_video(const std::vector<FrameKey>& keys) const;
  gui::Image frame_image(const FrameKey& key) const;
  // The own camera's newest picture in the current call; none once the camera has failed.
  gui::Image local_preview() const;
  void clear_frames(Cx& cx);
  void clear_screen_sources(Cx& cx);

  // Screen share. The listing runs off the UI thread; its answer arrives as an update.
  void refresh_screen_sources(Cx& cx);
  bool listing_screen_sources() const { return listing_sources_; }
  void start_screen_share(std::uint32_t index, Cx& cx);
  void stop_screen_share(Cx& cx);

  // One step of the status poll.
  void apply_status(Cx& cx);

  // Call identity.
  std::string room;
  std::string user_id;
  std::optional<std::string> call_id;
  std::optional<CallParts> call;

  // Local media wishes and permissions.
  bool microphone_on = true;
  bool camera_on = true;
  bool microphone_allowed = true;
  bool camera_allowed = true;
  bool screen_allowed = true;
  bool microphone_restore = false;
  // The host still sends the sound of a withdrawn microphone (a test build's fault only).
  bool withdrawn_sound_kept = false;

  ChosenDevices chosen;

  // Status and derived state.
  Json status;
  media_diagnostics::MediaStateLog media_state;
  media_diagnostics::CameraHealthTracker camera;
  SpeakingMarks speaking;
  std::string screen_notice;
  std::optional<ScreenSourceList> screen_sources;

  // Video frames.
  std::map<FrameKey, HeldFrame> frames;
  std::optional<HeldScreenFrame> remote_screen;
  std::vector<std::uint8_t> frame_buffer;
  std::uint64_t ui_frames = 0;

 private:
  bool camera_failed() const { return camera.health >= CameraHealth::Missing; }
  bool in_room() const { return phase() == kPhaseInRoom; }
  bool screen_busy() const;
  void record(std::string_view event, Json data) const;
  void changed(Cx& cx);
  void take_frames(Cx& cx);
  void release(Cx& cx, const gui::Image& image);
  void take_screen_sources(ScreenSourceList list, const CallBackend* from, Cx& cx);
  bool poll_wanted() const;
  void keep_polling(Cx& cx);

  MediaServices services_;
  gui::Task<void> poll_;
  bool polling_ = false;
  bool call_wanted_ = false;  // joined and not yet left
  gui::Task<void> source_listing_;
  bool listing_sources_ = false;
};

// The speaker test's sound: a RIFF WAVE file of 16-bit mono PCM at 48 kHz, 1.4 s, two
// decaying tones (880 Hz, then 660 Hz) and silence.
std::vector<std::uint8_t> speaker_test_wav();
// Writes it as "peluclass-speaker-test.wav" into `folder`, created fresh: never through a link
// or over a file someone else placed. The written path, or nothing.
std::optional<std::filesystem::path> write_speaker_test(const std::filesystem::path& folder);
// The user's own folder for it: $XDG_RUNTIME_DIR when it is a 0700 folder of ours, else
// "peluclass-{uid}" made 0700 in the system's temporary folder and checked to be ours.
std::optional<std::filesystem::path> private_runtime_folder();

}  // namespace call_session
