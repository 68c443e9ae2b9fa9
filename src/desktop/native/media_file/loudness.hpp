#pragma once
// Loudness per started second of sound: the RMS level of each second in dB of full scale,
// rounded to one decimal and never below -100.
#include <cmath>
#include <cstdint>
#include <vector>

namespace native::media_file {

class LoudnessMeter {
 public:
  LoudnessMeter(std::uint32_t rate, std::uint32_t channels) : rate_(rate), channels_(channels) {}

  // Interleaved floats; a trailing partial frame is dropped.
  void add(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i + channels_ <= count; i += channels_) {
      const std::uint64_t second = frames_ / rate_;
      if (second >= squares_.size()) squares_.push_back(0.0);
      double sum = 0;
      for (std::uint32_t c = 0; c < channels_; ++c) sum += double{samples[i + c]} * samples[i + c];
      squares_.back() += sum;
      ++frames_;
    }
  }

  std::uint64_t frames() const { return frames_; }

  std::vector<double> levels() const {
    std::vector<double> out;
    out.reserve(squares_.size());
    for (std::size_t k = 0; k < squares_.size(); ++k) {
      const std::uint64_t n = std::min<std::uint64_t>(frames_ - k * rate_, rate_);
      const double mean = squares_[k] / (static_cast<double>(n) * channels_);
      double level = 20 * std::log10(std::max(std::sqrt(mean), 1e-10));
      level = std::max(level, -100.0);
      out.push_back(std::round(level * 10) / 10);  // halves away from zero
    }
    return out;
  }

 private:
  std::uint32_t rate_;
  std::uint32_t channels_;
  std::uint64_t frames_ = 0;
  std::vector<double> squares_;
};

}  // namespace native::media_file
