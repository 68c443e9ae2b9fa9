/*
 * Queues sound from one source in a ring buffer. Packets of any rate and channel count are
 * resampled to 48 kHz stereo as they are appended, and pull takes single samples out.
 */
#include "desktop/native/recorder/sound_track.hpp"

#include <algorithm>
#include <cmath>

namespace native::recorder {

void SoundTrack::push(float v) {
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % kCapacity;  // drop the oldest
    --count_;
  }
  samples_[(head_ + count_) % kCapacity] = v;
  ++count_;
}

void SoundTrack::append(const std::int16_t* pcm, std::size_t frames, int rate, int channels,
                        float scale) {
  if (!pcm || frames == 0 || rate <= 0 || channels <= 0) return;
  const auto n = static_cast<std::int64_t>(frames);
  // Mono input fills both sides, and an index past the packet repeats its last frame.
  auto x = [&](std::int64_t i, int k) {
    const int s = std::min(k, channels - 1);
    const std::int64_t at = std::min(i, n - 1);
    return static_cast<float>(pcm[at * channels + s]) * scale;
  };
  const double step = static_cast<double>(rate) / 48000.0;
  double p = position_;
  while (p <= static_cast<double>(n - 1)) {
    const auto i = static_cast<std::int64_t>(std::floor(p));
    const auto f = static_cast<float>(p - static_cast<double>(i));
    for (int k = 0; k < 2; ++k) {
      const float a = i < 0 ? last_[k] : x(i, k);
      const float b = i + 1 < 0 ? last_[k] : x(i + 1, k);
      push(a + (b - a) * f);
    }
    p += step;
  }
  // Carries the fraction over: 480 frames at 24 kHz end at 479.5, leaving -0.5, so the next packet
  // begins halfway between last_ and its first frame.
  position_ = p - static_cast<double>(n);
  for (int k = 0; k < 2; ++k) last_[k] = x(n - 1, k);
  ms_ += static_cast<double>(frames) * 1000.0 / rate;
}

float SoundTrack::pull() {
  if (!primed_) {
    if (count_ < kPrime) return 0;
    primed_ = true;
  }
  if (count_ == 0) {
    // Running dry demands a full 60 ms again, trading one longer gap for many short ones.
    primed_ = false;
    return 0;
  }
  const float v = samples_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return v;
}

}  // namespace native::recorder
