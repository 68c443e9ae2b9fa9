#pragma once
// Sound to the speaker: each remote participant's decoded sound at the playout volume, and the
// speaker test's file. Without a sound server nothing plays and nothing fails.
#include <gst/gst.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace native::call::webrtc {

// The speaker's sink: the sound server's when there is one, else the system's own choice.
GstElement* make_audio_sink();

// 0..100 (a loudness scale) on the sink's own stream volume when it has one (the sound server then
// shows it), else on a volume element before it.
void apply_volume(GstElement* sink, GstElement* volume, int percent);

// One participant's sound (48 kHz mono) to the speaker. Thread-safe.
class Playout {
 public:
  // `sink`: the chosen speaker's (taken over); null: the default one.
  explicit Playout(int volume, GstElement* sink = nullptr);
  ~Playout();
  Playout(const Playout&) = delete;
  Playout& operator=(const Playout&) = delete;

  bool playing() const { return pipe_ != nullptr; }
  void push(const std::int16_t* pcm, std::size_t samples);
  void set_volume(int volume);

 private:
  std::mutex lock_;
  GstElement* pipe_ = nullptr;
  GstElement* src_ = nullptr;
  GstElement* sink_ = nullptr;
  GstElement* volume_ = nullptr;
};

// Plays one sound file once, until stopped.
class SpeakerTest {
 public:
  ~SpeakerTest() { stop(); }
  // 0 when the file plays; -1 when it is not a readable file or cannot start.
  // `device_sink`: the chosen speaker's (taken over); null: the default one.
  int start(const std::string& path, int volume, GstElement* device_sink = nullptr);
  void stop();

 private:
  std::mutex lock_;
  GstElement* pipe_ = nullptr;
};

}  // namespace native::call::webrtc
