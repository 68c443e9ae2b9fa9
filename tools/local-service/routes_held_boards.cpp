// A held lesson's board as its class left it: the teacher's last saved document of the class,
// read-only, for the course's members.
#include "lesson_members.hpp"
#include "routes.hpp"

namespace local_service {

void add_held_board_routes(Routes& routes, State& state) {
  routes.get(R"(/v1/tenants/([^/]+)/lessons/([^/]+)/held-board)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               const auto who = require_login(state, req, res);
               if (!who) return;
               std::lock_guard lock(state.mutex);
               if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
               const std::string lesson = req.matches[2];
               if (!lesson_member(state, lesson, *who)) return send_message(res, 403, kNotAMember);
               const auto held = state.classes.ended_lessons.find(lesson);
               if (held == state.classes.ended_lessons.end())
                 return send_message(res, 404, "这节课还没有上过");
               const auto room = state.realtime.find(held->second.session);
               const Json document =
                   room == state.realtime.end() ? Json() : room->second.checkpoint;
               // Ended by a class whose document never reached the service: nothing to show.
               if (!document.is_object()) return send_message(res, 404, "这节课的板书没有保存");
               send_json(res, 200,
                         Json{{"lessonId", lesson},
                              {"sessionId", held->second.session},
                              {"startedAt", held->second.started_ms},
                              {"endedAt", held->second.ended_ms},
                              {"document", document}});
             });
}

}  // namespace local_service
