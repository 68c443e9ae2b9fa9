// A lesson's class session as the room client opens it: the active session, opening one, the
// media grant, the lesson stage and the material requests of the board; and the switches that
// bend the realtime join and checkpoint. Tests steer it through /_control/classroom.
#include <chrono>
#include <ctime>
#include <set>

#include "asset_records.hpp"
#include "crypto/crypto.hpp"
#include "lesson_ends.hpp"
#include "relay.hpp"
#include "routes.hpp"
#include "utc_text.hpp"

namespace local_service {
namespace {

struct ClassroomSwitches {
  bool race_open = false;         // a POST "sessions" finds the lesson opened meanwhile: 409
  std::string refuse_join;        // "once", or "reopen": refused once, the second time after
                                  // the lesson got another session
  bool checkpoint_key = true;     // the checkpoint answer carries "checkpoint"
  std::int64_t expires_in = 120;  // the grant's lifetime, seconds after the Date header
  std::string date = "now";       // the grant answer's Date: "now", "none" or "bad"
  std::optional<std::string> vendor_user_id;  // none: the caller's own media user id
  std::string provider_room_id = "room_e1f2a3b4";
  Json grant = Json::object();             // members that replace the grant's
  std::optional<std::string> manifest_id;  // the material answer's manifestId
  bool item = true;                        // the material answer carries "item"
  std::string kind = "image";
};

struct Classroom {
  std::mutex mutex;
  ClassroomSwitches switches;
  std::map<std::string, Json> active;             // lesson -> session
  std::map<std::string, Json> sessions;           // id -> session
  std::map<std::string, std::int64_t> opened_ms;  // id -> when it was opened
  std::map<std::string, std::string> stages;
  std::map<std::string, std::string> room_keys;  // media room -> its map key (the room's pin)
  bool refused = false;
};

Classroom& classroom() {
  static Classroom room;
  return room;
}

std::int64_t unix_ms_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Json open(Classroom& room, const std::string& lesson, const Json& policy) {
  Json session{{"id", new_uuid()}, {"lessonId", lesson}, {"status", "live"}, {"policy", policy}};
  room.active[lesson] = session;
  room.sessions[session["id"].get<std::string>()] = session;
  room.opened_ms[session["id"].get<std::string>()] = unix_ms_now();
  return session;
}

void read_switches(const Json& spec, ClassroomSwitches& s) {
  s = ClassroomSwitches{};
  s.race_open = spec.value("raceOpen", false);
  s.refuse_join = spec.value("refuseJoin", "");
  s.checkpoint_key = spec.value("checkpointKey", true);
  s.expires_in = spec.value("expiresIn", std::int64_t{120});
  s.date = spec.value("date", s.date);
  if (spec.contains("vendorUserId")) s.vendor_user_id = spec["vendorUserId"].get<std::string>();
  s.provider_room_id = spec.value("providerRoomId", s.provider_room_id);
  if (spec.contains("grant")) s.grant = spec["grant"];
  if (spec.contains("manifestId")) s.manifest_id = spec["manifestId"].get<std::string>();
  s.item = spec.value("item", true);
  s.kind = spec.value("kind", s.kind);
}

const std::string kTenantPath = R"(/v1/tenants/([^/]+)/)";
const std::string kSessionPath = kTenantPath + R"(sessions/([^/]+))";

}  // namespace

std::optional<std::string> active_class_session(const std::string& lesson) {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  const auto found = room.active.find(lesson);
  if (found == room.active.end()) return std::nullopt;
  return found->second.value("id", std::string());
}

std::optional<std::string> classroom_join_refusal(const std::string& session) {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  if (room.switches.refuse_join.empty() || room.refused) return std::nullopt;
  room.refused = true;
  const auto found = room.sessions.find(session);
  if (room.switches.refuse_join == "reopen" && found != room.sessions.end())
    open(room, found->second["lessonId"], found->second["policy"]);
  return "课堂连接已被占用";
}

bool classroom_checkpoint_key() {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  return room.switches.checkpoint_key;
}

std::string classroom_provider_room() {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  return room.switches.provider_room_id;
}

void set_classroom_provider_room(const std::string& room_id) {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  room.switches.provider_room_id = room_id;
}

std::optional<SessionOpening> class_session_lesson(const std::string& session) {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  const auto found = room.sessions.find(session);
  if (found == room.sessions.end()) return std::nullopt;
  const auto opened = room.opened_ms.find(session);
  return SessionOpening{found->second.value("lessonId", std::string()),
                        opened == room.opened_ms.end() ? 0 : opened->second};
}

Json classroom_session_policy(const std::string& session) {
  Classroom& room = classroom();
  std::lock_guard lock(room.mutex);
  const auto found = room.sessions.find(session);
  return found == room.sessions.end() ? Json() : found->second.value("policy", Json());
}

std::string media_user_id(const std::string& user_id) {
  std::string id;
  for (const char c : user_id)
    if (c != '-' && id.size() < 32) id += c;
  return id;
}

void add_classroom_routes(Routes& routes, State& state, bool test_controls) {
  // {"raceOpen", "refuseJoin", "checkpointKey", "expiresIn", "date", "vendorUserId",
  // "providerRoomId", "grant", "manifestId", "item", "kind", "mediaEpoch"}: forgets every
  // session and replaces the switches; a media room keeps its map key.
  if (test_controls)
    routes.control("POST", "/_control/classroom",
                   [&state](const httplib::Request& req, httplib::Response& res) {
                     auto spec = json_body(req, res);
                     if (!spec) return;
                     {
                       // The classes joined from now on start under this epoch.
                       std::lock_guard lock(state.mutex);
                       const auto epoch = spec->find("mediaEpoch");
                       state.first_media_epoch = epoch != spec->end() && epoch->is_string()
                                                     ? epoch->get<std::string>()
                                                     : std::string();
                     }
                     Classroom& room = classroom();
                     std::lock_guard lock(room.mutex);
                     read_switches(*spec, room.switches);
                     room.active.clear();
                     room.sessions.clear();
                     room.opened_ms.clear();
                     room.stages.clear();
                     // The media server keeps its rooms, and their pins, across this reset.
                     room.refused = false;
                     res.status = 204;
                   });

  routes.get(
      kTenantPath + R"(lessons/([^/]+)/active-session)",
      [&state](const httplib::Request& req, httplib::Response& res) {
        auto who = require_login(state, req, res);
        if (!who) return;
        std::optional<std::string> active;
        {
          Classroom& room = classroom();
          std::lock_guard lock(room.mutex);
          const auto found = room.active.find(req.matches[2]);
          if (found != room.active.end()) active = found->second.value("id", std::string());
        }
        // A class whose checkpoint says it has ended is no longer active.
        if (active && class_ended(state, *active)) {
          Classroom& room = classroom();
          std::lock_guard lock(room.mutex);
          room.active.erase(req.matches[2]);
        }
        Classroom& room = classroom();
        std::lock_guard lock(room.mutex);
        if (who->role == "student" && check_switches().student_opens_class.load() &&
            !room.active.contains(req.matches[2]))
          open(room, req.matches[2], Json{{"maxParticipants", 2}});
        const auto found = room.active.find(req.matches[2]);
        send_json(res, 200, Json{{"session", found == room.active.end() ? Json() : found->second}});
      });

  routes.post(kTenantPath + "sessions", [&state](const httplib::Request& req,
                                                 httplib::Response& res) {
    if (!require_login(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["lessonId"].is_string() || !(*body)["policy"].is_object())
      return send_message(res, 422, "课堂请求无效");
    const std::string lesson = (*body)["lessonId"];
    {
      // A held lesson opens no second class over the first one's board.
      std::lock_guard lock(state.mutex);
      if (lesson_has_ended(state, lesson)) return send_message(res, 409, "这节课已经下课");
    }
    Classroom& room = classroom();
    std::lock_guard lock(room.mutex);
    if (room.switches.race_open && !room.active.contains(lesson))
      open(room, lesson, (*body)["policy"]);
    if (room.active.contains(lesson)) return send_message(res, 409, "课堂已开启");
    send_json(res, 201, open(room, lesson, (*body)["policy"]));
  });

  routes.post(
      kSessionPath + "/credentials", [&state](const httplib::Request& req, httplib::Response& res) {
        auto who = require_login(state, req, res);
        if (!who) return;
        auto body = json_body(req, res);
        if (!body) return;
        if (!body->is_object() || !(*body)["connectionId"].is_string() ||
            !(*body)["leaseTerm"].is_string())
          return send_message(res, 422, "凭证请求无效");
        Classroom& room = classroom();
        std::lock_guard lock(room.mutex);
        Json grant = state.fixtures.at("session-credentials.no-relay.grant.json");
        const std::time_t now = std::time(nullptr);
        grant["classSessionId"] = req.matches[2];
        grant["participantId"] = who->user_id;
        grant["mediaEpoch"] = (*body)["mediaEpoch"].is_string() ? (*body)["mediaEpoch"] : Json("");
        const std::string media_user = media_user_id(who->user_id);
        grant["vendorUserId"] = room.switches.vendor_user_id.value_or(media_user);
        grant["providerRoomId"] = room.switches.provider_room_id;
        grant["expiresAt"] = utc_text(now + room.switches.expires_in, "%Y-%m-%dT%H:%M:%SZ");
        if (state.relay != nullptr) {
          if (const auto relay = state.relay->issue(req.matches[2], media_user))
            grant["relay"] = {
                {"address", relay->address}, {"ticket", relay->ticket}, {"key", relay->key}};
        }
        // A map key of its own for every grant. A real room checks the key as its pin, and
        // the call hands a renewed key to its later subscriptions, so there one key serves
        // every grant of that room, made with the room.
        grant["privateMapKey"] = "pmk-" + crypto::random_hex(16);
        if (state.janus != nullptr) {
          auto [key, made] = room.room_keys.try_emplace(room.switches.provider_room_id,
                                                        grant["privateMapKey"].get<std::string>());
          grant["privateMapKey"] = key->second;
          (void)made;
        }
        if (state.janus != nullptr) {
          // A real room: the class's VideoRoom with the map key as its pin, this connection's
          // own token (the only one its feeds publish under), and where to reach the server.
          // The test switches below may still replace any of them.
          const std::string room_id = grant["providerRoomId"];
          const std::string user = grant["vendorUserId"];
          std::string error;
          const std::string token = state.janus->grant(room_id, grant["privateMapKey"], user,
                                                       (*body)["connectionId"], &error);
          if (token.empty()) return send_message(res, 503, "媒体服务器不可用");
          state.janus->bind_class(room_id, req.matches[2]);
          grant["token"] = token;
          grant["signalling"] = state.janus->url();
          // The feeds this participant publishes under, signed, and the key that checks everyone's.
          grant["feeds"] = {{"main", state.janus->feed_assignment(room_id, user, 'm')},
                            {"screen", state.janus->feed_assignment(room_id, user, 's')},
                            {"key", state.janus->feed_key()}};
        }
        for (const auto& [key, value] : room.switches.grant.items()) grant[key] = value;
        if (room.switches.date == "now")
          res.set_header("Date", utc_text(now, "%a, %d %b %Y %H:%M:%S GMT"));
        else if (room.switches.date == "bad")
          res.set_header("Date", "yesterday");
        send_json(res, 200, grant);
      });

  const auto stage_answer = [&state](Classroom& room, const std::string& session) {
    Json stage = state.fixtures.at("session-stage.class-stage.json");
    // A class nobody has moved yet is in its first stage.
    const auto found = room.stages.find(session);
    stage["stage"] = found != room.stages.end() ? found->second : std::string("warmup");
    return stage;
  };
  routes.get(kSessionPath + "/stage",
             [&state, stage_answer](const httplib::Request& req, httplib::Response& res) {
               if (!require_login(state, req, res)) return;
               Classroom& room = classroom();
               std::lock_guard lock(room.mutex);
               send_json(res, 200, stage_answer(room, req.matches[2]));
             });
  routes.post(kSessionPath + "/stage", [&state, stage_answer](const httplib::Request& req,
                                                              httplib::Response& res) {
    const auto who = require_login(state, req, res);
    if (!who) return;
    if (who->role != "teacher") return send_message(res, 403, "只有老师可以切换课堂阶段");
    auto body = json_body(req, res);
    if (!body) return;
    static const std::set<std::string> kStages = {"warmup", "review", "teach", "wrapup"};
    if (!body->is_object() || !(*body)["stage"].is_string() ||
        !kStages.contains((*body)["stage"].get<std::string>()))
      return send_message(res, 422, "阶段无效");
    Classroom& room = classroom();
    std::lock_guard lock(room.mutex);
    room.stages[req.matches[2]] = (*body)["stage"];
    send_json(res, 200, stage_answer(room, req.matches[2]));
  });

  routes.post(kSessionPath + "/realtime/material", [&state](const httplib::Request& req,
                                                            httplib::Response& res) {
    if (!require_login(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["preparationSnapshotId"].is_string() ||
        !(*body)["itemId"].is_string())
      return send_message(res, 422, "素材请求无效");
    const std::string item = (*body)["itemId"];
    // A published item of an uploaded asset: its version's own manifest.
    if (auto published = snapshot_item((*body)["preparationSnapshotId"], item)) {
      std::lock_guard lock(state.mutex);
      for (const auto& asset : state.asset_service.assets) {
        if (asset.deleted || asset.version != published->second) continue;
        Json answer{{"manifest", manifest_of(asset)}, {"item", published->first}};
        // Read grants for the renditions asked for, as the asset API's read-grants gives them.
        if (body->contains("renditionIds") && (*body)["renditionIds"].is_array()) {
          Json items = Json::array();
          for (const auto& rendition : (*body)["renditionIds"])
            for (const char* file : {"original", "thumbnail"})
              if (rendition == asset.id + "-" + file)
                items.push_back(Json{
                    {"url",
                     service_origin() + "/store/assets/" + asset.id + "/" + file + "?sig=local"},
                    {"headers",
                     Json::array({Json{{"name", "x-oss-date"}, {"value", "20261227T000000Z"}}})}});
          answer["items"] = std::move(items);
        }
        return send_json(res, 200, answer);
      }
      return send_message(res, 404, "素材版本不存在");
    }
    Classroom& room = classroom();
    std::lock_guard lock(room.mutex);
    Json manifest{{"manifestId", room.switches.manifest_id.value_or("m-" + item)},
                  {"kind", room.switches.kind},
                  {"renditions",
                   Json::array({{{"role", "original"},
                                 {"id", "r-" + item},
                                 {"blob", {{"bytes", 3}, {"sha256", std::string(64, '0')}}}}})}};
    Json answer{{"manifest", std::move(manifest)}};
    if (room.switches.item) answer["item"] = Json{{"id", item}, {"title", "课件"}};
    send_json(res, 200, answer);
  });
}

}  // namespace local_service
