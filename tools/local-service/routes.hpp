#pragma once
// Route groups of the service, one per area, and the helpers they share.
#include <functional>
#include <optional>
#include <string>

#include <httplib.h>

#include "state.hpp"

namespace local_service {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Registers the service's own routes: each request is recorded and its path's fault switch is
// applied before the handler runs (the body has been read by then).
class Routes {
 public:
  Routes(httplib::Server& http, State& state) : http_(http), state_(state) {}
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void put(const std::string& pattern, Handler handler);
  void del(const std::string& pattern, Handler handler);

 private:
  Handler wrap(Handler handler);
  httplib::Server& http_;
  State& state_;
};

void add_control_routes(httplib::Server& http, State& state);
void add_test_routes(Routes& routes);
void add_auth_routes(Routes& routes, State& state);
void add_studio_routes(Routes& routes, State& state);
void add_session_routes(Routes& routes, State& state);
void add_diagnostics_routes(Routes& routes, State& state);
void add_oidc_routes(Routes& routes, State& state);
void add_email_routes(Routes& routes, State& state);
void add_update_routes(Routes& routes);

// "http://" and the request's Host header: the address the client reached the service at.
std::string request_origin(const httplib::Request& req);

void send_json(httplib::Response& res, int status, const Json& body);
void send_message(httplib::Response& res, int status, const std::string& message);
// The caller's identity from its bearer token; answers 401 itself when there is none.
std::optional<Identity> require_login(State& state, const httplib::Request& req,
                                      httplib::Response& res);
// The request body as JSON; answers 400 itself when it is not.
std::optional<Json> json_body(const httplib::Request& req, httplib::Response& res);

}  // namespace local_service
