// Sign-in: the configuration of a development service and the local test identities.
#include "routes.hpp"

namespace local_service {

void add_auth_routes(Routes& routes, State& state) {
  routes.get("/v1/auth/config", [](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = "http://" + req.get_header_value("Host");
    send_json(res, 200,
              Json{{"developmentOnly", true},
                   {"issuer", origin + "/oidc"},
                   {"clientId", "peluclass-desktop"},
                   {"audience", "peluclass-classroom"}});
  });
  routes.post("/dev/login", [&state](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req, res);
    if (!body) return;
    const auto role = body->is_object() ? body->value("role", Json{}) : Json{};
    std::lock_guard lock(state.mutex);
    if (!role.is_string() || !state.identities.contains(role.get<std::string>()))
      return send_message(res, 400, "未知的测试身份");
    const Identity& who = state.identities[role.get<std::string>()];
    send_json(res, 200,
              Json{{"accessToken", state.issue_token(who)},
                   {"userId", who.user_id},
                   {"expiresIn", 25200}});
  });
}

}  // namespace local_service
