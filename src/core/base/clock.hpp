#pragma once
#include <atomic>
#include <cstdint>

namespace base {

// The two clocks the core reads, behind an interface so that timing rules can be tested with a
// clock the test moves by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time in milliseconds since 1970-01-01T00:00:00Z.
  virtual std::int64_t unix_ms() const = 0;
  // Monotonic time in milliseconds from an arbitrary origin; never goes back.
  virtual std::int64_t steady_ms() const = 0;
  // Wall-clock time in nanoseconds since 1970; by default the milliseconds scaled.
  virtual std::int64_t unix_ns() const { return unix_ms() * 1'000'000; }
};

// The process's real clocks; usable from any thread.
const Clock& system_clock();

// A clock that moves only when told to; safe to read from other threads while a test moves it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::int64_t unix_ms = 0, std::int64_t steady_ms = 0)
      : unix_ms_(unix_ms), steady_ms_(steady_ms) {}

  std::int64_t unix_ms() const override { return unix_ms_.load(); }
  std::int64_t steady_ms() const override { return steady_ms_.load(); }

  // Sets the wall clock only (as a clock adjustment would); the monotonic clock is unchanged.
  void set_unix_ms(std::int64_t value) { unix_ms_.store(value); }
  // Moves both clocks forward by the same amount, as real time passing does.
  void advance_ms(std::int64_t delta) {
    unix_ms_.fetch_add(delta);
    steady_ms_.fetch_add(delta);
  }

 private:
  std::atomic<std::int64_t> unix_ms_;
  std::atomic<std::int64_t> steady_ms_;
};

}  // namespace base
