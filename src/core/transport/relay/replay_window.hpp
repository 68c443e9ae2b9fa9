#pragma once
#include <array>
#include <cstdint>

namespace transport::relay {

// The last 1024 sequences accepted from the relay. A sequence 1024 or more below the highest is
// refused as a replay rather than restarting the window, so that one recorded old datagram
// cannot reset it; the window restarts only through reset() (a new endpoint, or a confirmation
// after silence).
class ReplayWindow {
 public:
  static constexpr std::uint64_t kSize = 1024;
  // True when s is accepted (and marked seen).
  bool accept(std::uint64_t s);
  void reset();
  std::uint64_t highest() const { return highest_; }

 private:
  bool test(std::uint64_t s) const { return (bits_[(s % kSize) / 64] >> (s % 64)) & 1; }
  void set(std::uint64_t s) { bits_[(s % kSize) / 64] |= std::uint64_t{1} << (s % 64); }
  void clear(std::uint64_t s) { bits_[(s % kSize) / 64] &= ~(std::uint64_t{1} << (s % 64)); }

  std::uint64_t highest_ = 0;
  std::array<std::uint64_t, kSize / 64> bits_{};
};

}  // namespace transport::relay
