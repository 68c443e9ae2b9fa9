// The service side of a running class beside its event stream: the teacher's checkpoint
// writes and the leave call, with switches and counters for tests.
#include <chrono>
#include <thread>

#include "class_rights.hpp"
#include "lesson_ends.hpp"
#include "media_rights.hpp"
#include "routes.hpp"

namespace local_service {
// The class's delay switch, read under the lock and slept outside it.
void wait_for_class_switch(State& state, const std::string& session) {
  std::int64_t delay = 0;
  {
    std::lock_guard lock(state.mutex);
    // Looking up the delay creates the class record if the session has none yet, and past 10,000
    // classes drops the oldest, so even this read needs the lock.
    delay = class_of(state, session).delay_ms;
  }
  // Zero or a negative delay means no wait. With the lock already released, a class with a delay
  // of 2000 holds up only its own callers for two seconds, not the whole service.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

void add_realtime_service_routes(Routes& routes, State& state) {
  // {"connectionId", "leaseTerm", "checkpoint": {"connectionId", "leaseTerm", "checkpoint": doc}}
  routes.put(
      R"(/v1/tenants/([^/]+)/sessions/([^/]+)/realtime/checkpoint)",
      [&state](const httplib::Request& req, httplib::Response& res) {
        const auto who = require_login(state, req, res);
        if (!who) return;
        auto body = json_body(req, res);
        if (!body) return;
        const std::string session = req.matches[2];
        // Must come before this handler takes state.mutex, as the wait locks it itself. It also
        // comes before the body's fields are checked, so a write refused with 422 is delayed too.
        wait_for_class_switch(state, session);
        // Both pointers look into body and copy nothing; a missing or wrongly shaped level leaves
        // document null, which the check below turns into a 422.
        const Json* outer =
            body->is_object() && body->contains("checkpoint") ? &(*body)["checkpoint"] : nullptr;
        const Json* document =
            outer != nullptr && outer->is_object() && outer->contains("checkpoint")
                ? &(*outer)["checkpoint"]
                : nullptr;
        // The object test comes first because indexing by key throws on an array or a string. A
        // missing key reads as null and so fails is_string.
        if (!body->is_object() || !(*body)["connectionId"].is_string() ||
            !(*body)["leaseTerm"].is_string() || document == nullptr || !document->is_object())
          return send_message(res, 422, "恢复点请求无效");
        // Only the teacher's own document ends the lesson (no other write is stored).
        const bool ended = document->value("session", Json::object()).value("status", Json()) ==
                           kEndedLessonStatus;
        {
          // This scope ends before the media rights and the session lookup below, so neither runs
          // with the state locked.
          std::lock_guard lock(state.mutex);
          if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
          RealtimeClass& room = class_of(state, session);
          // Refused writes return before the counters, so "puts" counts only writes that passed
          // this check.
          if (const auto refusal =
                  checkpoint_write_refusal(room, *who, (*body)["connectionId"].get<std::string>(),
                                           (*body)["leaseTerm"].get<std::string>()))
            return send_message(res, refusal->status, refusal->message);
          // Counted before the failPut switch is read: a write answered with 503 still adds one to
          // "puts" and one entry to "writes", while the stored checkpoint and last sequence stay
          // as they were.
          room.puts += 1;
          room.writes.emplace_back("put");
          if (room.fail_put) return send_message(res, 503, "恢复点暂时无法保存");
          room.checkpoint = *document;
          // A document without a sequence resets this to null, so it never shows the sequence of
          // an earlier checkpoint.
          room.last_sequence = document->contains("sequence") ? (*document)["sequence"] : Json();
        }
        // The rights a teacher's document holds reach the media server too.
        apply_media_rights(state, session, *document);
        // The classroom's lock is never taken under the state's.
        if (ended) {
          const auto opening = class_session_lesson(session);
          // A second, separate lock: other requests may have changed the state since the
          // checkpoint was stored.
          std::lock_guard lock(state.mutex);
          if (opening) mark_lesson_ended(state, opening->lesson, session, opening->opened_ms);
        }
        send_json(res, 200, Json{{"saved", true}});
      });
  routes.post(R"(/v1/tenants/([^/]+)/sessions/([^/]+)/realtime/leave)",
              [&state](const httplib::Request& req, httplib::Response& res) {
                const auto who = require_login(state, req, res);
                if (!who) return;
                auto body = json_body(req, res);
                if (!body) return;
                const std::string session = req.matches[2];
                wait_for_class_switch(state, session);
                std::lock_guard lock(state.mutex);
                if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
                RealtimeClass& room = class_of(state, session);
                // Only a connection's own user marks it gone.
                const bool names_connection =
                    body->is_object() && (*body)["connectionId"].is_string();
                // A leave that names no connection skips this check; it is counted and answered,
                // but changes no device's entry.
                if (names_connection &&
                    !owns_connection(room, *who, (*body)["connectionId"].get<std::string>()))
                  return send_message(res, 403, "连接不属于当前用户");
                room.leaves += 1;
                room.writes.emplace_back("leave");
                if (names_connection) {
                  const std::string connection = (*body)["connectionId"];
                  // The map is keyed by device, so the entry is found by its value. If a device
                  // joined as c1 and then as c2, its entry holds c2, and a late leave for c1
                  // removes nothing.
                  std::erase_if(room.live_connection_of_device,
                                [&](const auto& entry) { return entry.second == connection; });
                  state.realtime_changed.notify_all();
                }
                send_json(res, 200, Json{{"left", true}});
              });
}

void add_realtime_service_control_routes(Routes& routes, State& state) {
  // {"session", "failPut", "forbidden", "delayMs"}: the class's switches; members not given are
  // left as they were.
  routes.control("POST", "/_control/realtime-service",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (!spec->is_object() || !(*spec)["session"].is_string())
                     return send_message(res, 400, "switches need their session");
                   std::lock_guard lock(state.mutex);
                   // Creates the class when needed, so a test can set switches before anyone
                   // joins; the first join then finds this same record.
                   RealtimeClass& room = class_of(state, (*spec)["session"].get<std::string>());
                   try {
                     // The current value is the default: {"session": "s", "delayMs": 200} changes
                     // the delay alone. A value of the wrong type throws and is answered with 400.
                     room.fail_put = spec->value("failPut", room.fail_put);
                     room.forbidden = spec->value("forbidden", room.forbidden);
                     room.delay_ms = spec->value("delayMs", room.delay_ms);
                   } catch (const std::exception& e) {
                     return send_message(res, 400, e.what());
                   }
                   res.status = 204;
                 });
  // ?session=…: {"puts", "leaves", "probes", "writes", "lastSequence", "checkpoint",
  // "rejoins"}.
  routes.control("GET", "/_control/realtime-service",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   const std::string session = req.get_param_value("session");
                   // An absent parameter reads as an empty string, so both cases are refused here.
                   if (session.empty()) return send_message(res, 400, "which session?");
                   std::lock_guard lock(state.mutex);
                   // A session not seen before gets a new record and is answered with its starting
                   // values, not a 404.
                   const RealtimeClass& room = class_of(state, session);
                   send_json(res, 200,
                             Json{{"puts", room.puts},
                                  {"leaves", room.leaves},
                                  {"probes", room.probes},
                                  {"writes", room.writes},
                                  {"lastSequence", room.last_sequence},
                                  {"checkpoint", room.checkpoint},
                                  {"rejoins", room.rejoins}});
                 });
}

}  // namespace local_service
