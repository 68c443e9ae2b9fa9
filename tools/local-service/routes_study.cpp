// The study pages' answers (the roster and one student's record) and the asset service's lesson
// preparations, sent as their fixtures.
#include "asset_records.hpp"
#include "lesson_ends.hpp"
#include "routes.hpp"

namespace local_service {
namespace {

// These GET routes answer from JSON fixtures, with what state holds laid over them: a seeded
// profile, saved preparations and those made for a course. Each handler first calls known_tenant,
// and the student routes then call since_of; both write their own error response, so an empty
// result means just return. The handlers take state.mutex after those checks, because known_tenant
// locks it for itself and lets go before returning. A single preparation is looked up among the
// saved ones first, then through seeded_preparation.
constexpr const char* kRoster = "study-students.roster.json";
constexpr const char* kEmptyRoster = "study-students.empty.roster.json";
constexpr const char* kProfiles[] = {"study-student.profile.json",
                                     "study-student.minimal.profile.json",
                                     "study-student.own.profile.json"};
constexpr const char* kPreparation = "preparation.preparation.json";
constexpr const char* kSummaryPage = "preparations.page-summary.json";

// "since" must be a whole number of milliseconds, as the client sends it.
std::optional<std::int64_t> since_of(const httplib::Request& req, httplib::Response& res) {
  const std::string text = req.has_param("since") ? req.get_param_value("since") : "";
  // Conversion stops at the first character that is not part of the number, so used must equal the
  // length: "12ab" gives 2 against 4 and is refused. Empty or out-of-range text throws, and ends
  // in the same 400.
  std::size_t used = 0;
  try {
    const std::int64_t since = std::stoll(text, &used);
    if (used == text.size()) return since;
  } catch (const std::exception&) {
  }
  send_message(res, 400, "since 无效");
  return std::nullopt;
}

// The caller, signed in to this studio; answers itself otherwise.
std::optional<Identity> known_tenant(State& state, const httplib::Request& req,
                                     httplib::Response& res) {
  auto who = require_login(state, req, res);
  if (!who) return std::nullopt;
  std::lock_guard lock(state.mutex);
  if (same_tenant(req.matches[1], state.tenant_id)) return who;
  send_message(res, 404, "机构不存在");
  return std::nullopt;
}

}  // namespace

// Builds a preparation from the one full sample. The sample's own id returns it unchanged; the id
// of a seeded summary returns the sample with that summary's title, revision and id, so its items
// are the sample's. Saved changes are not consulted, and the caller must hold state.mutex because
// nothing is locked here.
std::optional<Json> seeded_preparation(const State& state, const std::string& id) {
  const Json& sample = state.fixtures.at(kPreparation);
  if (sample.at("id") == id) return sample;
  for (const Json& summary : state.preparations) {
    if (summary.at("id") != id) continue;
    return filled(
        sample,
        {{"/title", summary.at("title")}, {"/revision", summary.at("revision")}, {"/id", id}});
  }
  return std::nullopt;
}

void add_study_routes(Routes& routes, State& state) {
  routes.get(R"(/v1/tenants/([^/]+)/study/students)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!known_tenant(state, req, res)) return;
               const auto since = since_of(req, res);
               if (!since) return;
               std::lock_guard lock(state.mutex);
               // The roster is not filtered by since; the value is only written back into the
               // answer.
               const Json& roster = state.fixtures.at(state.roster_empty ? kEmptyRoster : kRoster);
               send_json(res, 200, filled(roster, {{"/since", *since}}));
             });
  routes.get(R"(/v1/tenants/([^/]+)/study/students/([^/]+))", [&state](const httplib::Request& req,
                                                                       httplib::Response& res) {
    const auto who = known_tenant(state, req, res);
    if (!who) return;
    // The value is checked but otherwise unused, so the profile is the same for any valid since.
    if (!since_of(req, res)) return;
    {
      std::lock_guard lock(state.mutex);
      // A seeded profile takes precedence over a fixture with the same user id.
      if (state.seeded_profile &&
          (*state.seeded_profile)["student"]["userId"] == req.matches[2].str())
        return send_json(res, 200, with_held_lessons(state, *state.seeded_profile, *who));
      // Fixtures are tried in the order of kProfiles, and the first with this user id is sent.
      for (const char* name : kProfiles) {
        const Json& profile = state.fixtures.at(name);
        if (profile.at("student").at("userId") == req.matches[2].str())
          return send_json(res, 200, with_held_lessons(state, profile, *who));
      }
    }
    send_message(res, 404, "学生不存在");
  });
  routes.get(R"(/asset-api/v1/tenants/([^/]+)/preparations)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!known_tenant(state, req, res)) return;
               if (req.get_param_value("courseId").empty())
                 return send_message(res, 400, "courseId 无效");
               std::lock_guard lock(state.mutex);
               // Every course lists the seeded summaries, as last saved, then the ones made for it
               // here.
               std::vector<Json> summaries = state.preparations;
               // Works on a copy, so state.preparations keeps its seeded values. A summary with no
               // saved version goes out as seeded; for a saved one the item count is taken from
               // its actual items.
               for (Json& summary : summaries) {
                 const auto saved = state.asset_service.preparations.find(summary.at("id"));
                 if (saved == state.asset_service.preparations.end()) continue;
                 summary["title"] = saved->second["title"];
                 summary["revision"] = saved->second["revision"];
                 summary["itemCount"] = saved->second["items"].size();
               }
               const std::string course = req.get_param_value("courseId");
               // Each id here must also be in asset_service.preparations, since at() throws
               // otherwise, so the two maps have to change together. An id that is also among the
               // seeded summaries would be listed twice.
               for (const auto& [id, made] : state.asset_service.preparation_courses) {
                 if (made != course) continue;
                 const auto& p = state.asset_service.preparations.at(id);
                 summaries.push_back(Json{{"id", id},
                                          {"title", p["title"]},
                                          {"revision", p["revision"]},
                                          {"itemCount", p["items"].size()},
                                          {"updatedAt", "2026-12-28T08:00:00Z"}});
               }
               // Paging comes after the merge, so the pages run over the seeded and the made
               // preparations as one list.
               send_page(req, res, state.fixtures.at(kSummaryPage), summaries, state.page_size);
             });
  routes.get(R"(/asset-api/v1/tenants/([^/]+)/preparations/([^/]+))",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!known_tenant(state, req, res)) return;
               std::lock_guard lock(state.mutex);
               const std::string id = req.matches[2];
               // The saved version must be tried first: seeded_preparation would answer a seeded
               // id with its original title, revision and items.
               if (auto made = state.asset_service.preparations.find(id);
                   made != state.asset_service.preparations.end())
                 return send_json(res, 200, made->second);
               if (auto seeded = seeded_preparation(state, id)) return send_json(res, 200, *seeded);
               send_message(res, 404, "备课不存在");
             });
}

}  // namespace local_service
