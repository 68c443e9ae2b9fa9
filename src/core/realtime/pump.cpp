// The transport pump: one bounded step on the thread that owns the transport.
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/client.hpp"

namespace realtime {
namespace {

// Both intervals are measured on the steady clock, in milliseconds.
constexpr std::int64_t kReportIntervalMs = 5'000;
constexpr std::int64_t kFramePaceMs = 130;
constexpr int kMaxPacketsPerStep = 64;

}  // namespace

void RealtimeClient::forward_transport_input(EventTransport* transport) {
  const bool present = transport != nullptr;
  const TransportState state = present ? transport->state() : TransportState::Disconnected;
  const std::int64_t now = clock_->steady_ms();
  // The first step always reports, since last_pump_report_ is still empty; later ones wait until
  // more than 5000 ms have passed.
  if (!last_pump_report_ || now - *last_pump_report_ > kReportIntervalMs) {
    last_pump_report_ = now;
    base::json::Json data = base::json::Json::object();
    data["transport"] = present;
    data["state"] = present ? "Some(" + std::string(state_word(state)) + ")" : std::string("None");
    data["ready"] = transport_ready_;
    data["received"] = received_;
    data["pending"] = pending_outgoing_.has_value();
    media_diagnostics::record("event-pump", std::move(data));
  }
  const bool ready = present && is_ready(state);
  // A refused notice is offered again at the next step, since the worker was not told.
  if (ready != transport_ready_ && core_.input.try_send(input::TransportReady{ready}))
    transport_ready_ = ready;
  if (!ready) return;

  // The cap keeps a busy transport from holding the step: packets beyond 64 wait for the next
  // call.
  for (int i = 0; i < kMaxPacketsPerStep; ++i) {
    auto packet = transport->receive(MessageKind::RealtimeEvents);
    if (!packet) break;
    ++received_;
    if (!core_.input.try_send(
            input::TransportPacket{std::move(packet->sender), std::move(packet->payload)})) {
      media_diagnostics::record("event-input-overflow", base::json::Json::object());
      break;
    }
  }

  // A frame taken from outgoing_ stays in pending_outgoing_ until the transport accepts it, so a
  // refused frame is offered again before any later one and the order holds.
  if (!pending_outgoing_) pending_outgoing_ = outgoing_.try_receive();
  if (!pending_outgoing_) {
    core_.input.try_send(input::Tick{});
    return;
  }
  // last_send_ moves only on an accepted send: after one at 1000, a step at 1100 returns and one
  // at 1130 sends, while a refused frame is retried at the next step without a new wait.
  if (now - last_send_ < kFramePaceMs) return;
  if (transport->send(MessageKind::RealtimeEvents, true, *pending_outgoing_)) {
    pending_outgoing_.reset();
    last_send_ = now;
  }
}

}  // namespace realtime
