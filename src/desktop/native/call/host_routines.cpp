// The host's own routines: entering and leaving, the audio-frame route and the periodic checks
// that every status poll runs. The engine is never called under `mutex`.
#include <chrono>
#include <cmath>
#include <numbers>

#include "desktop/native/call/host.hpp"

namespace native::call {

void Host::enter(const EnterParams& params, bool with_synthetic, bool with_synthetic_screen,
                 bool mic, bool camera) {
  if (phase.load() != 0) return;
  stop_synthetic_pump();  // a call the server ended left it running
  if (!cloud && factory) cloud = factory();
  if (!cloud) {
    const std::lock_guard guard(mutex);
    set_key("error", "SDK_MISSING");
    set_key("status", "腾讯入房失败");
    return;
  }
  cloud->set_console_enabled(false);
  cloud->set_log_level(6);
  cloud->remove_listener(this);
  cloud->add_listener(this);
  const std::string version = cloud->version();
  {
    const std::lock_guard guard(mutex);
    local_user_id = params.user_id;
    remote_video_user.clear();
    frames.clear();
    latest_messages.clear();
    messages.clear();
    camera_changes.clear();
    local_frames = 0;
    remote_frames = 0;
    decoded_audio_frames = 0;
    captured_audio_frames = 0;
    mic_volume = 0;
    mic_volume_at = 0;
    remote_volume = 0;
    remote_volume_at = 0;
    status = Status{{"phase", 1},
                    {"sdk", version},
                    {"status", "正在加入腾讯房间…"},
                    {"exitSeen", false},
                    {"synthetic", with_synthetic}};
  }
  phase = 1;
  synthetic = with_synthetic;
  synthetic_screen = with_synthetic_screen;
  if (!synthetic) apply_speaker_choice();
  mic_on = mic;
  camera_on = camera;
  frames_enabled = true;
  enter_started_at = now();

  cloud->set_local_render_callback(this);
  cloud->set_video_encoder(Stream::main, EncoderParams{});
  cloud->enable_custom_video_capture(Stream::main, synthetic);
  cloud->enable_custom_audio_capture(synthetic);
  update_audio_route(true);
  cloud->enable_volume_evaluation(100);
  cloud->mute_all_remote_audio(false);
  EnterParams room = params;
  if (room.signalling.empty()) room.signalling = signalling;
  if (room.feeds.key.empty()) room.feeds = feeds;
  room.room_id = 0;
  room.role = 20;
  room.scene = 0;
  cloud->enter_room(room);
  start_synthetic_pump();
}

void Host::exit() {
  if (!cloud) return;
  stop_synthetic_pump();
  const std::int32_t p = phase.load();
  if (p == 0 || p == 3) return;
  if (sharing.load()) stop_share();  // the share of this call ends with it
  phase = 3;
  frames_enabled = false;
  cloud->stop_local_preview();
  cloud->stop_local_audio();
  cloud->stop_all_remote_views();
  mic_on = false;
  camera_on = false;
  cloud->exit_room();
}

void Host::update_audio_route(bool force) {
  const bool recording = recording_active();
  if (!cloud || (recording == recording_seen && !force)) return;
  cloud->set_local_processed_audio_format(AudioRouteFormat::sample_rate, AudioRouteFormat::channels,
                                          AudioRouteFormat::samples_per_block, true);
  recording_seen = recording;
  cloud->set_audio_frame_callback(synthetic || recording ? this : nullptr);
  cloud->set_playout_volume(!synthetic || recording ? 100 : 0);
}

std::vector<std::uint8_t> synthetic_camera_picture(std::uint64_t n) {
  constexpr int width = 640;
  constexpr int height = 360;
  std::vector<std::uint8_t> picture(width * height * 3 / 2, 128);
  const auto p = static_cast<int>(n % width);
  std::uint8_t row[width];
  for (int x = 0; x < width; ++x) {
    row[x] = std::abs(x - p) < 22 ? 220 : ((x / 80) % 2 == 0 ? 64 : 104);
  }
  for (int y = 0; y < height; ++y) std::copy(row, row + width, picture.begin() + y * width);
  // The bottom 16 rows number the picture (20 bits, highest first, 32 pixels each): a receiver
  // can tell a whole picture from one decoded against the wrong reference.
  for (int bit = 0; bit < synthetic_number_bits; ++bit) {
    const bool set = ((n >> (synthetic_number_bits - 1 - bit)) & 1U) != 0;
    for (int y = height - 16; y < height; ++y) {
      std::fill_n(picture.begin() + y * width + bit * 32, 32, set ? 220 : 64);
    }
  }
  return picture;
}

std::vector<std::uint8_t> synthetic_screen_picture(std::uint64_t n) {
  constexpr int width = 1280;
  constexpr int height = 720;
  std::vector<std::uint8_t> picture(width * height * 3 / 2, 128);
  const auto p = static_cast<int>((8 * n) % width);
  std::uint8_t row[width];
  for (int x = 0; x < width; ++x) {
    row[x] = std::abs(x - p) < 44 ? 220 : ((x / 160) % 2 == 0 ? 64 : 104);
  }
  for (int y = 0; y < height; ++y) std::copy(row, row + width, picture.begin() + y * width);
  return picture;
}

std::vector<std::int16_t> synthetic_sound_chunk(std::uint64_t c) {
  std::vector<std::int16_t> chunk(320);
  for (std::uint64_t k = 0; k < 320; ++k) {
    const double t = static_cast<double>(320 * c + k) / 16000.0;
    const double phi = 1130.9733552923256 * t - 57.142857142857146 * std::cos(4.39822971502571 * t);
    const double v = std::sin(phi) + 0.5 * std::sin(2 * phi) + 0.3 * std::sin(3 * phi);
    const double a = (0.5 - 0.5 * std::cos(18.84955592153876 * t)) * 1500;
    chunk[k] = static_cast<std::int16_t>(std::trunc(v * a / 1.8));
  }
  return chunk;
}

void Host::refresh() {
  publish_share_target();
  update_audio_route(false);
  if (phase.load() == 1 && now() - enter_started_at > enter_timeout_ms) {
    {
      const std::lock_guard guard(mutex);
      set_key("error", "ENTER_TIMEOUT");
    }
    exit();
  }
  if (speaker_test_until != 0 && now() > speaker_test_until) {
    speaker_test_until = 0;
    if (cloud) cloud->stop_speaker_test();
  }
  if (phase.load() != 2 || !cloud) return;

  std::map<std::string, bool> cameras;
  std::map<std::string, bool> screens;
  bool start_devices = false;
  {
    const std::lock_guard guard(mutex);
    cameras.swap(camera_changes);
    screens.swap(screen_changes);
    start_devices = std::exchange(start_devices_pending, false);
  }
  if (stop_share_requested.load()) stop_share();
  if (start_devices) {
    start_camera();
    start_microphone();
  }
  for (const auto& [user, available] : cameras) {
    if (available) {
      bool shown = false;
      {
        const std::lock_guard guard(mutex);
        if (remote_video_user.empty() || remote_video_user == user) {
          remote_video_user = user;
          set_key("remoteUser", user);
          set_key("remoteVideo", true);
          shown = true;
        }
      }
      if (shown) {
        cloud->set_remote_render_callback(user, Stream::main, this);
        cloud->start_remote_view(user, Stream::main);
      }
      continue;
    }
    cloud->stop_remote_view(user, Stream::main);
    bool screen_shown = false;
    {
      const std::lock_guard guard(mutex);
      screen_shown = user == remote_screen_user;
    }
    if (!screen_shown) cloud->set_remote_render_callback(user, Stream::main, nullptr);
    const std::lock_guard guard(mutex);
    frames.erase(user);
    if (user == remote_video_user) {
      remote_video_user.clear();
      set_key("remoteVideo", false);
    }
  }
  for (const auto& [user, available] : screens) {
    if (available) {
      {
        const std::lock_guard guard(mutex);
        remote_screen_user = user;
        remote_screen_frame = LatestFrame{};
        set_key("remoteScreen", user);
      }
      cloud->set_remote_render_callback(user, Stream::sub, this);
      cloud->start_remote_view(user, Stream::sub);
      continue;
    }
    bool was_shown = false;
    {
      const std::lock_guard guard(mutex);
      if (user == remote_screen_user) {
        was_shown = true;
        remote_screen_user.clear();
        remote_screen_frame = LatestFrame{};
        erase_key("remoteScreen");
      }
    }
    if (was_shown) cloud->stop_remote_view(user, Stream::sub);
  }
  if (!synthetic) {
    if (now() - devices_listed_at >= 1000) refresh_cameras();
    return;
  }
  send_synthetic_media();
}

void Host::send_synthetic_media() {
  const std::lock_guard paced(synthetic_lock);
  if (!cloud || phase.load() != 2) return;
  const std::int64_t t = now();
  if (camera_on.load() && t - synthetic_camera_at >= 66) {
    synthetic_camera_at = t;
    const auto picture = synthetic_camera_picture(synthetic_camera_count++);
    VideoFrame frame;
    frame.pixel_format = VideoFrame::i420;
    frame.data = picture.data();
    frame.length = picture.size();
    frame.width = 640;
    frame.height = 360;
    frame.timestamp_ms = cloud->generate_custom_timestamp();
    cloud->send_custom_video_frame(Stream::main, frame);
  }
  if (sharing.load() && synthetic_screen && t - synthetic_screen_at >= 200) {
    synthetic_screen_at = t;
    const auto picture = synthetic_screen_picture(synthetic_screen_count++);
    VideoFrame frame;
    frame.pixel_format = VideoFrame::i420;
    frame.data = picture.data();
    frame.length = picture.size();
    frame.width = 1280;
    frame.height = 720;
    frame.timestamp_ms = cloud->generate_custom_timestamp();
    cloud->send_custom_video_frame(Stream::sub, frame);
  }
  if (t - synthetic_audio_clock > 200) synthetic_audio_clock = t - 20;
  while (mic_on.load() && t - synthetic_audio_clock >= 20) {
    const auto chunk = synthetic_sound_chunk(synthetic_audio_count++);
    const AudioFrame frame{AudioFrame::pcm16, chunk.data(), chunk.size() * 2, 16000, 1};
    cloud->send_custom_audio_frame(frame, cloud->generate_custom_timestamp());
    synthetic_audio_clock += 20;
  }
}

void Host::start_synthetic_pump() {
  if (!synthetic || &clock != &base::system_clock() || synthetic_pump.joinable()) return;
  pumping = true;
  synthetic_pump = std::thread([this] {
    while (pumping.load()) {
      send_synthetic_media();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // half a sound chunk
    }
  });
}

void Host::stop_synthetic_pump() {
  pumping = false;
  if (synthetic_pump.joinable()) synthetic_pump.join();
}

}  // namespace native::call
