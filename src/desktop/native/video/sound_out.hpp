#pragma once
// A player's sound: decoded, resampled to 48 kHz stereo floats and written to the PulseAudio
// server. Without a server (or without a sound stream) the player plays in silence.
#include <memory>
#include <vector>

#include "desktop/native/media_file/av.hpp"

struct pa_simple;

namespace native::video {

class SoundOut {
 public:
  // Null when the stream cannot be decoded or no sound server answers.
  static std::unique_ptr<SoundOut> open(const AVStream* stream);
  ~SoundOut();
  // Decodes the packet and plays it at `gain` (0 when muted); blocks while the server's buffer
  // is full, which paces reading to real time.
  void play(const AVPacket* packet, double gain);
  // After a seek: drop what the decoder and the server still hold.
  void reset();

 private:
  SoundOut() = default;
  media_file::Codec decoder_;
  media_file::Resampler resampler_;
  media_file::Frame frame_;
  std::vector<float> samples_;
  pa_simple* server_ = nullptr;
};

}  // namespace native::video
