// The account and the studio's course and lesson lists, paged by cursor.
#include "routes.hpp"

namespace local_service {
namespace {

constexpr const char* kCursorPrefix = "after ";

// One page of `items` from the request's "cursor" ("after N": continue at index N).
void send_page(const httplib::Request& req, httplib::Response& res, const std::vector<Json>& items,
               std::size_t page_size) {
  std::size_t start = 0;
  if (req.has_param("cursor")) {
    const std::string cursor = req.get_param_value("cursor");
    if (cursor.rfind(kCursorPrefix, 0) != 0) return send_message(res, 400, "分页游标无效");
    try {
      start = std::stoul(cursor.substr(std::string(kCursorPrefix).size()));
    } catch (const std::exception&) {
      return send_message(res, 400, "分页游标无效");
    }
  }
  Json page{{"items", Json::array()}, {"nextCursor", nullptr}};
  for (std::size_t i = start; i < items.size() && i < start + page_size; ++i)
    page["items"].push_back(items[i]);
  if (start + page_size < items.size())
    page["nextCursor"] = kCursorPrefix + std::to_string(start + page_size);
  send_json(res, 200, page);
}

}  // namespace

void add_studio_routes(Routes& routes, State& state) {
  routes.get("/v1/account", [&state](const httplib::Request& req, httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    std::lock_guard lock(state.mutex);
    send_json(
        res, 200,
        Json{{"user", {{"id", who->user_id}, {"displayName", who->display_name}}},
             {"memberships", Json::array({{{"tenantId", state.tenant_id}, {"role", who->role}}})},
             {"invitations", Json::array()}});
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
                 if (!require_login(state, req, res)) return;
                 std::lock_guard lock(state.mutex);
                 if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
                 send_page(req, res, kind == "courses" ? state.courses : state.lessons,
                           state.page_size);
               });
  }
}

}  // namespace local_service
