// The live-reading step of the pump: the PDF controller's position out every 75 ms on stream 1,
// and the others' positions handed to the shared board, which checks them against the lease.
#include "core/control/pdf_view/live_view_packet.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "desktop/room/room_view.hpp"

namespace room {

namespace {

namespace live = workspace::room::live;
using base::json::member_or_null;
using control::pdf_view::LiveViewPacket;

// Who sent a position, as the class document names the transport's sender: its present
// participant's id and version, the connection and lease term from the packet.
std::optional<model::pdf_view::LeaseIdentity> sender_of(const Json& document, const std::string& sender,
                                                        const LiveViewPacket& packet) {
  const Json& bindings = member_or_null(member_or_null(document, "mediaPlan"), "bindings");
  const Json& participants = member_or_null(document, "participants");
  if (!bindings.is_array() || !participants.is_array()) return std::nullopt;
  const auto binding = std::ranges::find_if(bindings, [&](const Json& b) {
    const Json& vendor = member_or_null(b, "vendorUserId");
    return vendor.is_string() && vendor.get_ref<const std::string&>() == sender;
  });
  if (binding == bindings.end()) return std::nullopt;
  const Json& participant_id = member_or_null(*binding, "participantId");
  const auto row = std::ranges::find_if(participants, [&](const Json& p) {
    return !participant_id.is_null() && member_or_null(p, "id") == participant_id &&
           member_or_null(p, "status") == "present";
  });
  if (row == participants.end()) return std::nullopt;
  const Json& id = member_or_null(*row, "id");
  const Json& version = member_or_null(*row, "version");
  if (!id.is_string() || !version.is_string()) return std::nullopt;
  const auto uuid = base::Uuid::parse(id.get_ref<const std::string&>());
  const auto number = control::scene_replica::read_revision(version.get_ref<const std::string&>());
  if (!uuid || !number) return std::nullopt;
  return model::pdf_view::LeaseIdentity{*uuid, packet.connection_id, *number, packet.lease_term};
}

}  // namespace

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
    if (message->sender == channel->local_vendor_user_id) continue;
    const auto packet = LiveViewPacket::decode(message->payload);
    if (!packet) continue;
    const auto sender = sender_of(document, message->sender, *packet);
    if (!sender) continue;
    cx.update(live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
      (void)s.accept_live_reading(*packet, *sender, scope, scx);
    });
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
