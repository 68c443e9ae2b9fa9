// The account and the studio's course and lesson lists, paged by cursor, shaped like their
// fixtures.
#include "routes.hpp"

namespace local_service {

void add_studio_routes(Routes& routes, State& state) {
  routes.get("/v1/account", [&state](const httplib::Request& req, httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    // One studio, the one this service has; no invitations wait here.
    const Json invitations = pending_invitations(state, *who);
    std::lock_guard lock(state.mutex);
    const Json& sample = state.fixtures.at("account.account.json");
    const Json membership = filled(first_item(sample, "/memberships"),
                                   {{"/tenantId", state.tenant_id}, {"/role", who->role}});
    send_json(res, 200,
              filled(sample, {{"/user/id", who->user_id},
                              {"/user/displayName", who->display_name},
                              {"/memberships",
                               state.classes.memberships.value_or(Json::array({membership}))},
                              {"/invitations", invitations}}));
  });
  // The signed-in user's studio: this service has one, which every bootstrap names.
  routes.post("/v1/account/bootstrap", [&state](const httplib::Request& req,
                                                httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["name"].is_string() || !(*body)["homeRegion"].is_string())
      return send_message(res, 422, "机构信息无效");
    std::lock_guard lock(state.mutex);
    send_json(res, 200,
              Json{{"id", state.tenant_id},
                   {"name", (*body)["name"]},
                   {"homeRegion", (*body)["homeRegion"]}});
  });
  for (const char* list : {"courses", "lessons"}) {
    const std::string kind = list;
    routes.get(std::string(R"(/v1/tenants/([^/]+)/)") + list,
               [&state, kind](const httplib::Request& req, httplib::Response& res) {
                 auto who = require_login(state, req, res);
                 if (!who) return;
                 const std::vector<Json> items = kind == "courses" ? visible_courses(state, *who)
                                                                   : visible_lessons(state, *who);
                 std::lock_guard lock(state.mutex);
                 if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
                 // Every page is shaped like the course page fixture, the one with a cursor.
                 send_page(req, res, state.fixtures.at("tenant-courses.page-course.json"), items,
                           state.page_size);
               });
  }
}

}  // namespace local_service
