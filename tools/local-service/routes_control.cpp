// Test control: fault switches, the request log, connection counts, studio seeding, uploads,
// and an echo endpoint under the service's own paths.
#include "routes.hpp"

#include "server.hpp"

namespace local_service {

void add_control_routes(httplib::Server& http, State& state) {
  http.Post("/_control/faults", [&state](const httplib::Request& req, httplib::Response& res) {
    auto spec = json_body(req, res);
    if (!spec) return;
    std::lock_guard lock(state.mutex);
    if (auto error = state.faults.set(*spec)) return send_message(res, 400, *error);
    res.status = 204;
  });
  http.Delete("/_control/faults", [&state](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    state.faults.clear();
    res.status = 204;
  });
  http.Get("/_control/requests", [&state](const httplib::Request&, httplib::Response& res) {
    Json list = Json::array();
    std::lock_guard lock(state.mutex);
    for (const auto& r : state.requests) {
      list.push_back(Json{{"sequence", r.sequence},
                          {"connection", r.connection},
                          {"method", r.method},
                          {"path", r.path},
                          {"target", r.target},
                          {"idempotencyKey", r.idempotency_key},
                          {"authorization", r.authorization},
                          {"contentType", r.content_type},
                          {"body", r.body}});
    }
    send_json(res, 200, list);
  });
  http.Get("/_control/stats", [&state](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    send_json(res, 200,
              Json{{"connections", state.connections}, {"requests", state.requests.size()}});
  });
  // Forgets requests, faults and uploads, restores the sign-in settings, and restarts the
  // connection count at this one.
  http.Post("/_control/reset", [&state](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    state.requests.clear();
    state.faults.clear();
    state.uploads.clear();
    state.sign_in = SignInSettings{};
    state.identity_switches = IdentitySwitches{};
    state.connections = 0;
    res.status = 204;
  });
  // {"mode", "clientId", "audience", "oidcPassword", "oidcExpiresIn" (null: left out),
  // "oidcRefresh", "oidcRotate", "emailExpiresIn"}: members not given keep their value.
  http.Post("/_control/sign-in", [&state](const httplib::Request& req, httplib::Response& res) {
    auto spec = json_body(req, res);
    if (!spec) return;
    if (!spec->is_object()) return send_message(res, 400, "sign-in settings must be an object");
    std::lock_guard lock(state.mutex);
    SignInSettings& s = state.sign_in;
    try {
      s.mode = spec->value("mode", s.mode);
      s.client_id = spec->value("clientId", s.client_id);
      s.audience = spec->value("audience", s.audience);
      s.oidc_password = spec->value("oidcPassword", s.oidc_password);
      if (spec->contains("oidcExpiresIn")) {
        const Json& value = (*spec)["oidcExpiresIn"];
        s.oidc_expires_in =
            value.is_null() ? std::nullopt : std::optional<std::int64_t>(value.get<std::int64_t>());
      }
      s.oidc_refresh = spec->value("oidcRefresh", s.oidc_refresh);
      s.oidc_rotate = spec->value("oidcRotate", s.oidc_rotate);
      s.email_expires_in = spec->value("emailExpiresIn", s.email_expires_in);
    } catch (const std::exception& e) {
      return send_message(res, 400, e.what());
    }
    if (s.mode != "development" && s.mode != "email" && s.mode != "oidc")
      return send_message(res, 400, "unknown sign-in mode");
    res.status = 204;
  });
  http.Post("/_control/studio", [&state](const httplib::Request& req, httplib::Response& res) {
    auto spec = json_body(req, res);
    if (!spec) return;
    std::lock_guard lock(state.mutex);
    state.seed_studio(spec->value("count", std::size_t{3}),
                      spec->value("pageSize", std::size_t{2}));
    res.status = 204;
  });
  http.Get("/_control/uploads", [&state](const httplib::Request&, httplib::Response& res) {
    Json list = Json::array();
    std::lock_guard lock(state.mutex);
    for (const auto& u : state.uploads)
      list.push_back(Json{{"name", u.name},
                          {"device", u.device},
                          {"content", u.content},
                          {"idempotencyKey", u.idempotency_key}});
    send_json(res, 200, list);
  });
}

void add_test_routes(Routes& routes) {
  // Echo: answers any write or read with what it received, 201 for writes.
  const auto echo = [](const httplib::Request& req, httplib::Response& res) {
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded()) body = nullptr;
    send_json(res, req.method == "GET" ? 200 : 201,
              Json{{"method", req.method},
                   {"body", body},
                   {"idempotencyKey", req.get_header_value("Idempotency-Key")},
                   {"connection", current_connection()}});
  };
  for (const char* path : {R"(/v1/_test/echo(/.*)?)", R"(/asset-api/v1/_test/echo(/.*)?)"}) {
    routes.get(path, echo);
    routes.post(path, echo);
    routes.put(path, echo);
    routes.del(path, echo);
  }
}

}  // namespace local_service
