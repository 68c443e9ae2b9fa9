/*
 * Checks the real clock for plausible, consistent readings, and a hand-driven clock, read through
 * the base interface, for exact ones.
 */
#include "core/base/clock.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Clock, SystemClockReadsTheRealTime) {
  const base::Clock& clock = base::system_clock();
  // After 2024-01-01 and consistent between its milliseconds and nanoseconds.
  EXPECT_GT(clock.unix_ms(), 1'704'067'200'000);
  const std::int64_t ms = clock.unix_ms();
  // Read after the milliseconds, so that time passing between the two calls can only make the
  // nanoseconds larger.
  const std::int64_t ns = clock.unix_ns();
  EXPECT_GE(ns / 1'000'000, ms);
  const std::int64_t a = clock.steady_ms();
  EXPECT_GE(clock.steady_ms(), a);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  base::ManualClock clock(1'000, 50);
  const base::Clock& as_clock = clock;
  EXPECT_EQ(as_clock.unix_ms(), 1'000);
  EXPECT_EQ(as_clock.steady_ms(), 50);
  EXPECT_EQ(as_clock.unix_ns(), 1'000'000'000);
  // Advancing moves both clocks together: 1000 becomes 1250 and 50 becomes 300.
  clock.advance_ms(250);
  EXPECT_EQ(as_clock.unix_ms(), 1'250);
  EXPECT_EQ(as_clock.steady_ms(), 300);
  clock.set_unix_ms(-5'000);  // a wall-clock step back leaves the monotonic clock alone
  EXPECT_EQ(as_clock.unix_ms(), -5'000);
  EXPECT_EQ(as_clock.steady_ms(), 300);
}

}  // namespace
