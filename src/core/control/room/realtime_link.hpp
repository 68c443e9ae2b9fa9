#pragma once
// What a joined room needs of the session's realtime client, so that the room builds on the
// service client without building on the realtime layer: the realtime layer supplies the opener.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/control/room/room_state.hpp"

namespace control::room {

using base::json::Json;

// The part of the realtime client that works outside the room lock: submissions that wait for
// the service's receipt and reads of the shared document. Shared by every handle of a room.
class RealtimeHandle {
 public:
  virtual ~RealtimeHandle() = default;
  // The receipt's reply (null when none), or "同步队列繁忙", the refusal's text ("操作被拒绝"
  // when it has none), or "操作尚未确认，请核对同步状态" after 60 seconds without an answer.
  virtual std::expected<Json, std::string> submit(std::string_view path, Json body) = 0;
  // A JSON copy of a resource of the shared document ("scene", "ink/{id}", "materials/{id}").
  virtual std::expected<Json, std::string> read_resource(std::string_view path) = 0;
};

// The event transport the room view pumps; the realtime layer's transports derive from it.
class Transport {
 public:
  virtual ~Transport() = default;
};

// One session's realtime client, owned by the room under its lock.
class RealtimeLink {
 public:
  virtual ~RealtimeLink() = default;
  // A copy of the shared state taken under the client's state lock; an error text when that
  // lock is broken.
  virtual std::expected<RoomState, std::string> state() const = 0;
  virtual std::shared_ptr<RealtimeHandle> handle() const = 0;
  // Queues "control/{name}" without waiting; "同步队列繁忙" when the queue is full or closed.
  virtual std::expected<void, std::string> send_command(std::string_view name, Json body) = 0;
  // Keeps a checked viewport for the next send, replacing one not yet sent.
  virtual void viewport(const Viewport& viewport) = 0;
  // Moves queued transport input and at most one queued output message.
  virtual void pump(Transport* transport) = 0;
  // Stops the client; later calls do nothing.
  virtual void close() = 0;
};

// Builds the session's realtime client from the join answer and the checkpoint (null when the
// service has none); the device id is the join's, which the client joins with again when the
// service closes its connection.
using RealtimeOpener = std::function<std::expected<std::unique_ptr<RealtimeLink>, std::string>(
    const ControlClient& control, const std::string& tenant, const std::string& session_path,
    const Json& join_answer, const Json& checkpoint, const std::string& device_id)>;

// POST "{session_path}/realtime/join" with {"deviceId", "takeOver"}: the signed join answer, or
// the request's error text.
std::expected<Json, std::string> realtime_join(const ControlClient& control,
                                               std::string_view session_path,
                                               std::string_view device_id, bool take_over);

}  // namespace control::room
