// The self-checks' forced network cut. The service holds no socket of a class's event stream
// (the clients' event transport runs beside it), so a cut closes what the service itself keeps
// of a connection: every device of the caller's classes counts as cut, its next realtime join
// is a rejoin that keeps the device's lease term, and the access probe of a closed connection
// tells its client so. The answer waits until every connection that was live has joined again
// (or left), as a closed socket is seen by its client before anything else goes on; a client
// that never comes back fails the request.
#include <chrono>

#include "routes_classes.hpp"

namespace local_service {
namespace {

// Two access probe intervals of the realtime client.
constexpr std::chrono::seconds kRejoinWait{10};

struct Closed {
  std::string session;
  std::string device;
  std::string connection;
};

bool back_or_gone(State& state, const Closed& closed) {
  const auto room = state.realtime.find(closed.session);
  if (room == state.realtime.end()) return true;
  const auto live = room->second.live_connection_of_device.find(closed.device);
  return live == room->second.live_connection_of_device.end() || live->second != closed.connection;
}

}  // namespace

void add_disconnect_routes(Routes& routes, State& state) {
  // {} as a teacher, or {"sessionId": id} for that one class only, with "deviceId" for that one
  // client of it only: {"sessions": the classes cut,
  // "devices": how many devices, "closed": how many live connections were closed}. A self-check
  // names its own class, so that no other class of the teacher's (nor one whose clients ended
  // without leaving) is cut or waited for.
  routes.post("/v1/_test/disconnect", [&state](const httplib::Request& req,
                                               httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object()) return send_message(res, 422, "断网请求无效");
    const Json only = body->value("sessionId", Json());
    if (!only.is_null() && !only.is_string()) return send_message(res, 422, "断网请求无效");
    const Json device_only = body->value("deviceId", Json());
    if (!device_only.is_null() && !device_only.is_string())
      return send_message(res, 422, "断网请求无效");
    auto cut = [&](const std::string& device) {
      return !device_only.is_string() || device == device_only.get<std::string>();
    };
    if (who->role != "teacher") return send_message(res, 403, "没有此操作权限");
    std::unique_lock lock(state.mutex);
    Json sessions = Json::array();
    std::size_t devices = 0;
    std::vector<Closed> closed;
    for (auto& [session, room] : state.realtime) {
      if (only.is_string() && session != only.get<std::string>()) continue;
      bool joined = false;
      for (const Json& record : room.participants)
        joined |= record.value("id", std::string()) == who->user_id;
      if (!joined) continue;
      for (const auto& [device, term] : room.lease_of_device) {
        if (!cut(device)) continue;
        room.cut_devices.insert(device);
        ++devices;
      }
      for (const auto& [device, connection] : room.live_connection_of_device) {
        if (!cut(device)) continue;
        room.closed_connections.insert(connection);
        closed.push_back({session, device, connection});
      }
      room.cuts += 1;
      sessions.push_back(session);
    }
    const bool back = state.realtime_changed.wait_for(lock, kRejoinWait, [&] {
      for (const Closed& one : closed)
        if (!back_or_gone(state, one)) return false;
      return true;
    });
    if (!back) return send_message(res, 504, "断网后课堂连接未恢复");
    send_json(
        res, 200,
        Json{{"sessions", std::move(sessions)}, {"devices", devices}, {"closed", closed.size()}});
  });
}

}  // namespace local_service
