#pragma once
// Route groups of the service, one per area, and the helpers they share.
#include <optional>
#include <string>

#include <httplib.h>

#include "state.hpp"

namespace local_service {

void add_control_routes(httplib::Server& http, State& state);
void add_auth_routes(httplib::Server& http, State& state);
void add_studio_routes(httplib::Server& http, State& state);
void add_session_routes(httplib::Server& http, State& state);
void add_diagnostics_routes(httplib::Server& http, State& state);

void send_json(httplib::Response& res, int status, const Json& body);
void send_message(httplib::Response& res, int status, const std::string& message);
// The caller's identity from its bearer token; answers 401 itself when there is none.
std::optional<Identity> require_login(State& state, const httplib::Request& req,
                                      httplib::Response& res);
// The request body as JSON; answers 400 itself when it is not.
std::optional<Json> json_body(const httplib::Request& req, httplib::Response& res);

}  // namespace local_service
