// The self-checks' forced network cut. The service holds no socket of a class's event stream
// (the clients' event transport runs beside it), so a cut is what the service itself keeps of
// a connection: every device of the caller's classes counts as cut, and its next realtime join
// is a rejoin that keeps the device's lease term.
#include "routes_classes.hpp"

namespace local_service {

void add_disconnect_routes(Routes& routes, State& state) {
  // {} as a teacher: {"sessions": the classes cut, "devices": how many devices}.
  routes.post("/v1/_test/disconnect",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto who = require_login(state, req, res);
                if (!who) return;
                auto body = json_body(req, res);
                if (!body) return;
                if (!body->is_object()) return send_message(res, 422, "断网请求无效");
                if (who->role != "teacher") return send_message(res, 403, "没有此操作权限");
                std::lock_guard lock(state.mutex);
                Json sessions = Json::array();
                std::size_t devices = 0;
                for (auto& [session, room] : state.realtime) {
                  bool joined = false;
                  for (const Json& record : room.participants)
                    joined |= record.value("id", std::string()) == who->user_id;
                  if (!joined) continue;
                  for (const auto& [device, term] : room.lease_of_device)
                    room.cut_devices.insert(device);
                  devices += room.lease_of_device.size();
                  room.cuts += 1;
                  sessions.push_back(session);
                }
                send_json(res, 200, Json{{"sessions", std::move(sessions)}, {"devices", devices}});
              });
}

}  // namespace local_service
