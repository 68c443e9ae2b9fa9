/*
 * Turns the host's requests into captures on the loop. Each request flips an atomic switch at
 * once, from whatever thread it comes on, and posts the device work. start_camera and
 * start_microphone read the switches again when they run, so a request withdrawn meanwhile opens
 * nothing. Captured media goes to the publication, and what the leg sends comes back through
 * local_picture and local_sound to the host. Without a device manager the start functions open no
 * device and the speaker sink is null.
 */
#include "desktop/native/call/webrtc/engine/local_media.hpp"

#include <algorithm>

#include "desktop/native/call/webrtc/engine/error_codes.hpp"

namespace native::call::webrtc::engine {

void LocalMedia::start_preview() {
  preview_ = true;
  local_first_ = false;  // each start is confirmed by its first picture
  publication_.want_media();
  publication_.send_picture(true);
  loop_.post([this] { start_camera(); });
}

void LocalMedia::stop_preview() {
  preview_ = false;
  publication_.send_picture(false);
  loop_.post([this] { camera_.reset(); });
}

void LocalMedia::start_sound() {
  sending_ = true;
  publication_.want_media();
  // With no microphone to open, or with sound supplied by the host, no first block will come from
  // a capture, so readiness is reported at once below.
  if (real_devices() && !custom_sound_.load()) {
    // Ready with the first block from the microphone.
    loop_.post([this] { start_microphone(); });
    return;
  }
  sinks_.with_listener([](CallEvents& l) { l.on_microphone_ready(); });
}

void LocalMedia::stop_sound() {
  // Cleared here rather than on the loop: blocks already on their way are dropped before the
  // microphone itself is closed.
  sending_ = false;
  loop_.post([this] { microphone_.reset(); });
}

void LocalMedia::custom_picture(bool enable) {
  custom_picture_ = enable;
  if (enable) preview_ = true;
}

void LocalMedia::custom_picture_sent() {
  // The exchange lets just the call that turns the preview back on reset the first-picture flag;
  // later pictures return here.
  if (!custom_picture_.load() || preview_.exchange(true)) return;
  local_first_ = false;  // the restart is confirmed by its first picture
}

DeviceManager* LocalMedia::device_manager() {
  std::call_once(devices_once_, [this] {
    auto devices = std::make_unique<GstDevices>();
    devices->start();  // without providers the lists stay empty
    devices_ = std::move(devices);
    // Set last, after start() and the move into devices_, since other threads test this pointer
    // and then use the object without the once-flag.
    live_devices_ = devices_.get();
  });
  return devices_.get();
}

int LocalMedia::start_speaker_test(std::string_view path) {
  return speaker_test_.start(std::string(path), 100, speaker_sink());
}

GstElement* LocalMedia::speaker_sink() {
  return real_devices() ? live_devices_.load()->make_element(DeviceType::speaker) : nullptr;
}

// The speaker in use changed (a choice, the default, a device gone): every playout moves; one
// that failed is tried again when devices come or go.
void LocalMedia::check_speaker() {
  if (!real_devices()) return;
  GstDevices* devices = live_devices_.load();
  // After a sound server failed: probe again every few seconds until it is back.
  if (audio_probe_at_ != 0 && steady_ms() - audio_probe_at_ >= 3000) {
    audio_probe_at_ = 0;
    if (devices->devices(DeviceType::speaker).empty() &&
        devices->devices(DeviceType::microphone).empty()) {
      devices->rescan();
      audio_probe_at_ = steady_ms();
    }
  }
  const std::string now = devices->current_device(DeviceType::speaker);
  const std::uint64_t generation = devices->generation();
  const bool moved = now != playout_speaker_;
  // A new generation with the same speaker still goes on, and passes false: nothing moved, but
  // playouts that failed get another try.
  if (!moved && generation == playout_generation_) return;
  playout_speaker_ = now;
  playout_generation_ = generation;
  speaker_moved_(moved);
}

void LocalMedia::device_failed(DeviceType type, const std::string& id) {
  // A device that is gone is for the host to notice at its next list refresh; one that is
  // there and cannot be opened is refused. A dead sound server keeps its devices listed
  // until the providers are probed again.
  GstDevices* devices = live_devices_.load();
  if (type != DeviceType::camera) {
    devices->rescan();
    audio_probe_at_ = steady_ms();
  }
  const auto list = devices->devices(type);
  const bool attached =
      std::any_of(list.begin(), list.end(), [&](const DeviceInfo& d) { return d.id == id; });
  std::int32_t code = 0;
  if (type == DeviceType::camera) {
    // The failed id still listed gives a refusal, and an empty list a start failure. If other
    // cameras are listed but not this one, the code stays 0 and no error is sent.
    code = attached ? camera_refused : list.empty() ? camera_start_failed : 0;
  } else {
    code = attached ? microphone_refused : list.empty() ? microphone_start_failed : 0;
  }
  if (code != 0) sinks_.with_listener([code](CallEvents& l) { l.on_error(code); });
}

void LocalMedia::start_camera() {
  camera_.reset();
  if (!real_devices() || custom_picture_.load() || !preview_.load()) return;
  camera_in_use_ = live_devices_.load()->current_device(DeviceType::camera);
  // Numbers this capture so that a late failure can't close its successor: a failure posted by
  // capture 3 finds camera_gen_ at 4 after a restart and is ignored.
  const std::uint64_t gen = ++camera_gen_;
  camera_ = DevicePipeline::camera(
      live_devices_.load()->make_element(DeviceType::camera),
      [this](const std::uint8_t* i420, std::size_t size, std::uint32_t w, std::uint32_t h) {
        publication_.push_video(i420, size, w, h);
      },
      [this, gen] {
        // Posted so that the pipeline is destroyed on the loop, not from inside its own callback.
        loop_.post([this, gen] {
          if (gen != camera_gen_ || !camera_) return;
          camera_.reset();
          device_failed(DeviceType::camera, camera_in_use_);
        });
      });
  // No pipeline was made, so its failure callback can't report this; the same handling is called
  // directly.
  if (!camera_) device_failed(DeviceType::camera, camera_in_use_);
}

void LocalMedia::start_microphone() {
  microphone_.reset();
  if (!real_devices() || custom_sound_.load()) return;
  mic_in_use_ = live_devices_.load()->current_device(DeviceType::microphone);
  const std::uint64_t gen = ++mic_gen_;
  mic_first_ = false;
  microphone_ = DevicePipeline::microphone(
      live_devices_.load()->make_element(DeviceType::microphone),
      [this](const std::int16_t* pcm, std::size_t n) {
        if (!mic_first_.exchange(true)) {
          sinks_.with_listener([](CallEvents& l) { l.on_microphone_ready(); });
        }
        // A mute leaves the capture running and drops its blocks here, so unmuting needs no device
        // start.
        if (sending_.load()) publication_.push_audio(pcm, n, 16000);
      },
      [this, gen] {
        loop_.post([this, gen] {
          if (gen != mic_gen_ || !microphone_) return;
          microphone_.reset();
          device_failed(DeviceType::microphone, mic_in_use_);
        });
      });
  if (!microphone_) device_failed(DeviceType::microphone, mic_in_use_);
}

void LocalMedia::stop_captures() {
  camera_.reset();
  microphone_.reset();
}

void LocalMedia::release_devices() {
  // Cleared before the object goes, so that real_devices() turns false and no new reader picks up
  // a dying pointer.
  live_devices_ = nullptr;
  devices_.reset();
}

void LocalMedia::local_picture(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h) {
  if (!preview_.load()) return;
  VideoFrame frame;
  frame.data = bgra;
  frame.length = std::size_t{w} * h * 4;
  frame.width = w;
  frame.height = h;
  // The exchange returns the old flag, so the second argument is true just for the first picture
  // after a start.
  sinks_.local_picture(frame, !local_first_.exchange(true));
}

void LocalMedia::local_sound(const std::int16_t* pcm, std::size_t n) {
  if (!sending_.load()) return;
  heard_(pcm, n);
  // Held across the sink call as well, so the sink must not call local_sound again on the same
  // thread.
  const std::lock_guard guard(block_lock_);
  for (std::size_t i = 0; i < n; ++i) {
    block_.push_back(pcm[i]);
    if (block_.size() == AudioRouteFormat::samples_per_block) {
      // The frame points into block_, which is emptied right after the call. With blocks of 960
      // samples, 1000 samples arriving on an empty block_ send one block of 1920 bytes and leave
      // 40 samples for the next call.
      sinks_.local_block(AudioFrame{AudioFrame::pcm16, block_.data(), block_.size() * 2, 48000, 1});
      block_.clear();
    }
  }
}

}  // namespace native::call::webrtc::engine
