// Test controls of the account, course and class routes.
#include "routes_classes.hpp"

namespace local_service {
namespace {

constexpr std::int64_t kMaxGuestLifetime = 366LL * 24 * 3600;

// Memberships as the account sends them: objects with a text "tenantId" and "role".
bool valid_memberships(const Json& list) {
  if (!list.is_array() || list.size() > 100) return false;
  for (const Json& m : list)
    if (!m.is_object() || !m.contains("tenantId") || !m["tenantId"].is_string() ||
        !m.contains("role") || !m["role"].is_string())
      return false;
  return true;
}

}  // namespace

void add_class_control_routes(Routes& routes, State& state) {
  // {"memberships": [...] | null}: what the account lists (null: the one studio again).
  routes.control("POST", "/_control/memberships",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (!spec->is_object() || !spec->contains("memberships"))
                     return send_message(res, 400, "memberships missing");
                   const Json& list = (*spec)["memberships"];
                   if (!list.is_null() && !valid_memberships(list))
                     return send_message(res, 400, "memberships must be [{tenantId, role}]");
                   std::lock_guard lock(state.mutex);
                   state.classes.memberships =
                       list.is_null() ? std::nullopt : std::optional<Json>(list);
                   res.status = 204;
                 });
  // {"guestLifetime": seconds, "guestExpiresAt": text | null, "refuseGuests": flag}: how long
  // guest tokens last, an expiry text sent in place of the real one, every guest refused.
  routes.control(
      "POST", "/_control/quick", [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (!spec->is_object()) return send_message(res, 400, "quick must be an object");
        std::lock_guard lock(state.mutex);
        if (auto life = spec->find("guestLifetime"); life != spec->end()) {
          if (!life->is_number_integer() || life->get<std::int64_t>() < 0 ||
              life->get<std::int64_t>() > kMaxGuestLifetime)
            return send_message(res, 400, "guestLifetime must be 0 to a year");
          state.classes.guest_lifetime_s = life->get<std::int64_t>();
        }
        if (auto at = spec->find("guestExpiresAt"); at != spec->end()) {
          if (!at->is_null() && !at->is_string())
            return send_message(res, 400, "guestExpiresAt must be a text or null");
          state.classes.guest_expires_at =
              at->is_null() ? std::nullopt : std::optional<std::string>(at->get<std::string>());
        }
        if (auto refuse = spec->find("refuseGuests"); refuse != spec->end()) {
          if (!refuse->is_boolean()) return send_message(res, 400, "refuseGuests must be a flag");
          state.classes.refuse_guests = refuse->get<bool>();
        }
        res.status = 204;
      });
  // Every literacy test taken: id, tenant, student, its body and its marks counters.
  routes.control("GET", "/_control/literacy",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   Json list = Json::array();
                   std::lock_guard lock(state.mutex);
                   for (const auto& [id, test] : state.classes.literacy)
                     list.push_back(Json{{"id", id},
                                         {"tenant", test.tenant},
                                         {"student", test.student},
                                         {"body", test.body},
                                         {"markRequests", test.mark_requests},
                                         {"marks", test.marks}});
                   send_json(res, 200, list);
                 });
}

}  // namespace local_service
