// The two-process media check's control of the class's media room: the launcher dismisses the
// room (everyone in the call is told it is gone), replaces it with a new one, and asks whether a
// room is still there.
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "crypto/crypto.hpp"
#include "janus/janus_child.hpp"
#include "routes.hpp"

namespace local_service {
namespace {

using namespace std::chrono_literals;

// Three access probe intervals of the realtime client, for every client to join again; as long
// for the old room to empty once they have.
constexpr std::chrono::seconds kRotationWait{15};

struct LiveConnection {
  std::string session;
  std::string device;
  std::string connection;
};

// The class's media room replaced: the plans of the classes with live connections name the new
// room under a new epoch (the old one with `keep_epoch`), and every live connection is closed, so
// that each client's next access probe joins again and learns the plan. True when every client
// joined again within the wait.
bool move_live_classes(State& state, bool keep_epoch) {
  std::unique_lock lock(state.mutex);
  std::vector<LiveConnection> closed;
  for (auto& [session, room] : state.realtime) {
    if (room.live_connection_of_device.empty()) continue;
    if (!keep_epoch) room.epoch = new_media_epoch();
    for (const auto& [device, connection] : room.live_connection_of_device) {
      room.closed_connections.insert(connection);
      closed.push_back({session, device, connection});
    }
  }
  return state.realtime_changed.wait_for(lock, kRotationWait, [&] {
    for (const LiveConnection& one : closed) {
      const auto room = state.realtime.find(one.session);
      if (room == state.realtime.end()) continue;
      const auto live = room->second.live_connection_of_device.find(one.device);
      if (live != room->second.live_connection_of_device.end() && live->second == one.connection)
        return false;
    }
    return true;
  });
}

}  // namespace

void add_media_control_routes(Routes& routes, State& state) {
  // {"room": id} or {} for the class's current room: destroys it on the media server.
  routes.control("POST", "/_control/media/dismiss",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (state.janus == nullptr)
                     return send_message(res, 409, "no media server runs beside this service");
                   const std::string room = spec->is_object() && (*spec)["room"].is_string()
                                                ? (*spec)["room"].get<std::string>()
                                                : classroom_provider_room();
                   std::string error;
                   if (!state.janus->destroy_room(room, &error))
                     return send_message(res, 502, error);
                   send_json(res, 200, Json{{"room", room}, {"dismissed", true}});
                 });
  // {"keepEpoch": bool}: moves the class to a new VideoRoom (its map key made with its first
  // grant) and destroys the old one once its participants have left it or the wait is over:
  // {"old": id, "room": id, "rejoined": every client joined again}. "keepEpoch" keeps the media
  // epoch, which no client takes for a new room.
  routes.control(
      "POST", "/_control/media/rotate",
      [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (state.janus == nullptr)
          return send_message(res, 409, "no media server runs beside this service");
        const bool keep_epoch = spec->is_object() && spec->value("keepEpoch", false);
        const std::string old_room = classroom_provider_room();
        const std::string new_room = "room_" + crypto::random_hex(4);
        set_classroom_provider_room(new_room);
        const bool rejoined = move_live_classes(state, keep_epoch);
        const auto until = std::chrono::steady_clock::now() + kRotationWait;
        while (std::chrono::steady_clock::now() < until && state.janus->participants(old_room) > 0)
          std::this_thread::sleep_for(100ms);
        std::string error;
        if (!state.janus->destroy_room(old_room, &error)) return send_message(res, 502, error);
        send_json(res, 200, Json{{"old", old_room}, {"room", new_room}, {"rejoined", rejoined}});
      });
  // {"room": id}: {"exists": bool, "participants": how many are in it} as the media server
  // answers.
  routes.control(
      "POST", "/_control/media/room",
      [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (state.janus == nullptr)
          return send_message(res, 409, "no media server runs beside this service");
        const std::string room = spec->is_object() && (*spec)["room"].is_string()
                                     ? (*spec)["room"].get<std::string>()
                                     : classroom_provider_room();
        const auto exists = state.janus->room_exists(room);
        if (!exists) return send_message(res, 502, "the media server did not answer");
        const auto in_room = *exists ? state.janus->participants(room) : std::nullopt;
        send_json(res, 200,
                  Json{{"room", room}, {"exists", *exists}, {"participants", in_room.value_or(0)}});
      });
}

}  // namespace local_service
