#pragma once
// The VideoRoom's replies and events as records, read by the strict record reader: what the
// engine reads of a "joined" answer, of an event's publisher list and of the joining, leaving
// and unpublished notices. Keys the engine does not read are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/wire/front_end.hpp"

namespace native::call::webrtc {

// One stream of a publisher: "audio", "video" or "data", its mid.
struct PublisherStream : model::wire::Readable<PublisherStream> {
  std::string type;
  std::string mid;
  bool disabled = false;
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
  std::string id;  // the own feed, in "joined"
  std::uint64_t private_id = 0;
  std::vector<RoomPublisher> publishers;
  std::optional<RoomPublisher> joining;
  std::string unpublished;  // a feed id, or "ok" for the own publication
  std::string leaving;
  std::optional<std::int64_t> error_code;
  static const model::wire::Schema& schema();
};

// The plugin's data of a message, or an empty event when it has none or it does not read.
RoomEvent room_event(const base::json::Json& message);

}  // namespace native::call::webrtc
