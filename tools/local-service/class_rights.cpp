#include "class_rights.hpp"

#include "routes.hpp"

namespace local_service {

bool class_member(const RealtimeClass& room, const Identity& who) {
  for (const Json& record : room.participants)
    if (record.value("id", std::string()) == who.user_id) return true;
  return false;
}

bool owns_connection(const RealtimeClass& room, const Identity& who,
                     const std::string& connection) {
  const auto owner = room.connection_owner.find(connection);
  return owner != room.connection_owner.end() && owner->second == who.user_id;
}

std::optional<Refusal> checkpoint_write_refusal(const RealtimeClass& room, const Identity& who,
                                                const std::string& connection,
                                                const std::string& lease_term) {
  if (who.role != "teacher") return Refusal{403, "只有老师可以保存课堂"};
  if (!owns_connection(room, who, connection)) return Refusal{403, "连接不属于当前用户"};
  if (lease_term != lease_term_of(room, connection)) return Refusal{409, "连接租约已过期"};
  // After a rejoin of the same member on the same device only its newest connection speaks for
  // the class: a late write of the older one would put back a document the newer one moved past.
  if (const auto member = room.member_of_connection.find(connection);
      member != room.member_of_connection.end()) {
    const auto newest = room.newest_connection_of_member.find(member->second);
    if (newest != room.newest_connection_of_member.end() && newest->second != connection)
      return Refusal{409, "连接已被新的加入取代"};
  }
  return std::nullopt;
}

}  // namespace local_service
