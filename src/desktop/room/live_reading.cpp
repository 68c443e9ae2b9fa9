// The live-reading step of the pump: the PDF controller's position out every 75 ms on stream 1,
// and the others' positions handed to the shared board, which checks them against the lease.
#include "core/control/pdf_view/live_view_packet.hpp"
#include "desktop/room/live_sync.hpp"
#include "desktop/workspace/room/live/reading_sender.hpp"

namespace room {

namespace live = workspace::room::live;
using control::pdf_view::LiveViewPacket;

void LiveSync::sync_reading(const LiveRoom& at, gui::App& app) {
  const auto channel = this->channel(realtime::MessageKind::LivePdfView, at, app);
  const auto forget = [&] {
    app.update(at.document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
      s.forget_live_readings(scx);
    });
  };
  if (!channel) {
    forget();
    return;
  }
  // A new session id or media epoch makes a new scope, so positions taken under the former one go
  // before the first packet is read below.
  if (reading.scope != channel->scope) {
    forget();
    reading.scope = channel->scope;
  }
  const control::pdf_view::LiveChannel scope{channel->scope.session_id, channel->scope.media_epoch};
  const Json& document = at.state.document_value();
  // The cap of 32 bounds the time one pump spends here on the UI thread; packets that fail to
  // decode or match no sender use up a turn too.
  for (int i = 0; i < 32; ++i) {
    auto message = channel->transport->receive(realtime::MessageKind::LivePdfView);
    if (!message) break;
    const auto packet = LiveViewPacket::decode(message->payload);
    if (!packet) continue;
    const auto sender =
        live::reading_sender(document, message->sender, channel->local_vendor_user_id,
                             packet->connection_id, packet->lease_term);
    if (!sender) continue;
    const bool applied =
        app.update(at.document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
          return s.accept_live_reading(*packet, *sender, scope, scx);
        });
    if (applied) ++reading.applied;
  }

  const live::TimePoint now = app.foreground().now();
  if (reading.last_send && now - *reading.last_send < live::kInkSendGate) return;
  // Set before it is known whether there is anything to publish, so a pump without a position or
  // without budget also uses up the gate. After a try at 0 ms, a pump at 60 ms returns early and
  // one at 80 ms goes on.
  reading.last_send = now;
  const auto packet = app.read(at.document).live_reading_to_publish(scope);
  if (!packet) return;
  const auto bytes = LiveViewPacket::encode(*packet);
  // Encoding comes first, so a packet that cannot be encoded takes nothing from the budget.
  if (!bytes || !streams.budget.take(now, channel->room_messages)) return;
  (void)channel->transport->send(realtime::MessageKind::LivePdfView, false, *bytes);
}

}  // namespace room
