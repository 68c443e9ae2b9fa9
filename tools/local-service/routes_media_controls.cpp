// The two-process media check's control of the class's media room: the launcher dismisses the
// room (everyone in the call is told it is gone) and asks whether a room is still there.
#include "janus/janus_child.hpp"
#include "routes.hpp"

namespace local_service {

void add_media_control_routes(Routes& routes, State& state) {
  // {"room": id} or {} for the class's current room: destroys it on the media server.
  routes.control("POST", "/_control/media/dismiss",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (state.janus == nullptr)
                     return send_message(res, 409, "no media server runs beside this service");
                   const std::string room = spec->is_object() && (*spec)["room"].is_string()
                                                ? (*spec)["room"].get<std::string>()
                                                : classroom_provider_room();
                   std::string error;
                   if (!state.janus->destroy_room(room, &error))
                     return send_message(res, 502, error);
                   send_json(res, 200, Json{{"room", room}, {"dismissed", true}});
                 });
  // {"room": id}: {"exists": bool, "participants": how many are in it} as the media server
  // answers.
  routes.control(
      "POST", "/_control/media/room",
      [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (state.janus == nullptr)
          return send_message(res, 409, "no media server runs beside this service");
        const std::string room = spec->is_object() && (*spec)["room"].is_string()
                                     ? (*spec)["room"].get<std::string>()
                                     : classroom_provider_room();
        const auto exists = state.janus->room_exists(room);
        if (!exists) return send_message(res, 502, "the media server did not answer");
        const auto in_room = *exists ? state.janus->participants(room) : std::nullopt;
        send_json(res, 200,
                  Json{{"room", room}, {"exists", *exists}, {"participants", in_room.value_or(0)}});
      });
}

}  // namespace local_service
