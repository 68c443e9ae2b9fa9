// Joining a class session: one participant and connection per join; a repeat of the same
// Idempotency-Key gets the answer of the first.
#include "routes.hpp"

namespace local_service {

void add_session_routes(Routes& routes, State& state) {
  routes.post(R"(/v1/tenants/([^/]+)/sessions/([^/]+)/join)", [&state](const httplib::Request& req,
                                                                       httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    const std::string key = req.get_header_value("Idempotency-Key");
    if (key.empty()) return send_message(res, 400, "缺少 Idempotency-Key");
    if (!body->is_object() || !(*body)["deviceId"].is_string() ||
        !(*body)["capabilities"].is_array())
      return send_message(res, 422, "加入请求无效");
    std::lock_guard lock(state.mutex);
    if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    const Json& answer = state.join_answer(key, [&] {
      return Json{{"participant", {{"id", who->user_id}, {"version", "1"}, {"role", who->role}}},
                  {"connection", {{"id", new_uuid()}, {"leaseTerm", "1"}}},
                  {"session", {{"id", req.matches[2]}}}};
    });
    // The connection may act on the class's shared views, as one from the realtime join may.
    RealtimeClass& room = class_of(state, req.matches[2]);
    bool listed = false;
    for (const Json& record : room.participants)
      listed |= record.value("id", std::string()) == who->user_id;
    if (!listed) room.participants.push_back(participant_record(*who));
    const std::string connection = answer["connection"]["id"];
    if (room.connection_owner.size() >= 10'000) room.connection_owner.clear();
    room.connection_owner[connection] = who->user_id;
    room.connection_of[who->user_id] = connection;
    send_json(res, 200, answer);
  });
}

}  // namespace local_service
