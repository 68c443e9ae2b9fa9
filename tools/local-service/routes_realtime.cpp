// The realtime side of a class session: the join answer with a signed identity proof, and the
// teacher's checkpoint. Each class has its own Ed25519 key pair; the service only signs, it never
// orders operations.
#include <chrono>
#include <cstdint>
#include <memory>

#include "class_rights.hpp"
#include "crypto/crypto.hpp"
#include "relay.hpp"
#include "routes.hpp"

namespace local_service {

using crypto::base64;
using crypto::random_bytes;

RealtimeClass& class_of(State& state, const std::string& session) {
  auto [it, fresh] = state.realtime.try_emplace(session);
  if (fresh) {
    state.realtime_order.push_back(session);
    if (state.realtime_order.size() > 10'000) {
      state.realtime.erase(state.realtime_order.front());
      state.realtime_order.pop_front();
    }
    it->second.private_seed = random_bytes(32);
    it->second.public_key = crypto::ed25519_public_key(it->second.private_seed);
    it->second.epoch =
        state.first_media_epoch.empty() ? new_media_epoch() : state.first_media_epoch;
  }
  return it->second;
}

std::string new_media_epoch() {
  // A decimal text, as clients read the media epoch into their live packets.
  std::uint64_t epoch = 0;
  for (const char byte : random_bytes(8)) epoch = (epoch << 8) | static_cast<std::uint8_t>(byte);
  return std::to_string((epoch >> 2) + 1);
}

Json participant_record(const Identity& who) {
  const bool teacher = who.role == "teacher";
  // "userId": whose records (the literacy marks) a class's participant is. A student joins
  // without the board and the materials, which the teacher's one switch grants together: what
  // the teacher's switch shows is what the student may do from the first frame.
  return Json{{"id", who.user_id},
              {"userId", who.user_id},
              {"displayName", who.display_name},
              {"role", who.role},
              {"canPublishAudio", true},
              {"canPublishVideo", true},
              {"canShareScreen", teacher},
              {"canWriteBoard", teacher},
              {"canEditMaterials", teacher},
              {"status", "present"},
              {"version", "1"}};
}

namespace {

// The envelope {"payload", "signature"} over the identity payload, bent as the switches say.
Json identity_envelope(const RealtimeClass& room, const IdentitySwitches& switches,
                       const Identity& who, const std::string& session,
                       const std::string& connection, const std::string& lease_term) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  Json payload = Json::object();
  if (!switches.no_sender) payload["sender"] = media_user_id(who.user_id);
  payload["room"] = switches.foreign_room ? new_uuid() : session;
  payload["epoch"] = room.epoch;
  payload["expires"] = switches.expired ? now - 60 : now + 3600;
  // The whole record, so that a peer that learns of this participant from its hello holds the
  // same rights and presence as the join snapshot would have given it.
  payload["participant"] = participant_record(who);
  payload["connection"] = Json{{"id", connection}, {"leaseTerm", lease_term}};
  const std::string bytes = payload.dump();
  const std::string seed = switches.other_key ? random_bytes(32) : room.private_seed;
  std::string text = base64(bytes);
  if (switches.broken_padding) {
    while (!text.empty() && text.back() == '=') text.pop_back();
    if (text.size() % 4 == 0) text += "=";  // no padding was due: one too many instead
  }
  return Json{{"payload", text}, {"signature", base64(crypto::ed25519_sign(seed, bytes))}};
}

// The device's lease term for this join: its earlier one, or "1" for a new device; a device
// whose connection was cut gets the next term only with the fault switch on. Records it.
std::string join_lease_term(RealtimeClass& room, const std::string& device,
                            const std::string& connection) {
  std::string term = "1";
  if (const auto known = room.lease_of_device.find(device); known != room.lease_of_device.end())
    term = known->second;
  if (const auto live = room.live_connection_of_device.find(device);
      live != room.live_connection_of_device.end() &&
      room.closed_connections.contains(live->second))
    room.rejoins += 1;
  if (room.cut_devices.erase(device) != 0 && check_switches().new_lease_after_disconnect.load())
    term = std::to_string(std::stoull(term) + 1);
  if (room.live_connection_of_device.size() >= 10'000) room.live_connection_of_device.clear();
  if (room.closed_connections.size() >= 10'000) room.closed_connections.clear();
  room.live_connection_of_device[device] = connection;
  if (room.lease_of_device.size() >= 10'000) room.lease_of_device.clear();
  if (room.lease_of_connection.size() >= 10'000) room.lease_of_connection.clear();
  room.lease_of_device[device] = term;
  room.lease_of_connection[connection] = term;
  return term;
}

}  // namespace

std::string lease_term_of(const RealtimeClass& room, const std::string& connection) {
  const auto found = room.lease_of_connection.find(connection);
  return found == room.lease_of_connection.end() ? "1" : found->second;
}

void add_realtime_routes(Routes& routes, State& state) {
  routes.post(R"(/v1/tenants/([^/]+)/sessions/([^/]+)/realtime/join)",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto who = require_login(state, req, res);
                if (!who) return;
                auto body = json_body(req, res);
                if (!body) return;
                if (!body->is_object() || !(*body)["deviceId"].is_string() ||
                    !(*body)["takeOver"].is_boolean())
                  return send_message(res, 422, "加入请求无效");
                if (auto refusal = classroom_join_refusal(req.matches[2]))
                  return send_message(res, 409, *refusal);
                const std::string provider_room = classroom_provider_room();
                Json session_record{{"id", req.matches[2].str()}, {"status", "live"}};
                // The class's lesson, as the recordings of the class are listed under it.
                if (const auto opening = class_session_lesson(req.matches[2]);
                    opening && !opening->lesson.empty())
                  session_record["lessonId"] = opening->lesson;
                if (Json policy = classroom_session_policy(req.matches[2]); policy.is_object())
                  session_record["policy"] = std::move(policy);
                std::lock_guard lock(state.mutex);
                if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
                const std::string session = req.matches[2];
                RealtimeClass& room = class_of(state, session);
                bool listed = false;
                for (const Json& record : room.participants)
                  listed |= record.value("id", std::string()) == who->user_id;
                if (!listed) room.participants.push_back(participant_record(*who));
                const std::string connection = new_uuid();
                if (room.connection_owner.size() >= 10'000) room.connection_owner.clear();
                room.connection_owner[connection] = who->user_id;
                room.connection_of[who->user_id] = connection;
                const std::string device = (*body)["deviceId"].get<std::string>();
                const std::string term = join_lease_term(room, device, connection);
                if (room.member_of_connection.size() >= 10'000) {
                  room.member_of_connection.clear();
                  room.newest_connection_of_member.clear();
                }
                room.member_of_connection[connection] = {who->user_id, device};
                room.newest_connection_of_member[{who->user_id, device}] = connection;
                state.realtime_changed.notify_all();
                Json snapshot = Json{{"session", std::move(session_record)},
                                     {"participants", room.participants},
                                     {"mediaPlan",
                                      {{"mediaEpoch", room.epoch},
                                       {"provider", "trtc"},
                                       {"providerRoomId", provider_room},
                                       {"status", "active"}}}};
                send_json(res, 200,
                          Json{{"publicKey", base64(room.public_key)},
                               {"identity", identity_envelope(room, state.identity_switches, *who,
                                                              session, connection, term)},
                               {"snapshot", std::move(snapshot)}});
              });
  routes.get(R"(/v1/tenants/([^/]+)/sessions/([^/]+)/realtime/checkpoint)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               const auto who = require_login(state, req, res);
               if (!who) return;
               const bool keyed = classroom_checkpoint_key();
               std::lock_guard lock(state.mutex);
               if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
               // The saved board and chat are the class's: only those its join listed read them.
               const auto found = state.realtime.find(req.matches[2]);
               if (found == state.realtime.end() || !class_member(found->second, *who))
                 return send_message(res, 403, "你不在这堂课中");
               if (!keyed) return send_json(res, 200, Json::object());
               send_json(res, 200, Json{{"checkpoint", found->second.checkpoint}});
             });
}

void add_realtime_control_routes(Routes& routes, State& state) {
  // {"otherKey", "expired", "foreignRoom", "brokenPadding", "noSender"}: the proofs of the next
  // joins; members not given are false.
  routes.control("POST", "/_control/realtime-identity",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (!spec->is_object())
                     return send_message(res, 400, "identity switches must be an object");
                   IdentitySwitches switches;
                   try {
                     switches.other_key = spec->value("otherKey", false);
                     switches.expired = spec->value("expired", false);
                     switches.foreign_room = spec->value("foreignRoom", false);
                     switches.broken_padding = spec->value("brokenPadding", false);
                     switches.no_sender = spec->value("noSender", false);
                   } catch (const std::exception& e) {
                     return send_message(res, 400, e.what());
                   }
                   std::lock_guard lock(state.mutex);
                   state.identity_switches = switches;
                   res.status = 204;
                 });
  // {"session", "sender"}: a relay ticket for any sender id of a class, as a grant would carry;
  // {"address", "ticket", "key"}. 409 when the class has its 64 senders, 404 without a relay.
  routes.control(
      "POST", "/_control/relay/ticket",
      [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (!spec->is_object() || !(*spec)["session"].is_string() || !(*spec)["sender"].is_string())
          return send_message(res, 400, "a ticket needs its session and sender");
        if (state.relay == nullptr) return send_message(res, 404, "no relay");
        const auto grant = state.relay->issue((*spec)["session"], (*spec)["sender"]);
        if (!grant) return send_message(res, 409, "the class has all its senders");
        send_json(
            res, 200,
            Json{{"address", grant->address}, {"ticket", grant->ticket}, {"key", grant->key}});
      });
  // The relay's counters.
  routes.control("GET", "/_control/relay",
                 [&state](const httplib::Request&, httplib::Response& res) {
                   if (state.relay == nullptr) return send_message(res, 404, "no relay");
                   send_json(res, 200, state.relay->stats());
                 });
  // {"session", "checkpoint"}: stores a class's checkpoint as the teacher's writes will.
  routes.control("POST", "/_control/realtime-checkpoint",
                 [&state](const httplib::Request& req, httplib::Response& res) {
                   auto spec = json_body(req, res);
                   if (!spec) return;
                   if (!spec->is_object() || !(*spec)["session"].is_string())
                     return send_message(res, 400, "a checkpoint needs its session");
                   std::lock_guard lock(state.mutex);
                   class_of(state, (*spec)["session"].get<std::string>()).checkpoint =
                       (*spec)["checkpoint"];
                   res.status = 204;
                 });
}

}  // namespace local_service
