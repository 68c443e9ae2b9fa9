/*
 * Adapts the realtime client to the interfaces the joined room works with. The opener creates a
 * client for each join and wraps it in a link; the link forwards commands, viewport and transport
 * pumping, and translates the client's state into the room's form. That translation reuses the
 * JSON for messages and scene while they are unchanged, through a cache the link guards with a
 * mutex.
 */
#include "core/realtime/room_link/room_link.hpp"

#include <memory>
#include <mutex>

namespace realtime::room_link {
namespace {

using base::json::Json;

// Shares ownership of the client, so a handle the room still holds after the link is gone refers
// to a live object, though one already closed.
class ClientHandle final : public control::room::RealtimeHandle {
 public:
  explicit ClientHandle(std::shared_ptr<client::RealtimeClient> client)
      : client_(std::move(client)) {}
  std::expected<Json, std::string> submit(std::string_view path, Json body) override {
    return client_->submit(path, std::move(body));
  }
  std::expected<Json, std::string> read_resource(std::string_view path) override {
    return client_->read_resource(path);
  }

 private:
  std::shared_ptr<client::RealtimeClient> client_;
};

class ClientLink final : public control::room::RealtimeLink {
 public:
  explicit ClientLink(client::RealtimeClient client)
      : client_(std::make_shared<client::RealtimeClient>(std::move(client))),
        handle_(std::make_shared<ClientHandle>(client_)) {}
  // Closing is explicit because outstanding handles can keep the client alive beyond the link.
  ~ClientLink() override { client_->close(); }

  std::expected<control::room::RoomState, std::string> state() const override {
    const client::RealtimeState state = client_->state();
    // Taken after the client's state has been copied out, so the lock covers only the cache and
    // the conversion. The cache is mutable because state() is const.
    std::lock_guard lock(cache_mutex_);
    return room_state(state, &cache_);
  }
  std::shared_ptr<control::room::RealtimeHandle> handle() const override { return handle_; }
  std::expected<void, std::string> send_command(std::string_view name, Json body) override {
    return client_->send_command(name, std::move(body));
  }
  void viewport(const control::room::Viewport& viewport) override {
    model::pdf_view::Viewport kept;
    kept.x = viewport.x;
    kept.y = viewport.y;
    kept.width = viewport.width;
    kept.height = viewport.height;
    client_->viewport(kept);
  }
  void pump(control::room::Transport* transport) override {
    // A null transport, or one of another type, makes the cast null and the pump is skipped.
    if (auto* events = dynamic_cast<EventTransport*>(transport))
      client_->forward_transport_input(events);
  }
  void close() override { client_->close(); }

 private:
  // Must stay declared before handle_, whose initialiser uses it.
  std::shared_ptr<client::RealtimeClient> client_;
  std::shared_ptr<ClientHandle> handle_;
  mutable std::mutex cache_mutex_;
  mutable RoomStateCache cache_;
};

}  // namespace

control::room::RoomState room_state(const client::RealtimeState& state, RoomStateCache* cache) {
  control::room::RoomState room;
  room.connectionId = state.connection_id;
  // Both tests are needed: an empty cache could equal an empty message list while having no JSON
  // to share.
  if (cache != nullptr && cache->messages_json && cache->messages == state.messages) {
    room.messages = cache->messages_json;
  } else {
    room.messages = std::make_shared<const Json>(state.messages.to_json());
  }
  if (cache != nullptr && cache->scene_json && cache->scene.same_as(state.scene)) {
    room.scene = cache->scene_json;
  } else {
    room.scene = std::make_shared<const Json>(state.scene.to_json());
  }
  // Source and JSON are stored together, so the next call compares against exactly what the JSON
  // was made from. Without a cache both parts are built afresh on every call.
  if (cache != nullptr) {
    cache->messages = state.messages;
    cache->messages_json = room.messages;
    cache->scene = state.scene;
    cache->scene_json = room.scene;
  }
  room.sync_notice = state.notice;
  room.last_error = state.operation_error;
  room.leaseTerm = state.lease_term;
  room.document = state.snapshot;
  room.participant = state.participant;
  room.revision = state.revision;
  // An open session counts as joined only while connected, so a dropped connection clears joined
  // without setting left.
  room.joined = state.is_open && !state.is_closed && state.connected;
  room.left = state.is_closed;
  room.end_unconfirmed = state.ending;
  room.pending = state.pending;
  room.proposals_resent = state.proposals_resent;
  room.live_path = state.live_path;
  room.in_step = state.in_step;
  room.service_away = state.service_away;
  room.cloud_unsaved = state.cloud_unsaved;
  return room;
}

control::room::RealtimeOpener opener(client::OpenOptions options) {
  return [options](const control::ControlClient& control, const std::string& tenant,
                   const std::string& session_path, const Json& join_answer, const Json& checkpoint,
                   const std::string& device_id)
             -> std::expected<std::unique_ptr<control::room::RealtimeLink>, std::string> {
    // The captured options are const inside the lambda and serve every join, so the device id goes
    // into a copy.
    client::OpenOptions own = options;
    own.device_id = device_id;
    auto opened =
        client::RealtimeClient::open(control, tenant, session_path, join_answer, checkpoint, own);
    if (!opened) return std::unexpected(opened.error());
    return std::make_unique<ClientLink>(std::move(*opened));
  };
}

}  // namespace realtime::room_link
