#pragma once
// Janus's replies and events as records, read by the strict record reader: the envelope (kind,
// transaction, sender, the new session's or handle's id, an error, an SDP, a trickled candidate)
// and the VideoRoom's data: a "joined" answer, an event's publisher list and the joining,
// leaving and unpublished notices. Keys the engine does not read are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/wire/front_end.hpp"

namespace native::call::webrtc {

// The description a publisher gives its picture while its camera is off: the server keeps the
// stream and tells the room, where a stream it stops relaying would just freeze.
inline constexpr std::string_view kPictureOff = "camera-off";
inline constexpr std::string_view kPictureOn = "camera";

// One stream of a publisher: "audio", "video" or "data", its mid, its publisher's description.
struct PublisherStream : model::wire::Readable<PublisherStream> {
  std::string type;
  std::string mid;
  bool disabled = false;
  std::string description;
  static const model::wire::Schema& schema();
};

struct RoomPublisher : model::wire::Readable<RoomPublisher> {
  std::string id;  // text: the rooms use text ids, older servers numbers
  std::string display;
  std::vector<PublisherStream> streams;
  static const model::wire::Schema& schema();
};

// The plugin's data of an answer or event ("plugindata" → "data").
struct RoomEvent : model::wire::Readable<RoomEvent> {
  std::string videoroom;  // "joined", "event", …
  std::string id;         // the own feed, in "joined"
  std::uint64_t private_id = 0;
  std::vector<RoomPublisher> publishers;
  std::optional<RoomPublisher> joining;
  std::string unpublished;  // a feed id, or "ok" for the own publication
  std::string leaving;
  std::string kicked;  // a feed the room's owner removed: it is gone, no "leaving" follows
  std::optional<std::int64_t> error_code;
  static const model::wire::Schema& schema();
};

// The plugin's data of a message, or an empty event when it has none or it does not read.
RoomEvent room_event(const base::json::Json& message);

struct JanusError : model::wire::Readable<JanusError> {
  std::optional<std::int64_t> code;
  std::string reason;
  static const model::wire::Schema& schema();
};

struct JanusJsep : model::wire::Readable<JanusJsep> {
  std::string type;  // "offer" or "answer"
  std::string sdp;
  static const model::wire::Schema& schema();
};

struct JanusCandidate : model::wire::Readable<JanusCandidate> {
  std::string candidate;
  std::int32_t mline = 0;
  bool completed = false;
  static const model::wire::Schema& schema();
};

// The plugin's part; its data reads as a room event, or as an empty one when it does not read,
// so that the envelope (an SDP beside it) still counts.
struct JanusPluginData : model::wire::Readable<JanusPluginData> {
  RoomEvent data;
  static const model::wire::Schema& schema();
};

// One message from the server.
struct JanusMessage : model::wire::Readable<JanusMessage> {
  std::string janus;  // "success", "error", "ack", "event", "trickle", "hangup", …
  std::string transaction;
  std::uint64_t sender = 0;
  std::uint64_t id = 0;  // "data" → "id" of a "success": the new session or handle
  std::optional<JanusError> error;
  std::optional<JanusJsep> jsep;
  std::optional<JanusCandidate> candidate;
  JanusPluginData plugindata;
  bool success() const { return janus == "success"; }
  const RoomEvent& room() const { return plugindata.data; }
  static const model::wire::Schema& schema();
};

}  // namespace native::call::webrtc
