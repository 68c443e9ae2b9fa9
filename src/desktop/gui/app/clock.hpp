#pragma once
// The time source of the foreground executor's timers; tests drive a manual one.
#include <chrono>

namespace gui::inline app {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual bool is_manual() const { return false; }
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// Time stands still until advanced.
class ManualClock final : public Clock {
 public:
  TimePoint now() const override { return now_; }
  bool is_manual() const override { return true; }
  void advance(Duration d) { now_ += d; }

 private:
  TimePoint now_{std::chrono::hours(1)};
};

}  // namespace gui::inline app
