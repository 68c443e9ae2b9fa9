#pragma once
// Our side's devices and media: the camera and microphone captures from the chosen devices
// (one that fails is refused, or left for the host's next list when it is gone), our own
// picture and sound back to the host as the leg sends them, the speaker's choice followed by
// every playout, and the device watch from the first call for it on. The switches and the
// host's requests may come from any thread; the captures change on the loop.
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/native/call/sdk.hpp"
#include "desktop/native/call/webrtc/device_media.hpp"
#include "desktop/native/call/webrtc/engine/call_sinks.hpp"
#include "desktop/native/call/webrtc/engine/event_loop.hpp"
#include "desktop/native/call/webrtc/engine/publication.hpp"
#include "desktop/native/call/webrtc/gst_devices.hpp"
#include "desktop/native/call/webrtc/playout.hpp"

namespace native::call::webrtc::engine {

class LocalMedia {
 public:
  // `speaker_moved(moved)`: the speaker in use changed (`moved`) or the devices did, so that
  // playouts that failed may start; `heard`: our sound as it goes out.
  LocalMedia(EventLoop& loop, CallSinks& sinks, Publication& publication,
             std::function<void(bool moved)> speaker_moved,
             std::function<void(const std::int16_t* pcm, std::size_t n)> heard)
      : loop_(loop),
        sinks_(sinks),
        publication_(publication),
        speaker_moved_(std::move(speaker_moved)),
        heard_(std::move(heard)) {}

  // The host's requests. Any thread.
  void start_preview();
  void stop_preview();
  void start_sound();
  void stop_sound();
  void mute(bool mute) { sending_ = !mute; }
  // Pictures or sound from the host instead of the devices.
  void custom_picture(bool enable);
  // A picture from the host: its camera runs, stopped before or not, and our own picture shows.
  void custom_picture_sent();
  void custom_sound(bool enable) { custom_sound_ = enable; }
  // Kept across rejoins: a muted microphone stays muted.
  const std::atomic<bool>& sending() const { return sending_; }
  DeviceManager* device_manager();
  int start_speaker_test(std::string_view path);
  void stop_speaker_test() { speaker_test_.stop(); }

  // Loop thread.
  // The chosen speaker's sink; null (the default sink) in a call without devices.
  GstElement* speaker_sink();
  // On the volume tick: a moved speaker, a sound server to probe again.
  void check_speaker();
  void stop_captures();
  // After the loop ended: the device watch goes.
  void release_devices();

  // Our leg's decoded picture and sound. GStreamer's threads.
  void local_picture(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h);
  void local_sound(const std::int16_t* pcm, std::size_t n);

 private:
  bool real_devices() const { return live_devices_.load() != nullptr; }
  void start_camera();
  void start_microphone();
  void device_failed(DeviceType type, const std::string& id);

  EventLoop& loop_;
  CallSinks& sinks_;
  Publication& publication_;
  const std::function<void(bool)> speaker_moved_;
  const std::function<void(const std::int16_t*, std::size_t)> heard_;

  std::atomic<bool> sending_{false};
  std::atomic<bool> preview_{false};
  std::atomic<bool> custom_picture_{false};
  std::atomic<bool> custom_sound_{false};
  std::atomic<bool> local_first_{false};
  std::atomic<bool> mic_first_{false};
  SpeakerTest speaker_test_;
  // Blocks of 960 samples, 20 ms at 48 kHz mono, as the host asks for them.
  std::mutex block_lock_;
  std::vector<std::int16_t> block_;

  // The monitor from the first device_manager() call (a real call).
  std::once_flag devices_once_;
  std::unique_ptr<GstDevices> devices_;
  std::atomic<GstDevices*> live_devices_{nullptr};  // set once `devices_` is made: read anywhere

  // Loop thread.
  std::unique_ptr<DevicePipeline> camera_;
  std::unique_ptr<DevicePipeline> microphone_;
  std::uint64_t camera_gen_ = 0;
  std::uint64_t mic_gen_ = 0;
  std::string camera_in_use_;
  std::string mic_in_use_;
  std::string playout_speaker_;
  std::uint64_t playout_generation_ = 0;
  std::int64_t audio_probe_at_ = 0;  // 0: the sound server is not known to have failed
};

}  // namespace native::call::webrtc::engine
