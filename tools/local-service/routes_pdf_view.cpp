// The shared PDF view of a classroom material on the asset API: GET gives the view's State; the
// POSTs move it, renew the controller's lease and claim or hand over control, each naming the
// caller's own connection and lease term. Tests seed views and move the view clock through
// /_control/pdf-views.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "routes.hpp"
#include "utc_text.hpp"

namespace local_service {
namespace {

// Keeps each shared PDF view as a JSON document in one process-wide store, keyed by room and
// instance. A POST first proves under state.mutex that the connection is the caller's own, copies
// out what it needs, and only then locks the store; no handler here holds both locks at once. It
// changes a copy of the view and writes it back with the next revision once every check has
// passed. A handover starts a new control epoch, and moves and renewals need the current
// controller's running lease.
constexpr std::int64_t kLeaseMs = 30'000;
constexpr std::size_t kMaxViews = 10'000;

// The mutex guards the views and the clock alike, so now_of is called with it held. Once now_ms is
// set, time stands still until a control request moves it or clears it.
struct PdfViews {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Json> views;  // (room, instance) -> State
  std::optional<std::int64_t> now_ms;                         // none: the system clock
};

// Built on the first call and shared from then on, so the handlers can fetch it here instead of
// capturing it.
PdfViews& pdf_views() {
  static PdfViews views;
  return views;
}

std::int64_t now_of(const PdfViews& views) {
  if (views.now_ms) return *views.now_ms;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Splits the time into whole seconds and a three-digit rest: 1500 gives second 1 and ".500Z".
std::string rfc3339_ms(std::int64_t unix_ms) {
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(unix_ms % 1000));
  return utc_text(static_cast<std::time_t>(unix_ms / 1000), "%Y-%m-%dT%H:%M:%S") + fraction;
}

// "2026-12-27T08:00:30.000Z" and the like, as written above; anything else gives nothing.
std::optional<std::int64_t> parse_rfc3339_ms(const std::string& text) {
  std::tm parts{};
  int ms = 0;
  char zone = 0;
  // Eight conversions are seven numbers and the zone letter, so a time without its fraction is
  // refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &ms, &zone) != 8 ||
      zone != 'Z')
    return std::nullopt;
  // The tm fields count years from 1900 and months from 0, so 2026-12 becomes 126 and 11. timegm
  // then reads them as UTC, where mktime would apply the local zone.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&parts)) * 1000 + ms;
}

// A counter: a JSON string of decimal digits below 2^63.
std::optional<std::uint64_t> counter(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  std::uint64_t out = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The parse must reach the end of the text, so "12a" is refused, and a sign or a leading space
  // fails at once. The bound leaves room for next_counter to add one without overflow.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      out >= (std::uint64_t{1} << 63))
    return std::nullopt;
  return out;
}

bool in(const Json& v, double low, double high) {
  return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= low &&
         v.get<double>() <= high;
}

bool point(const Json& v) {
  return v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() &&
         v["y"].is_number();
}

// Empty when the body's anchor is fine; otherwise the refusal's text.
std::string anchor_refusal(const Json& a) {
  // The missing-member defaults make an incomplete anchor fail here. The range checks below index
  // the members directly, so they rely on this check having run first.
  if (!a.is_object() || !a.value("pageId", Json()).is_string() ||
      !point(a.value("point", Json())) || !point(a.value("viewport", Json())) ||
      !a.value("zoom", Json()).is_number())
    return "阅读位置无效";
  // Both ends count as inside: a zoom of 0.5 or 8 passes, 8.01 does not.
  if (!in(a["point"]["x"], 0, 1) || !in(a["point"]["y"], 0, 1) ||
      !in(a["viewport"]["x"], -128, 129) || !in(a["viewport"]["y"], -128, 129) ||
      !in(a["zoom"], 0.5, 8))
    return "PDF 视野锚点超出范围";
  return "";
}

// Adds as a number, so "9" becomes "10". A value that is no valid counter is taken as 0 and gives
// "1".
std::string next_counter(const Json& value) {
  return std::to_string(counter(value).value_or(0) + 1);
}

// The lease rules of a move and a renew: the caller leads with this connection and lease term,
// names the current control epoch, and the lease has not run out (at its end it is over).
bool holds_lease(const Json& view, const std::string& who, const Json& body, std::int64_t now) {
  // Without a controller nobody holds the lease. An expiry that is missing or cannot be parsed
  // counts as run out.
  const Json controller = view.value("controller", Json());
  if (!controller.is_object()) return false;
  const auto expires = parse_rfc3339_ms(controller.value("expiresAt", std::string()));
  return controller.value("participantId", Json()) == who &&
         controller.value("participantVersion", Json()) == "1" &&
         controller.value("connectionId", Json()) == body.value("connectionId", Json()) &&
         controller.value("leaseTerm", Json()) == body.value("leaseTerm", Json()) &&
         body.value("controlEpoch", Json()) == view.value("controlEpoch", Json()) && expires &&
         now < *expires;
}

// The sample class's PDF that the service starts with, read from its first page's middle and
// controlled by nobody, so that the PDF view self-check runs against a service as it starts.
Json sample_view() {
  // There is no controller member, so holds_lease refuses everyone until a handover that names
  // control epoch "0" sets one.
  return Json{{"instanceId", kSampleViewInstance},
              {"assetVersionId", "41a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8"},
              {"classSessionId", kSampleViewRoom},
              {"revision", "0"},
              {"controlEpoch", "0"},
              {"sequence", "0"},
              {"anchor",
               {{"pageId", "11111111-2222-4333-8444-555555555555"},
                {"point", {{"x", 0.5}, {"y", 0.5}}},
                {"viewport", {{"x", 0.5}, {"y", 0.5}}},
                {"zoom", 1.0}}}};
}

// The groups are the tenant, the room and the instance. The POST route appends a fourth for the
// verb, so a group added here would shift the handlers' indexes.
const std::string kViewPath =
    R"(/asset-api/v1/tenants/([^/]+)/classrooms/([^/]+)/materials/([^/]+)/view)";

}  // namespace

void add_pdf_view_routes(Routes& routes, State& state, bool test_controls) {
  {
    // Runs at registration, with or without the test controls, and puts the sample view back to
    // its starting state.
    PdfViews& views = pdf_views();
    std::lock_guard lock(views.mutex);
    views.views[{kSampleViewRoom, kSampleViewInstance}] = sample_view();
  }
  // {"reset": true, "views": [State, ...], "nowMs": n, "advanceMs": n, "systemClock": true}:
  // forgets every view (with "reset"), stores the views under their classSessionId and
  // instanceId, and sets or moves the view clock. GET gives {"views", "nowMs"}.
  if (test_controls) {
    routes.control(
        "POST", "/_control/pdf-views", [](const httplib::Request& req, httplib::Response& res) {
          auto spec = json_body(req, res);
          if (!spec) return;
          if (!spec->is_object())
            return send_message(res, 400, "pdf view control must be an object");
          PdfViews& views = pdf_views();
          std::lock_guard lock(views.mutex);
          // Cleared before the size check, so that a reset leaves the whole limit to the new
          // views.
          if (spec->value("reset", false)) views.views.clear();
          const Json seeded = spec->value("views", Json::array());
          // Adds the stored and the sent views, so a sent view that would replace a stored one
          // still counts towards the limit.
          if (!seeded.is_array() || views.views.size() + seeded.size() > kMaxViews)
            return send_message(res, 400, "views must be an array of at most 10000");
          for (const Json& view : seeded) {
            if (!view.is_object() || !view.value("classSessionId", Json()).is_string() ||
                !view.value("instanceId", Json()).is_string())
              return send_message(res, 400, "a view needs classSessionId and instanceId");
            views.views[{view["classSessionId"].get<std::string>(),
                         view["instanceId"].get<std::string>()}] = view;
          }
          // The order matters: nowMs 1000 with advanceMs 500 gives 1500. An advance alone starts
          // from the current time and leaves the clock fixed there. A value of the wrong type
          // throws and is answered with 400.
          try {
            if (spec->value("systemClock", false)) views.now_ms.reset();
            if (spec->contains("nowMs")) views.now_ms = (*spec)["nowMs"].get<std::int64_t>();
            if (spec->contains("advanceMs"))
              views.now_ms = now_of(views) + (*spec)["advanceMs"].get<std::int64_t>();
          } catch (const Json::exception& e) {
            return send_message(res, 400, e.what());
          }
          res.status = 204;
        });
    routes.control("GET", "/_control/pdf-views",
                   [](const httplib::Request&, httplib::Response& res) {
                     PdfViews& views = pdf_views();
                     std::lock_guard lock(views.mutex);
                     Json list = Json::array();
                     for (const auto& [_, view] : views.views) list.push_back(view);
                     send_json(res, 200, Json{{"views", list}, {"nowMs", now_of(views)}});
                   });
  }

  routes.get(kViewPath, [&state](const httplib::Request& req, httplib::Response& res) {
    if (!require_login(state, req, res)) return;
    {
      std::lock_guard lock(state.mutex);
      if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
    }
    PdfViews& views = pdf_views();
    std::lock_guard lock(views.mutex);
    const auto found = views.views.find({req.matches[2], req.matches[3]});
    if (found == views.views.end()) return send_message(res, 404, "PDF 已移除");
    send_json(res, 200, found->second);
  });

  routes.post(kViewPath + R"((/renew|/control)?)", [&state](const httplib::Request& req,
                                                            httplib::Response& res) {
    auto who = require_login(state, req, res);
    if (!who) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["connectionId"].is_string() ||
        !(*body)["leaseTerm"].is_string())
      return send_message(res, 422, "PDF 视野请求无效");
    const std::string room = req.matches[2];
    // Empty when the optional group did not match, which means a move.
    const std::string verb = req.matches[4];
    // Filled under state.mutex for use after its release. With no ownerParticipantId it stays
    // empty, and the handover then leaves the view without a controller.
    std::optional<std::string> owner_connection;
    std::string owner_term;
    {
      std::lock_guard lock(state.mutex);
      if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
      const auto found = state.realtime.find(room);
      // Only a connection this caller's own join handed out may act.
      if (found == state.realtime.end()) return send_message(res, 403, "连接不属于当前用户");
      const RealtimeClass& joined = found->second;
      const auto owner = joined.connection_owner.find((*body)["connectionId"].get<std::string>());
      if (owner == joined.connection_owner.end() || owner->second != who->user_id ||
          (*body)["leaseTerm"] != lease_term_of(joined, owner->first))
        return send_message(res, 403, "连接不属于当前用户");
      if (verb == "/control" && (*body)["ownerParticipantId"].is_string()) {
        const std::string target = (*body)["ownerParticipantId"];
        bool known = false;
        // An unknown participant is refused with 422, a known one without a connection with 409.
        for (const Json& p : joined.participants) known |= p.value("id", std::string()) == target;
        if (!known) return send_message(res, 422, "控制者不存在");
        const auto connection = joined.connection_of.find(target);
        if (connection == joined.connection_of.end())
          return send_message(res, 409, "控制者尚未连接");
        owner_connection = connection->second;
        owner_term = lease_term_of(joined, connection->second);
      }
    }
    PdfViews& views = pdf_views();
    std::lock_guard lock(views.mutex);
    const auto found = views.views.find({room, req.matches[3]});
    if (found == views.views.end()) return send_message(res, 404, "PDF 已移除");
    // Work goes on in a copy, so a refusal further down leaves the stored view untouched.
    Json view = found->second;
    const std::int64_t now = now_of(views);
    if (verb == "/control") {
      if (who->role != "teacher") return send_message(res, 403, "只有老师可以转交阅读控制");
      // If two teachers both read epoch "3", the first handover makes it "4" and the second gets
      // 409 instead of undoing the first.
      if (body->value("expectedControlEpoch", Json()) != view["controlEpoch"])
        return send_message(res, 409, "阅读控制权已变化");
      view["controlEpoch"] = next_counter(view["controlEpoch"]);
      // The new controller counts from the start again, so its first move may use "1".
      view["sequence"] = "0";
      view.erase("controller");
      // The lease runs 30 seconds from now: granted at 1000 ms it ends at 31000, so 30999 still
      // holds and 31000 does not.
      if (owner_connection)
        view["controller"] = Json{{"participantId", (*body)["ownerParticipantId"]},
                                  {"participantVersion", "1"},
                                  {"connectionId", *owner_connection},
                                  {"leaseTerm", owner_term},
                                  {"expiresAt", rfc3339_ms(now + kLeaseMs)}};
    } else {
      // The former_controller_writes switch lets a caller through who fails the lease check.
      if (!holds_lease(view, who->user_id, *body, now) &&
          !check_switches().former_controller_writes.load())
        return send_message(res, 409, "阅读控制权已失效");
      if (verb == "/renew") {
        // A renewal raises the revision too, so the next one must name the revision from this
        // answer.
        if (body->value("expectedViewRevision", Json()) != view["revision"])
          return send_message(res, 409, "PDF 视野已变化");
        view["controller"]["expiresAt"] = rfc3339_ms(now + kLeaseMs);
      } else {
        const Json anchor = body->value("anchor", Json());
        if (const std::string refusal = anchor_refusal(anchor); !refusal.empty())
          return send_message(res, 422, refusal);
        const auto sequence = counter(body->value("sequence", Json()));
        if (!sequence) return send_message(res, 422, "阅读序号无效");
        // The same step again (a resend) gets the view as it stands.
        if (body->value("sequence", Json()) == view["sequence"] && anchor == view["anchor"] &&
            !check_switches().resend_new_revision.load())
          return send_json(res, 200, view);
        // Compared as numbers: with "9" stored, "10" or "15" is accepted, while "8", or "9" with
        // another anchor, gets 409. Either switch turns this refusal off.
        if (*sequence <= counter(view["sequence"]).value_or(0) &&
            !check_switches().former_controller_writes.load() &&
            !check_switches().resend_new_revision.load())
          return send_message(res, 409, "阅读序号过期");
        view["sequence"] = (*body)["sequence"];
        view["anchor"] = anchor;
      }
    }
    // Reached by each accepted move, renewal and handover, but not by a resend, which has returned
    // above with the revision unchanged.
    view["revision"] = next_counter(view["revision"]);
    found->second = view;
    send_json(res, 200, view);
  });
}

}  // namespace local_service
