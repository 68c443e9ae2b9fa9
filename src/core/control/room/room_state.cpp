/*
 * Works out the role, the publish rights and the phase of a class from the JSON parts of a copied
 * state. Absent parts read as null, and rights are granted only on explicit true values, so
 * incomplete state gives no permission to publish.
 */
#include "core/control/room/room_state.hpp"

#include <cmath>

namespace control::room {
namespace {

// A static value, because the accessors return references that must outlive the call.
const Json& null_json() {
  static const Json value;
  return value;
}

const Json& status_of(const RoomState& state) {
  return base::json::member_or_null(state.session(), "status");
}

bool is_text(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// Needs both the participant's right and the media plan's flag, each a real boolean: 1 or "true"
// grants nothing.
bool granted(const Json& participant, std::string_view right, const Json& binding,
             std::string_view publish) {
  const Json& allowed = base::json::member_or_null(participant, right);
  const Json& planned = base::json::member_or_null(binding, publish);
  return allowed.is_boolean() && allowed.get<bool>() && planned.is_boolean() && planned.get<bool>();
}

}  // namespace

const Json& RoomState::document_value() const {
  return document ? *document : null_json();
}
const Json& RoomState::scene_value() const {
  return scene ? *scene : null_json();
}
const Json& RoomState::session() const {
  return base::json::member_or_null(document_value(), "session");
}

std::string RoomState::role() const {
  const Json& role = base::json::member_or_null(participant, "role");
  return role.is_string() ? role.get<std::string>() : std::string();
}

PublishPermissions RoomState::publish_permissions() const {
  if (!joined) return {};
  // While the end is unconfirmed the rights stay, so publishing is not cut off by an end that may
  // not hold.
  if (is_text(status_of(*this), "ended") && !end_unconfirmed) return {};
  const Json& plan = base::json::member_or_null(document_value(), "mediaPlan");
  const Json& bindings = base::json::member_or_null(plan, "bindings");
  if (!bindings.is_array()) return {};
  const Json& id = base::json::member_or_null(participant, "id");
  for (const Json& binding : bindings) {
    // The first binding with the participant's id decides; later ones for the same id are not
    // looked at.
    if (!base::json::strict_equal(base::json::member_or_null(binding, "participantId"), id))
      continue;
    return {granted(participant, "canPublishAudio", binding, "publishAudio"),
            granted(participant, "canPublishVideo", binding, "publishVideo"),
            granted(participant, "canShareScreen", binding, "publishScreen")};
  }
  return {};
}

bool RoomState::is_solo() const {
  const Json& policy = base::json::member_or_null(session(), "policy");
  const Json& most = base::json::member_or_null(policy, "maxParticipants");
  if (most.is_number_unsigned()) return most.get<std::uint64_t>() == 1;
  if (most.is_number_integer()) return most.get<std::int64_t>() == 1;
  return false;
}

bool RoomState::is_ended() const {
  return is_text(status_of(*this), "ended") && !end_unconfirmed;
}

// Ignores end_unconfirmed, so an unconfirmed "ended" is neither open nor ended. A missing status
// counts as open.
bool RoomState::is_open() const {
  const Json& status = status_of(*this);
  return !is_text(status, "ended") && !is_text(status, "ending");
}

bool viewport_kept(const Viewport& v, std::string_view role) {
  if (role != "teacher") return false;
  // Both bounds are inclusive: a height of 1 passes and 0.5 does not. A default Viewport has width
  // 0 and is therefore never kept.
  const auto within = [](float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
  };
  return within(v.x, -1'000'000.0f, 1'000'000.0f) && within(v.y, -1000.0f, 20000.0f) &&
         within(v.width, 1.0f, 100000.0f) && within(v.height, 1.0f, 100000.0f);
}

}  // namespace control::room
