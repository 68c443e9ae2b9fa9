#pragma once
#include <cstdint>
#include <optional>

#include "core/base/channel.hpp"
#include "core/realtime/client/input.hpp"
#include "core/realtime/event_transport.hpp"
#include "core/realtime/queue_event.hpp"

// The transport pump: one bounded step on the thread that owns the transport. It tells the
// worker whether the transport is ready, hands it up to 64 received packets and gives the
// transport at most one frame, at most one per 130 ms. It never blocks.
namespace realtime::client {

inline constexpr std::int64_t kPumpReportIntervalMs = 5'000;
inline constexpr std::int64_t kFramePaceMs = 130;
inline constexpr int kMaxPacketsPerStep = 64;

struct Pump {
  base::Channel<Frame> outgoing{kOutgoingCapacity};  // filled by the worker
  std::optional<Frame> pending_outgoing;  // taken from outgoing, not yet accepted by the transport
  std::int64_t last_send = 0;             // monotonic ms of the last accepted frame
  std::optional<std::int64_t> last_pump_report;
  std::uint64_t received = 0;
  bool transport_ready = false;  // the last readiness the worker was told

  // One step at the monotonic time now_ms; transport may be null.
  void step(base::Channel<RealtimeInput>& input, EventTransport* transport, std::int64_t now_ms);
};

}  // namespace realtime::client
