/*
 * Turns the timing fields of class snapshots into a running estimate of the service's time.
 * Recording pairs a service time with a monotonic reading, and both estimates add the monotonic
 * time elapsed since. The wall clock is read only while recording, so changing it later does not
 * move them.
 */
#include "desktop/cloud_scene/clock_receipt.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cloud_scene {

namespace {

std::optional<double> number(const base::json::Json& snapshot, const char* key) {
  if (!snapshot.is_object()) return std::nullopt;
  const auto found = snapshot.find(key);
  if (found == snapshot.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

double elapsed_ms(const ClockReceipt& clock, const base::Clock& time) {
  return static_cast<double>(std::max<std::int64_t>(0, time.steady_ms() - *clock.anchor));
}

}  // namespace

void record_clock_receipt(ClockReceipt& clock, const base::json::Json& snapshot,
                          const base::Clock& time) {
  const auto receipt = number(snapshot, "_receiptTimeMs");
  // The held time starts at 0, so a receipt time of 0 or less is not taken.
  if (!receipt || clock.receipt_time_ms >= *receipt) return;
  const auto server = number(snapshot, "_serverAtReceiptMs");
  if (!server) return;
  const double wall = static_cast<double>(std::max<std::int64_t>(0, time.unix_ms()));
  // Received at 1000 with service time 5000 and recorded at wall time 1250, the anchor stands for
  // 5250. A wall clock behind the receipt adds 0.
  const double delay = std::clamp(wall - *receipt, 0.0, 10'000.0);
  clock.server_at_anchor_ms = *server + delay;
  clock.anchor = time.steady_ms();
  clock.receipt_time_ms = *receipt;
  // Overwritten even when absent, so an older receipt's uncertainty is not combined with the new
  // anchor.
  clock.server_uncertainty_ms = number(snapshot, "_serverUncertaintyMs");
}

std::optional<double> server_now(const ClockReceipt& clock, const base::Clock& time) {
  if (!clock.anchor) return std::nullopt;
  return clock.server_at_anchor_ms + elapsed_ms(clock, time);
}

std::optional<std::int64_t> lease_clock(const ClockReceipt& clock, const base::Clock& time) {
  if (!clock.anchor || !clock.server_uncertainty_ms) return std::nullopt;
  const double elapsed = elapsed_ms(clock, time);
  // With 5250 at the anchor, 2000 ms elapsed and an uncertainty of 40, the bound is 5250 + 2000 +
  // 40 + 2 = 7292.
  const double bound = std::ceil(clock.server_at_anchor_ms + elapsed +
                                 *clock.server_uncertainty_ms + elapsed / 1000.0);
  // NaN would pass both range checks below and reach the cast, which is undefined for it.
  if (std::isnan(bound)) return 0;
  constexpr double kTop = 9223372036854775808.0;  // 2^63
  if (bound >= kTop) return std::numeric_limits<std::int64_t>::max();
  if (bound <= -kTop) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(bound);
}

}  // namespace cloud_scene
