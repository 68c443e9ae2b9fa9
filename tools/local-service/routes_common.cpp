#include "routes.hpp"

#include "json_text.hpp"

namespace local_service {

void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void send_message(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, Json{{"message", message}});
}

std::optional<Identity> require_login(State& state, const httplib::Request& req,
                                      httplib::Response& res) {
  std::optional<Identity> who;
  {
    std::lock_guard lock(state.mutex);
    who = state.identity_for(req.get_header_value("Authorization"));
  }
  if (!who) send_message(res, 401, "登录已过期，请重新登录");
  return who;
}

std::optional<Json> json_body(const httplib::Request& req, httplib::Response& res) {
  Json body = parse_bounded_json(req.body, static_cast<int>(limits::kJsonDepth));
  if (body.is_discarded()) {
    send_message(res, 400, "请求内容不是有效的 JSON");
    return std::nullopt;
  }
  return body;
}

}  // namespace local_service
