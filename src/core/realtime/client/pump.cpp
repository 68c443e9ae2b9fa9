/*
 * Carries packets from the transport to the worker and frames the other way, one step at a time.
 * Each step settles readiness first and goes on only with a ready transport: received packets are
 * passed in, then one frame is offered for sending. When no frame waits, the worker gets a Tick
 * instead.
 */
#include "core/realtime/client/pump.hpp"

#include <string>

#include "core/media_diagnostics/recorder.hpp"

namespace realtime::client {

void Pump::step(base::Channel<RealtimeInput>& input, EventTransport* transport,
                std::int64_t now_ms) {
  const bool present = transport != nullptr;
  const TransportState state = present ? transport->state() : TransportState::Disconnected;
  if (!last_pump_report || now_ms - *last_pump_report > kPumpReportIntervalMs) {
    last_pump_report = now_ms;
    base::json::Json data = base::json::Json::object();
    data["transport"] = present;
    data["state"] = present ? "Some(" + std::string(state_word(state)) + ")" : std::string("None");
    data["ready"] = transport_ready;
    data["received"] = received;
    data["pending"] = pending_outgoing.has_value();
    media_diagnostics::record("event-pump", std::move(data));
  }
  const bool ready = present && is_ready(state);
  // A refused notice is offered again at the next step, since the worker was not told.
  if (ready != transport_ready && input.try_send(input::TransportReady{ready}))
    transport_ready = ready;
  // A frame already taken stays in pending_outgoing, so it is offered once the transport is ready
  // again.
  if (!ready) return;

  for (int i = 0; i < kMaxPacketsPerStep; ++i) {
    auto packet = transport->receive(MessageKind::RealtimeEvents);
    if (!packet) break;
    ++received;
    // With the input queue full, this packet is dropped though already counted in received. The
    // break leaves later ones unreceived until another step.
    if (!input.try_send(
            input::TransportPacket{std::move(packet->sender), std::move(packet->payload)})) {
      media_diagnostics::record("event-input-overflow", base::json::Json::object());
      break;
    }
  }

  if (!pending_outgoing) pending_outgoing = outgoing.try_receive();
  if (!pending_outgoing) {
    input.try_send(input::Tick{});
    return;
  }
  // The pace runs from the last accepted frame: after one at 1,000 ms, a step at 1,129 returns
  // here and one at 1,130 may send.
  if (now_ms - last_send < kFramePaceMs) return;
  // A refused frame stays pending and is offered again at the next step.
  if (transport->send(MessageKind::RealtimeEvents, true, *pending_outgoing)) {
    pending_outgoing.reset();
    last_send = now_ms;
  }
}

}  // namespace realtime::client
