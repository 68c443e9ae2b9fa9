#pragma once
// One source of sound for the class recording: any rate and channel count, converted to 48 kHz
// stereo floats, queued for the recorder's sound writer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace native::call {

class SoundTrack {
 public:
  static constexpr int output_rate = 48000;
  // 12000 stereo frames, 250 ms: older sound is dropped when the writer falls behind.
  static constexpr std::size_t capacity = 24000;
  // The writer waits for 60 ms of sound before it takes any, so that jitter in the feed does
  // not turn into gaps.
  static constexpr std::size_t priming = 5760;

  // Appends `frames` frames of interleaved 16-bit input, each sample times `scale`, converted by
  // linear interpolation; the converter's read position and the last input frame carry over to
  // the next packet, so packet edges do not click. Takes `sound_lock` for the whole append.
  void append(std::mutex& sound_lock, const std::int16_t* samples, std::size_t frames, int rate,
              int channels, float scale) {
    if (samples == nullptr || frames == 0 || rate <= 0 || channels <= 0) return;
    const std::lock_guard guard(sound_lock);
    const double step = static_cast<double>(rate) / output_rate;
    const auto ch = static_cast<std::size_t>(channels);
    const auto last_frame = static_cast<double>(frames - 1);
    auto input = [&](std::ptrdiff_t i, std::size_t k) {
      if (i < 0) return last_[k];
      const auto frame = std::min(static_cast<std::size_t>(i), frames - 1);
      return static_cast<float>(samples[frame * ch + std::min(k, ch - 1)]) * scale;
    };
    // The read position is the start plus n steps, not a running sum: summing 1/3 drifts past
    // the last frame and loses an output frame per packet.
    const double start = position_;
    double p = start;
    for (std::size_t n = 1; p <= last_frame; ++n) {
      const double whole = std::floor(p);
      const auto i = static_cast<std::ptrdiff_t>(whole);
      const auto f = static_cast<float>(p - whole);
      for (std::size_t k = 0; k < 2; ++k) {
        const float a = input(i, k);
        const float b = input(i + 1, k);
        push(a + (b - a) * f);
      }
      p = start + static_cast<double>(n) * step;
    }
    position_ = p - static_cast<double>(frames);
    for (std::size_t k = 0; k < 2; ++k)
      last_[k] = input(static_cast<std::ptrdiff_t>(frames - 1), k);
    ms_ += static_cast<double>(frames) * 1000.0 / rate;
  }

  // One sample for the writer, called under the track's sound lock: silence until the track is
  // primed, then the oldest sample, and silence again (unprimed) once the queue ran dry.
  float pull() {
    if (!primed_) {
      if (count_ < priming) return 0.0F;
      primed_ = true;
    }
    if (count_ == 0) {
      primed_ = false;
      return 0.0F;
    }
    const float v = ring_[head_];
    head_ = (head_ + 1) % capacity;
    --count_;
    return v;
  }

  // Read under the track's sound lock.
  std::size_t queued() const { return count_; }
  bool primed() const { return primed_; }
  double ms() const { return ms_; }
  double position() const { return position_; }

 private:
  void push(float v) {
    ring_[(head_ + count_) % capacity] = v;
    if (count_ < capacity) {
      ++count_;
    } else {
      head_ = (head_ + 1) % capacity;  // the oldest sample gives way
    }
  }

  std::array<float, capacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  double position_ = 0.0;
  std::array<float, 2> last_{};
  bool primed_ = false;
  double ms_ = 0.0;
};

}  // namespace native::call
