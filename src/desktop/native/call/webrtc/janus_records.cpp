#include "desktop/native/call/webrtc/janus_records.hpp"

namespace native::call::webrtc {
namespace {

namespace wire = model::wire;

// An id or mid as text, whether the server writes it as a string or as a number.
struct IdText {
  static void read(wire::Reader& r, std::string& out) {
    if (r.peek() == '"') {
      out.assign(r.read_string());
      return;
    }
    out = std::to_string(wire::read_unsigned(r, UINT64_MAX, "a feed id"));
  }
};

}  // namespace

const wire::Schema& PublisherStream::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&PublisherStream::type>("type"),
      wire::defaulted<&PublisherStream::mid, IdText>("mid"),
      wire::defaulted<&PublisherStream::disabled>("disabled"),
  };
  static constexpr wire::Schema schema{"struct PublisherStream", fields, nullptr, true};
  return schema;
}

const wire::Schema& RoomPublisher::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::required<&RoomPublisher::id, IdText>("id"),
      wire::defaulted<&RoomPublisher::display>("display"),
      wire::defaulted<&RoomPublisher::streams>("streams"),
  };
  static constexpr wire::Schema schema{"struct RoomPublisher", fields, nullptr, true};
  return schema;
}

const wire::Schema& RoomEvent::schema() {
  static constexpr wire::FieldDesc fields[] = {
      wire::defaulted<&RoomEvent::videoroom>("videoroom"),
      wire::defaulted<&RoomEvent::id, IdText>("id"),
      wire::defaulted<&RoomEvent::private_id>("private_id"),
      wire::defaulted<&RoomEvent::publishers>("publishers"),
      wire::optional<&RoomEvent::joining>("joining"),
      wire::defaulted<&RoomEvent::unpublished, IdText>("unpublished"),
      wire::defaulted<&RoomEvent::leaving, IdText>("leaving"),
      wire::optional<&RoomEvent::error_code>("error_code"),
  };
  static constexpr wire::Schema schema{"struct RoomEvent", fields, nullptr, true};
  return schema;
}

RoomEvent room_event(const base::json::Json& message) {
  const auto plugin = message.find("plugindata");
  if (plugin == message.end() || !plugin->is_object()) return {};
  const auto data = plugin->find("data");
  if (data == plugin->end() || !data->is_object()) return {};
  auto event = RoomEvent::from_value(*data);
  return event ? std::move(*event) : RoomEvent{};
}

}  // namespace native::call::webrtc
