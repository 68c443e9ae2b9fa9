// Test control: fault switches, the request log, connection counts, studio seeding, uploads,
// and an echo endpoint under the service's own paths. Every change is checked whole before any
// of it is applied.
#include <expected>
#include <set>

#include "json_text.hpp"
#include "recording_store.hpp"
#include "routes.hpp"
#include "server.hpp"

namespace local_service {
namespace {

// Caps both the studio's item count and the members of one enrolment request.
constexpr std::size_t kMaxStudioItems = 10'000;
constexpr std::size_t kMaxPageSize = 1'000;
// A year: longer lifetimes are no test of anything.
constexpr std::int64_t kMaxExpiresIn = 366LL * 24 * 3600;

// The value of an optional member of `spec`, of type T; throws (json type_error) for a member
// of another type.
template <class T>
T member_or(const Json& spec, const char* name, T fallback) {
  // Only a missing member gets the fallback. One that is present but null still reaches get, which
  // throws.
  auto found = spec.find(name);
  if (found == spec.end()) return fallback;
  return found->get<T>();
}

// {"enrollment": {"userId", "role", "status", "version"}, "displayName", "accountAvailable"}.
bool member_record(const Json& member) {
  // The order of these tests matters: reading a missing name from a const Json is undefined, so
  // contains has to come before each operator[].
  if (!member.is_object() || !member.contains("enrollment") || !member["enrollment"].is_object())
    return false;
  const Json& e = member["enrollment"];
  // Versions are texts here too: "1" passes, the number 1 does not.
  for (const char* key : {"userId", "role", "status", "version"})
    if (!e.contains(key) || !e[key].is_string()) return false;
  return member.contains("displayName") && member["displayName"].is_string() &&
         member.contains("accountAvailable") && member["accountAvailable"].is_boolean();
}

// The settings `spec` asks for, on top of `current`; an error text for any bad member.
std::expected<SignInSettings, std::string> sign_in_settings(const Json& spec,
                                                            SignInSettings current) {
  if (!spec.is_object()) return std::unexpected("sign-in settings must be an object");
  // An unknown name is an error, so a misspelt setting fails loudly instead of changing nothing.
  static const std::set<std::string> known = {
      "mode",        "clientId",   "audience",          "oidcPassword",  "oidcExpiresIn",
      "oidcRefresh", "oidcRotate", "oidcRefreshPolicy", "emailExpiresIn"};
  for (const auto& [name, value] : spec.items())
    if (!known.contains(name)) return std::unexpected("unknown sign-in setting " + name);
  // `current` came in by value, so the edits below touch only this copy. On an error the caller's
  // settings stay as they were.
  SignInSettings s = std::move(current);
  try {
    s.mode = member_or(spec, "mode", s.mode);
    s.client_id = member_or(spec, "clientId", s.client_id);
    s.audience = member_or(spec, "audience", s.audience);
    s.oidc_password = member_or(spec, "oidcPassword", s.oidc_password);
    // Three cases: a missing member keeps the current lifetime, null empties it, and a number
    // replaces it. member_or can't serve here, because it would throw on the null.
    if (auto found = spec.find("oidcExpiresIn"); found != spec.end())
      s.oidc_expires_in =
          found->is_null() ? std::nullopt : std::optional<std::int64_t>(found->get<std::int64_t>());
    s.oidc_refresh = member_or(spec, "oidcRefresh", s.oidc_refresh);
    s.oidc_rotate = member_or(spec, "oidcRotate", s.oidc_rotate);
    s.oidc_refresh_policy = member_or(spec, "oidcRefreshPolicy", s.oidc_refresh_policy);
    s.email_expires_in = member_or(spec, "emailExpiresIn", s.email_expires_in);
  } catch (const Json::exception& e) {
    // Carries the library's own description of the type mismatch back to the test.
    return std::unexpected(std::string("bad sign-in setting: ") + e.what());
  }
  // The checks from here on look at the merged result, so they cover kept values as well as newly
  // given ones.
  if (!valid_sign_in_mode(s.mode)) return std::unexpected("unknown sign-in mode");
  if (s.client_id.empty() || s.client_id.size() > 256 || s.audience.size() > 256 ||
      s.oidc_password.size() > 256)
    return std::unexpected("sign-in texts must be 1 to 256 characters");
  // The OIDC lifetime may be absent or 0, while the email one must be at least 1. The upper limit
  // for both is 366 * 24 * 3600 = 31,622,400 seconds.
  if ((s.oidc_expires_in && (*s.oidc_expires_in < 0 || *s.oidc_expires_in > kMaxExpiresIn)) ||
      s.email_expires_in <= 0 || s.email_expires_in > kMaxExpiresIn)
    return std::unexpected("sign-in lifetimes must be 0 to a year");
  return s;
}

}  // namespace

// Most handlers here follow one pattern: parse the body, check it into locals, then take
// state.mutex and apply the result. The handlers capture `state` by reference, so it must outlive
// them.
void add_control_routes(Routes& routes, State& state) {
  routes.control("POST", "/_control/faults",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   // json_body has already answered 400 when it returns nothing, so the handlers
                   // simply return. Parsing happens before the lock, which keeps a large body from
                   // holding up other requests.
                   if (!spec) return;
                   std::lock_guard lock(state.mutex);
                   // The fault set judges the spec itself, so the lock covers the check too; a
                   // returned text means it was refused.
                   if (auto error = state.faults.set(*spec)) return send_message(res, 400, *error);
                   res.status = 204;
                 });
  routes.control("DELETE", "/_control/faults",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   std::lock_guard lock(state.mutex);
                   // Drops the faults alone; the request log, uploads and settings stay. Use the
                   // reset route for a wider clean-up.
                   state.faults.clear();
                   res.status = 204;
                 });
  routes.control("GET", "/_control/requests",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   Json list = Json::array();
                   // Held until the answer is built, since the loop walks the live log, which must
                   // not change under it.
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
  routes.control("GET", "/_control/stats",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   // One lock for the whole answer, so the four figures belong to the same moment.
                   std::lock_guard lock(state.mutex);
                   send_json(res, 200,
                             Json{{"connections", state.connections},
                                  {"requests", state.requests.size()},
                                  {"keptBytes", state.kept_bytes()},
                                  {"byteBudgets", state.byte_budgets()}});
                 });
  // Forgets requests, faults, uploads and which realtime connections are live (so that a test
  // disconnect waits for no earlier test's), restores the sign-in, membership and guest settings
  // the service started with, and restarts the connection count at this one. It takes no body.
  routes.control("POST", "/_control/reset",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   // One lock spans the whole reset, so no other holder of the mutex sees a
                   // half-reset service.
                   std::lock_guard lock(state.mutex);
                   state.requests.clear();
                   // clear keeps the allocated capacity; this asks for that memory to be given
                   // back as well.
                   state.requests.shrink_to_fit();
                   // The running byte total has to go to zero together with the log it measures;
                   // upload_bytes below pairs with the uploads in the same way.
                   state.recorded_bytes = 0;
                   state.faults.clear();
                   state.uploads.clear();
                   state.upload_bytes = 0;
                   forget_recordings(state);
                   state.recording_switches = RecordingSwitches{};
                   state.store_puts = 0;
                   state.recording_completes = 0;
                   state.asset_service = AssetService{};
                   // Copies the settings kept from the start, not a default-made SignInSettings,
                   // so start-up choices survive a reset.
                   state.sign_in = state.start_sign_in;
                   state.roster_empty = false;
                   // With no seeded profile or menus left, the fixtures answer again.
                   state.seeded_profile.reset();
                   state.seeded_menus.clear();
                   state.classes.reset_settings();
                   state.identity_switches = IdentitySwitches{};
                   // The room entries themselves stay; only their records of which connection is
                   // live per device are emptied.
                   for (auto& [session, room] : state.realtime)
                     room.live_connection_of_device.clear();
                   state.connections = 0;
                   res.status = 204;
                 });
  // {"ready", "partBytes", "parts", "partStatus": {"n": status}, "resetAfter", "redirect",
  // "lessonRecordings", "completeStatus", "linkSeconds", "linkExtraBytes"}: replaces the recording
  // switches.
  routes.control("POST", "/_control/recordings",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (!spec->is_object())
                     return send_message(res, 400, "recording switches must be an object");
                   // Starts from defaults, not from the current switches, so a member left out
                   // goes back to its default. Posting {} therefore restores them all, unlike the
                   // sign-in route, which keeps what isn't given.
                   RecordingSwitches s;
                   // The conversions below throw on a wrong type. They write only to the local
                   // `s`, so a failure halfway leaves the service's switches untouched.
                   try {
                     s.ready = spec->value("ready", false);
                     if (spec->contains("partBytes")) s.part_bytes = (*spec)["partBytes"];
                     if (spec->contains("parts"))
                       s.parts = (*spec)["parts"].get<std::vector<std::uint64_t>>();
                     // JSON object names are texts, so part numbers arrive as such: {"3": 503}
                     // becomes part_status[3] = 503. A name that doesn't start as a number makes
                     // stoull throw a standard exception, not a Json one, which is why the catch
                     // below takes std::exception.
                     if (spec->contains("partStatus"))
                       for (const auto& [key, value] : (*spec)["partStatus"].items())
                         s.part_status[std::stoull(key)] = value.get<int>();
                     if (spec->contains("resetAfter"))
                       s.reset_after = (*spec)["resetAfter"].get<std::uint64_t>();
                     s.redirect = spec->value("redirect", false);
                     if (spec->contains("lessonRecordings"))
                       s.lesson_recordings = (*spec)["lessonRecordings"];
                     if (spec->contains("completeStatus"))
                       s.complete_status = (*spec)["completeStatus"].get<int>();
                     if (spec->contains("linkSeconds"))
                       s.link_seconds = (*spec)["linkSeconds"].get<std::int64_t>();
                     if (spec->contains("linkExtraBytes"))
                       s.link_extra_bytes = (*spec)["linkExtraBytes"].get<std::uint64_t>();
                   } catch (const std::exception& e) {
                     return send_message(res, 400, e.what());
                   }
                   // Locked only for the hand-over; the checking above needs nothing from the
                   // shared state.
                   std::lock_guard lock(state.mutex);
                   state.recording_switches = std::move(s);
                   res.status = 204;
                 });
  // The recordings the service holds, with the file store's and completion counters.
  routes.control(
      "GET", "/_control/recordings", [&state](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(state.mutex);
        // Made as an object up front, so that with no recordings the answer holds {} and not null;
        // `parts` below likewise.
        Json recordings = Json::object();
        for (const auto& [id, r] : state.recordings) {
          Json parts = Json::object();
          // Part numbers become texts because they serve as object names: part 2 is listed under
          // "2".
          for (const auto& [n, part] : r.parts)
            parts[std::to_string(n)] = Json{{"bytes", part.bytes}, {"sha256", part.sha256}};
          recordings[id] = Json{{"session", r.session},
                                {"bytes", r.bytes},
                                {"live", r.live},
                                {"complete", r.complete},
                                {"parts", parts}};
        }
        send_json(res, 200,
                  Json{{"puts", state.store_puts},
                       {"completes", state.recording_completes},
                       {"recordings", recordings}});
      });
  // {"mode", "clientId", "audience", "oidcPassword", "oidcExpiresIn" (null: left out),
  // "oidcRefresh", "oidcRotate", "oidcRefreshPolicy", "emailExpiresIn"}: members not given keep
  // their value.
  routes.control("POST", "/_control/sign-in",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   // Locked before the check, because the new settings are built on the current
                   // ones. If two requests, one giving "mode" and one "clientId", both started
                   // from the same old copy, the later write would undo the earlier one.
                   std::lock_guard lock(state.mutex);
                   auto settings = sign_in_settings(*spec, state.sign_in);
                   if (!settings) return send_message(res, 400, settings.error());
                   state.sign_in = std::move(*settings);
                   res.status = 204;
                 });
  // {"count": at most 10,000, "pageSize": 1 to 1,000}
  routes.control("POST", "/_control/studio",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (!spec->is_object())
                     return send_message(res, 400, "studio must be an object");
                   std::size_t count = 0, page_size = 0;
                   try {
                     // An empty object is a valid request: it seeds 3 items with a page size of 2,
                     // enough for a second page.
                     count = member_or(*spec, "count", std::size_t{3});
                     page_size = member_or(*spec, "pageSize", std::size_t{2});
                   } catch (const Json::exception&) {
                     return send_message(res, 400, "count and pageSize must be whole numbers");
                   }
                   // Also stops negative input: -1 converts to the largest std::size_t value, far
                   // above the limit. The page size check below catches it the same way.
                   if (count > kMaxStudioItems)
                     return send_message(res, 400, "count must be at most 10000");
                   if (page_size < 1 || page_size > kMaxPageSize)
                     return send_message(res, 400, "pageSize must be 1 to 1000");
                   std::lock_guard lock(state.mutex);
                   // Runs under the lock, so requests that take the same mutex see the old studio
                   // or the new one, not a mixture.
                   state.seed_studio(count, page_size);
                   res.status = 204;
                 });
  // {"nowMs": ms}: the development student's own courses and lessons made again around that
  // instant (the service makes them around its start).
  routes.control("POST", "/_control/student-timetable",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto body = json_body(req, res);
                   if (!body) return;
                   // On a non-const object, operator[] adds a missing member as null, so a body
                   // without "nowMs" fails the number test. A float such as 5.0 is refused too.
                   if (!body->is_object() || !(*body)["nowMs"].is_number_integer())
                     return send_message(res, 400, "nowMs must be a whole number");
                   std::lock_guard lock(state.mutex);
                   state.seed_student_timetable((*body)["nowMs"].get<std::int64_t>());
                   res.status = 204;
                 });
  // {"course": id, "members": [course member records]}: replaces that course's enrolments.
  routes.control("POST", "/_control/enrollments",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   // The contains tests come first so that each operator[] reads a member that
                   // exists; the type tests then guard the conversions below.
                   if (!spec->is_object() || !spec->contains("course") ||
                       !(*spec)["course"].is_string() || !spec->contains("members") ||
                       !(*spec)["members"].is_array())
                     return send_message(res, 400, "enrollments need a course and members");
                   // A reference into `spec`, not a copy, so `spec` has to live until the list has
                   // been stored.
                   const Json& members = (*spec)["members"];
                   if (members.size() > kMaxStudioItems)
                     return send_message(res, 400, "members must be at most 10000");
                   // Each record is checked before the lock is taken, so one bad member leaves the
                   // course's earlier list whole. An empty array passes and stores an empty list.
                   for (const Json& member : members)
                     if (!member_record(member))
                       return send_message(res, 400, "a member is not a course member record");
                   std::lock_guard lock(state.mutex);
                   // Assigns the whole list, so earlier members not named again are gone. The
                   // course id is not looked up first: an unknown one simply gets an entry.
                   state.classes.enrollments[(*spec)["course"].get<std::string>()] =
                       members.get<std::vector<Json>>();
                   res.status = 204;
                 });
  // {"roster": "empty" | "full"}: which roster fixture the roster request answers with;
  // {"profile": {...}}: a study record (with "student": {"userId"}) that answers for that
  // student in place of the fixture; either or both.
  routes.control(
      "POST", "/_control/study", [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (!spec->is_object() || (!spec->contains("roster") && !spec->contains("profile")))
          return send_message(res, 400, "roster or profile required");
        // Both parts are checked into optionals before either is applied. A good roster sent with
        // a bad profile therefore changes nothing.
        std::optional<std::string> roster;
        if (spec->contains("roster")) {
          const Json& r = (*spec)["roster"];
          if (!r.is_string() || (r != "empty" && r != "full"))
            return send_message(res, 400, "roster must be \"empty\" or \"full\"");
          roster = r.get<std::string>();
        }
        std::optional<Json> profile;
        if (spec->contains("profile")) {
          const Json& p = (*spec)["profile"];
          // The student's user id is required because the profile answers for that student alone;
          // the rest of the record is taken as given.
          if (!p.is_object() || !p.contains("student") || !p["student"].is_object() ||
              !p["student"].contains("userId") || !p["student"]["userId"].is_string())
            return send_message(res, 400, "profile must be a study record with its student");
          profile = p;
        }
        std::lock_guard lock(state.mutex);
        // Only what was given changes: {"roster": "full"} sets roster_empty to false and leaves a
        // seeded profile in place.
        if (roster) state.roster_empty = *roster == "empty";
        // One profile is held at a time, so a second replaces the first. Null is refused above;
        // the reset route is what removes a profile.
        if (profile) state.seeded_profile = std::move(*profile);
        res.status = 204;
      });
  // {"role": "student" | "teacher", "menu": {...} | null}: the role's menu answer from now on,
  // or its fixture again.
  routes.control(
      "POST", "/_control/menu", [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (!spec->is_object() || !spec->contains("role") || !(*spec)["role"].is_string() ||
            ((*spec)["role"] != "student" && (*spec)["role"] != "teacher"))
          return send_message(res, 400, "role must be \"student\" or \"teacher\"");
        // "menu" must be spelled out even to go back to the fixture, so a forgotten member isn't
        // mistaken for null.
        if (!spec->contains("menu") || !((*spec)["menu"].is_object() || (*spec)["menu"].is_null()))
          return send_message(res, 400, "menu must be an object or null");
        const std::string role = (*spec)["role"];
        std::lock_guard lock(state.mutex);
        // Erasing a role that has no seeded menu does nothing, so null can be sent repeatedly.
        if ((*spec)["menu"].is_null())
          state.seeded_menus.erase(role);
        else
          state.seeded_menus[role] = (*spec)["menu"];
        res.status = 204;
      });
  routes.control("GET", "/_control/uploads",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   Json list = Json::array();
                   // Guards the walk over the live uploads, as for the request log. With no
                   // uploads the answer is [].
                   std::lock_guard lock(state.mutex);
                   for (const auto& u : state.uploads)
                     list.push_back(Json{{"name", u.name},
                                         {"device", u.device},
                                         {"content", u.content},
                                         {"idempotencyKey", u.idempotency_key}});
                   send_json(res, 200, list);
                 });
}

// Takes no State and asks for no login, so an echo shows a request's method, body, key and
// connection without touching the service's data.
void add_test_routes(Routes& routes) {
  // Echo: answers any write or read with what it received, 201 for writes.
  const auto echo = [](const httplib::Request& req, httplib::Response& res) {
    Json body = parse_bounded_json(req.body, static_cast<int>(limits::kJsonDepth));
    // A body that doesn't parse is echoed as null, the same as a JSON null sent on purpose; the
    // request still succeeds.
    if (body.is_discarded()) body = nullptr;
    // The status depends on GET alone, so a DELETE is answered 201 like the other writes.
    send_json(res, req.method == "GET" ? 200 : 201,
              Json{{"method", req.method},
                   {"body", body},
                   {"idempotencyKey", req.get_header_value("Idempotency-Key")},
                   {"connection", current_connection()}});
  };
  // The optional group lets each pattern match the bare path and whatever follows a slash:
  // "/v1/_test/echo" and "/v1/_test/echo/a/b", but not "/v1/_test/echoes" as a whole path.
  for (const char* path : {R"(/v1/_test/echo(/.*)?)", R"(/asset-api/v1/_test/echo(/.*)?)"}) {
    // The same handler serves all four methods under both prefixes. It captures nothing, so it has
    // no lifetime to mind.
    routes.get(path, echo);
    routes.post(path, echo);
    routes.put(path, echo);
    routes.del(path, echo);
  }
}

}  // namespace local_service
