// Sign-in: the configuration for the service's sign-in mode and the local test identities.
#include "routes.hpp"

namespace local_service {

// Answers two sign-in requests from the shared State under its mutex. The configuration route
// fills a fixture with values for the current mode, and the login route turns a known role name
// into an access token for that identity.
void add_auth_routes(Routes& routes, State& state) {
  routes.get("/v1/auth/config", [&state](const httplib::Request&, httplib::Response& res) {
    const std::string origin = service_origin();
    std::lock_guard lock(state.mutex);
    // A reference into the state, so the lock must last until the answer is built.
    const SignInSettings& s = state.sign_in;
    // The browser fixture has no "method"; the e-mail one has "method": "email".
    const Json& sample =
        state.fixtures.at(s.mode == "email" ? "auth-config.email.configuration.json"
                                            : "auth-config.browser.configuration.json");
    // Both conditions are needed: "oidc" without an external provider falls through to this
    // service's own issuer at "/oidc".
    if (state.external && s.mode == "oidc")
      return send_json(res, 200,
                       filled(sample, {{"/developmentOnly", false},
                                       {"/issuer", state.external->issuer()},
                                       {"/clientId", state.external->client_id()},
                                       {"/audience", s.audience}}));
    send_json(res, 200,
              filled(sample, {{"/developmentOnly", s.mode == "development"},
                              {"/issuer", origin + "/oidc"},
                              {"/clientId", s.client_id},
                              {"/audience", s.audience}}));
  });
  routes.post("/dev/login", [&state](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req, res);
    if (!body) return;
    // A body that is not an object becomes null here, so it ends in the 400 below instead of
    // throwing.
    const auto role = body->is_object() ? body->value("role", Json{}) : Json{};
    std::lock_guard lock(state.mutex);
    // Checked before the operator[] below, which would add an empty identity for an unknown role.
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
