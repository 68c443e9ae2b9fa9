// The live-reading step of the pump: the PDF controller's position out every 75 ms on stream 1,
// and the others' positions handed to the shared board, which checks them against the lease.
#include "core/control/pdf_view/live_view_packet.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/workspace/room/live/reading_sender.hpp"

namespace room {

namespace live = workspace::room::live;
using control::pdf_view::LiveViewPacket;

void RoomView::sync_live_reading(Cx& cx) {
  const auto channel = live_channel(realtime::MessageKind::LivePdfView, cx.app());
  const auto forget = [&] {
    cx.update(live_document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
      s.forget_live_readings(scx);
    });
  };
  if (!channel) {
    forget();
    return;
  }
  if (live_reading.scope != channel->scope) {
    forget();
    live_reading.scope = channel->scope;
  }
  const control::pdf_view::LiveChannel scope{channel->scope.session_id, channel->scope.media_epoch};
  const Json& document = state.document_value();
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
        cx.update(live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
          return s.accept_live_reading(*packet, *sender, scope, scx);
        });
    if (applied) ++live_reading.applied;
  }

  const live::TimePoint now = this->now(cx.app());
  if (live_reading.last_send && now - *live_reading.last_send < live::kInkSendGate) return;
  live_reading.last_send = now;
  const auto packet = cx.read(live_document).live_reading_to_publish(scope);
  if (!packet) return;
  const auto bytes = LiveViewPacket::encode(*packet);
  if (!bytes || !live_shared.budget.take(now, channel->room_messages)) return;
  (void)channel->transport->send(realtime::MessageKind::LivePdfView, false, *bytes);
}

}  // namespace room
