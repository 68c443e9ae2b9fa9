/*
 * Tracks seen sequences in a bitmap indexed modulo 1024, sliding forward with the highest one.
 */
#include "core/transport/relay/replay_window.hpp"

namespace transport::relay {

bool ReplayWindow::accept(std::uint64_t s) {
  if (s > highest_) {
    if (s - highest_ < kSize) {
      // Slots being entered still hold bits from 1024 sequences earlier; going from 10 to 13
      // clears 11, 12 and 13.
      for (std::uint64_t i = highest_ + 1; i <= s; ++i) clear(i);
    } else {
      bits_.fill(0);
    }
    highest_ = s;
    set(s);
    return true;
  }
  if (highest_ - s >= kSize || test(s)) return false;
  set(s);
  return true;
}

void ReplayWindow::reset() {
  highest_ = 0;
  bits_.fill(0);
}

}  // namespace transport::relay
