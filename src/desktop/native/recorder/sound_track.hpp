#pragma once
// One source of recording sound: a bounded queue of 48 kHz interleaved stereo floats, fed through
// a linear-interpolation rate converter and delivered only once 60 ms are queued.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace native::recorder {

class SoundTrack {
 public:
  static constexpr std::size_t kCapacity = 24000;  // samples: 250 ms of stereo
  static constexpr std::size_t kPrime = 5760;      // samples: 60 ms of stereo

  // Appends `frames` frames of interleaved 16-bit input at `rate` with `channels`, each sample
  // times `scale`, converted to 48 kHz stereo; the oldest samples go past the capacity. Ignored
  // for null samples, no frames, or a rate or channel count that is not positive. The caller
  // holds the track's lock.
  void append(const std::int16_t* pcm, std::size_t frames, int rate, int channels, float scale);
  // The oldest sample, or silence until 60 ms are queued (again after the queue ran dry).
  float pull();

  double ms() const { return ms_; }
  std::size_t queued() const { return count_; }
  bool primed() const { return primed_; }

 private:
  void push(float v);

  std::array<float, kCapacity> samples_{};
  std::size_t head_ = 0;   // oldest
  std::size_t count_ = 0;
  double position_ = 0;    // read position in input frames, carried between packets
  float last_[2] = {0, 0};  // the previous packet's last frame
  bool primed_ = false;
  double ms_ = 0;
};

// Locks `lock` and appends to `track`.
inline void append_locked(std::mutex& lock, SoundTrack& track, const std::int16_t* pcm,
                          std::size_t frames, int rate, int channels, float scale) {
  std::lock_guard hold(lock);
  track.append(pcm, frames, rate, channels, scale);
}

}  // namespace native::recorder
