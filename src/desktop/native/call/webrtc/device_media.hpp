#pragma once
// Capture from one real device: a camera or a microphone, handing out raw blocks. A device that
// fails or goes away ends its pipeline and is reported once; nothing here blocks on a device.
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace native::call::webrtc {

class DevicePipeline {
 public:
  using Failed = std::function<void()>;  // once, on a GStreamer thread
  ~DevicePipeline();
  DevicePipeline(const DevicePipeline&) = delete;
  DevicePipeline& operator=(const DevicePipeline&) = delete;

  // Camera pictures as I420 640 × 360 at up to 15 per second.
  using Picture = std::function<void(const std::uint8_t* i420, std::size_t size, std::uint32_t w,
                                     std::uint32_t h)>;
  static std::unique_ptr<DevicePipeline> camera(GstElement* source, Picture picture, Failed failed);
  // The I420 pictures of a source bin with a "src" pad (a screen capture), as they come.
  static std::unique_ptr<DevicePipeline> pictures(GstElement* bin, Picture picture, Failed failed);
  // Microphone sound as 16-bit mono at 16 kHz.
  using Sound = std::function<void(const std::int16_t* pcm, std::size_t samples)>;
  static std::unique_ptr<DevicePipeline> microphone(GstElement* source, Sound sound, Failed failed);
  // True once the first block went through.
  bool running() const { return running_.load(); }
  bool failed() const { return failed_.load(); }

 private:
  DevicePipeline() = default;
  static std::unique_ptr<DevicePipeline> build(GstElement* pipe, Failed failed);
  // Starts a built chain whose app sink hands its pictures to `picture`.
  static std::unique_ptr<DevicePipeline> play_pictures(GstElement* pipe, GstElement* sink,
                                                       Picture picture, Failed failed);
  static GstBusSyncReply on_message(GstBus* bus, GstMessage* message, gpointer self);
  static GstFlowReturn on_sample(GstElement* sink, gpointer self);

  GstElement* pipe_ = nullptr;
  Picture picture_;
  Sound sound_;
  Failed on_failed_;
  std::atomic<bool> running_{false};
  std::atomic<bool> failed_{false};
};

}  // namespace native::call::webrtc
