// The sidebar menu of a role: the development menu of the caller's role, or its menu fixture.
#include "development_menus.hpp"
#include "routes_classes.hpp"

namespace local_service {

// Answers with the first menu that applies: one seeded for the role, then the development menu if
// that is switched on, then the role's fixture. The client parameter must be one of the three
// known names but does not change the menu.
void add_menu_routes(Routes& routes, State& state) {
  routes.get(
      R"(/v1/tenants/([^/]+)/menu)", [&state](const httplib::Request& req, httplib::Response& res) {
        auto who = require_login(state, req, res);
        if (!who) return;
        const std::string client = req.get_param_value("client");
        if (client != "desktop" && client != "ios" && client != "android")
          return send_message(res, 400, "client 无效");
        std::lock_guard lock(state.mutex);
        if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
        // Any role but "student" shares the teacher's seeded menu and fixture, while
        // development_menu gets the role as it is.
        const std::string role = who->role == "student" ? "student" : "teacher";
        if (auto seeded = state.seeded_menus.find(role); seeded != state.seeded_menus.end())
          return send_json(res, 200, seeded->second);
        if (state.development_menus) return send_json(res, 200, development_menu(who->role));
        send_json(res, 200,
                  state.fixtures.at(who->role == "student" ? "tenant-menu.student.menu.json"
                                                           : "tenant-menu.teacher.menu.json"));
      });
}

}  // namespace local_service
