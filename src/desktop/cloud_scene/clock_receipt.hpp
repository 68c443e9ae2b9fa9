#pragma once
// The service clock as the last classroom snapshot told it: when the snapshot was received, the
// service's time then and its uncertainty, anchored on this machine's monotonic clock.
#include <cstdint>
#include <optional>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"

namespace cloud_scene {

struct ClockReceipt {
  std::optional<double> server_uncertainty_ms;
  double server_at_anchor_ms = 0;
  std::optional<std::int64_t> anchor;  // monotonic ms of the receipt taken
  double receipt_time_ms = 0;
  bool operator==(const ClockReceipt&) const = default;
};

// Takes the snapshot's "_receiptTimeMs", "_serverAtReceiptMs" and "_serverUncertaintyMs" when
// the receipt is newer than the one held; the delay since receipt counts up to 10 s.
void record_clock_receipt(ClockReceipt& clock, const base::json::Json& snapshot,
                          const base::Clock& time);
// The plain estimate of the service's time now.
std::optional<double> server_now(const ClockReceipt& clock, const base::Clock& time);
// The upper bound lease decisions use: the estimate, the uncertainty and one millisecond per
// elapsed second, rounded up and saturated; none without an anchor and an uncertainty.
std::optional<std::int64_t> lease_clock(const ClockReceipt& clock, const base::Clock& time);

}  // namespace cloud_scene
