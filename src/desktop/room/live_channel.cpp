/*
 * Decides whether a live stream can run now and, if so, hands out what is needed to use it. The
 * checks go from the call and the room's state, through the media plan in the document, to the
 * transport itself, and the first that fails yields no channel. Nothing is kept between calls, so
 * each answer reflects the state passed in.
 */
#include "desktop/room/live_channel.hpp"

#include "core/control/scene_replica/replica.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"

namespace room {

namespace {

using base::json::Json;

using base::json::member_or_null;

// The type is tested first because reading another type as a string would throw. A missing member
// therefore matches nothing, not even an empty text.
bool text_equals(const Json& value, std::string_view expected) {
  return value.is_string() && value.get_ref<const std::string&>() == expected;
}

}  // namespace

std::optional<LiveChannel> live_channel_for(const control::room::RoomState& state,
                                            const call_session::MediaSession& media,
                                            std::string_view call_id,
                                            std::shared_ptr<realtime::EventTransport> transport,
                                            realtime::MessageKind stream) {
  if (!media.call || !media.call->backend || !state.joined || state.left) return std::nullopt;
  if (!transport) transport = media.call->transport;
  if (!transport) return std::nullopt;
  if (state.is_ended()) return std::nullopt;
  if (!media.call_id || *media.call_id != call_id) return std::nullopt;
  const Json& plan = member_or_null(state.document_value(), "mediaPlan");
  // The running call must be in the very room the plan names. After the plan moves to another
  // provider or room, there is no channel until the call has followed.
  if (!text_equals(member_or_null(plan, "provider"), media.call->provider) ||
      !text_equals(member_or_null(plan, "providerRoomId"), media.room))
    return std::nullopt;
  const Json& session_id = member_or_null(state.session(), "id");
  const Json& epoch = member_or_null(plan, "mediaEpoch");
  if (!session_id.is_string() || !epoch.is_string()) return std::nullopt;
  const auto session = base::Uuid::parse(session_id.get_ref<const std::string&>());
  const auto media_epoch =
      control::scene_replica::read_revision(epoch.get_ref<const std::string&>());
  if (!session || !media_epoch) return std::nullopt;
  if (transport->state() != realtime::TransportState::Connected) return std::nullopt;
  if (!transport->limits(stream, false)) return std::nullopt;
  // Must be read before the return: the braces are evaluated left to right, so `transport` is
  // already moved from by the time the last member is set.
  const bool room_messages = uses_room_messages(*transport);
  return LiveChannel{media.user_id, std::move(transport), {*session, *media_epoch}, room_messages};
}

std::optional<std::uint64_t> own_live_version(const Json& participant) {
  const Json& version = member_or_null(participant, "version");
  if (!version.is_string()) return std::nullopt;
  return control::scene_replica::read_revision(version.get_ref<const std::string&>());
}

bool uses_room_messages(realtime::EventTransport& transport) {
  if (dynamic_cast<transport::trtc::TrtcTransport*>(&transport)) return true;
  // Every mode but RelayOnly counts as room messages. The mode is asked on each call, so the
  // answer can differ between pumps.
  if (auto* dual = dynamic_cast<transport::dual::DualTransport*>(&transport))
    return dual->mode() != transport::dual::PathMode::RelayOnly;
  return false;
}

}  // namespace room
