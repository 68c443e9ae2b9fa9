/*
 * Maps the server's JSON onto record structs through one static field table per type, each tying a
 * JSON key to a member. Small codecs handle the places where the JSON and the member differ: ids
 * written as text or number, a nested id lifted into the envelope, and plugin data that may not
 * fit. `JanusMessage` is the outermost record and pulls in the others through its members.
 * `room_event` reaches the same room record from JSON that is already parsed.
 */
#include "desktop/native/call/webrtc/janus_records.hpp"

namespace native::call::webrtc {
namespace {

namespace wire = model::wire;

// An id or mid as text, whether the server writes it as a string or as a number.
struct IdText {
  // Both spellings end as the same text: 17 and "17" each give "17", so ids can be compared as
  // strings. The full unsigned 64-bit range is allowed, since a numeric id may not fit a smaller
  // type.
  static void read(wire::Reader& r, std::string& out) {
    if (r.peek() == '"') {
      out.assign(r.read_string());
      return;
    }
    out = std::to_string(wire::read_unsigned(r, UINT64_MAX, "a feed id"));
  }
};

// A room event, or an empty one when the plugin's data does not read as one.
struct LenientRoomEvent {
  // The value is first captured whole as text and parsed on its own. A failure there stays inside
  // this function, while the outer reader has already moved past the value and goes on with the
  // remaining keys.
  static void read(wire::Reader& r, RoomEvent& out) {
    std::string text;
    r.capture_value(text);
    auto event = wire::from_slice<RoomEvent>(text);
    out = event ? std::move(*event) : RoomEvent{};
  }
};

// "data" → "id": the one member of "data" that is read.
struct DataId : wire::Readable<DataId> {
  std::uint64_t id = 0;
  static const wire::Schema& schema() {
    static constexpr wire::FieldDesc fields[] = {wire::defaulted<&DataId::id>("id")};
    static constexpr wire::Schema schema{"struct DataId", fields, nullptr, true};
    return schema;
  }
};
struct IdOfData {
  // Flattens the nesting: {"data": {"id": 42}} puts 42 straight into `JanusMessage::id`. With no
  // "id" inside, the result stays 0.
  static void read(wire::Reader& r, std::uint64_t& out) {
    DataId data;
    wire::Codec<DataId>::read(r, data);
    out = data.id;
  }
};

}  // namespace

// The table and the schema are static because the caller receives a reference that must outlive
// the call; the other `schema` functions rely on the same.
const wire::Schema& PublisherStream::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&PublisherStream::type>("type"),
      wire::defaulted<&PublisherStream::mid, IdText>("mid"),
      wire::defaulted<&PublisherStream::disabled>("disabled"),
      wire::defaulted<&PublisherStream::description>("description"),
  };
  static constexpr wire::Schema schema{"struct PublisherStream", fields, nullptr, true};
  return schema;
}

// Only the id is required, as a feed without one cannot be named in a later request. One publisher
// lacking it makes the whole room event unreadable, which `LenientRoomEvent` turns into an empty
// one.
const wire::Schema& RoomPublisher::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::required<&RoomPublisher::id, IdText>("id"),
      wire::defaulted<&RoomPublisher::display>("display"),
      wire::defaulted<&RoomPublisher::streams>("streams"),
  };
  static constexpr wire::Schema schema{"struct RoomPublisher", fields, nullptr, true};
  return schema;
}

// Feed ids here all pass through `IdText`, so "leaving" or "kicked" compares directly with
// `RoomPublisher::id`, however the server wrote it. `joining` and `error_code` are optional so
// that absence differs from a present value, such as an error code of 0.
const wire::Schema& RoomEvent::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&RoomEvent::videoroom>("videoroom"),
      wire::defaulted<&RoomEvent::id, IdText>("id"),
      wire::defaulted<&RoomEvent::private_id>("private_id"),
      wire::defaulted<&RoomEvent::publishers>("publishers"),
      wire::optional<&RoomEvent::joining>("joining"),
      wire::defaulted<&RoomEvent::unpublished, IdText>("unpublished"),
      wire::defaulted<&RoomEvent::leaving, IdText>("leaving"),
      wire::defaulted<&RoomEvent::kicked, IdText>("kicked"),
      wire::optional<&RoomEvent::error_code>("error_code"),
  };
  static constexpr wire::Schema schema{"struct RoomEvent", fields, nullptr, true};
  return schema;
}

const wire::Schema& JanusError::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::optional<&JanusError::code>("code"),
      wire::defaulted<&JanusError::reason>("reason"),
  };
  static constexpr wire::Schema schema{"struct JanusError", fields, nullptr, true};
  return schema;
}

const wire::Schema& JanusJsep::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&JanusJsep::type>("type"),
      wire::defaulted<&JanusJsep::sdp>("sdp"),
  };
  static constexpr wire::Schema schema{"struct JanusJsep", fields, nullptr, true};
  return schema;
}

// The JSON key "sdpMLineIndex" is stored as `mline`; the names differ, so keep the key as the
// server spells it.
const wire::Schema& JanusCandidate::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&JanusCandidate::candidate>("candidate"),
      wire::defaulted<&JanusCandidate::mline>("sdpMLineIndex"),
      wire::defaulted<&JanusCandidate::completed>("completed"),
  };
  static constexpr wire::Schema schema{"struct JanusCandidate", fields, nullptr, true};
  return schema;
}

const wire::Schema& JanusPluginData::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&JanusPluginData::data, LenientRoomEvent>("data"),
  };
  static constexpr wire::Schema schema{"struct JanusPluginData", fields, nullptr, true};
  return schema;
}

// Only "janus" is required: a message without it fails to parse, and `JanusLink::on_message` drops
// it. An absent "transaction" stays empty, which `JanusLink::dispatch` takes as an unsolicited
// event. `plugindata` is not optional, so `room()` can be called on any message and at worst gives
// an empty event.
const wire::Schema& JanusMessage::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::required<&JanusMessage::janus>("janus"),
      wire::defaulted<&JanusMessage::transaction>("transaction"),
      wire::defaulted<&JanusMessage::sender>("sender"),
      wire::defaulted<&JanusMessage::id, IdOfData>("data"),
      wire::optional<&JanusMessage::error>("error"),
      wire::optional<&JanusMessage::jsep>("jsep"),
      wire::optional<&JanusMessage::candidate>("candidate"),
      wire::defaulted<&JanusMessage::plugindata>("plugindata"),
  };
  static constexpr wire::Schema schema{"struct JanusMessage", fields, nullptr, true};
  return schema;
}

// Each step that fails, be it a missing key, a value that is not an object or a record that does
// not read, ends in the same empty event, so callers test its fields rather than an error.
RoomEvent room_event(const base::json::Json& message) {
  const auto plugin = message.find("plugindata");
  if (plugin == message.end() || !plugin->is_object()) return {};
  const auto data = plugin->find("data");
  if (data == plugin->end() || !data->is_object()) return {};
  auto event = RoomEvent::from_value(*data);
  return event ? std::move(*event) : RoomEvent{};
}

}  // namespace native::call::webrtc
