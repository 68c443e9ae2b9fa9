#pragma once
// The recording file: H.264 (libx264) and AAC in fragmented MP4, written strictly in order with
// plain appends, so a file cut at any moment plays up to its last whole fragment. A keyframe and
// a fragment start every 2 s (30 frames at the constant 15 frames per second).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/native/media_file/av.hpp"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace native::recorder {

inline constexpr int kFrameRate = 15;
inline constexpr int kSoundRate = 48000;
inline constexpr int kKeyframeEvery = 2 * kFrameRate;

class Encoder {
 public:
  // Creates the file (exclusively, private to the user) and writes its header; failures throw
  // media_file::StageFailure ("recording file", "video stream", "video encoder", "sound stream",
  // "sound encoder", "recording start") and leave no file behind.
  Encoder(const std::string& path, int lines, int bit_rate);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Whether the H.264 encoder runs on hardware (this build has only the software one).
  bool hardware() const { return false; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Encodes `picture` (YUV420P of the output size) as frame `index`; stage "video write".
  void write_video(const AVFrame* picture, std::int64_t index);
  // Encodes `frames` frames of interleaved 16-bit stereo at 48 kHz; stage "sound write".
  void write_sound(const std::int16_t* pcm, int frames);
  // Drains both encoders and ends the file; stage "finishing".
  void finish();
  // Removes the file (a recording that never started).
  void discard();

  std::uint64_t bytes_written() const;

 private:
  void release();
  static int on_bytes(void* self, std::uint8_t* data, int size);
  void mux(AVPacket* packet, AVStream* stream, AVCodecContext* codec, const char* stage);
  void drain_video(const char* stage);
  void encode_sound_frames(bool flush, const char* stage);

  std::string path_;
  int fd_ = -1;
  int width_ = 0, height_ = 0;
  int write_error_ = 0;
  std::uint64_t bytes_ = 0;
  AVFormatContext* out_ = nullptr;
  AVIOContext* io_ = nullptr;
  media_file::Codec video_, sound_;
  AVStream* video_stream_ = nullptr;
  AVStream* sound_stream_ = nullptr;
  media_file::Resampler resampler_;
  AVAudioFifo* fifo_ = nullptr;
  media_file::Frame sound_frame_;
  media_file::Packet video_packet_, sound_packet_;
  std::int64_t sound_pts_ = 0;
  std::int64_t sound_skip_ = 0;   // input frames still to leave out
  std::int64_t sound_shift_ = 0;  // added to every sound packet's times
  bool finished_ = false;
  // Serialises the muxer: the capture thread writes video, the sound thread sound.
  mutable std::mutex writer_lock_;
};

}  // namespace native::recorder
