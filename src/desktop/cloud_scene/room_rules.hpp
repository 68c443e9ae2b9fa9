#pragma once
// How a room state's records read for the shared board view: decimal revisions, rights, the
// call-picture bindings and the identity under which this client holds reading leases.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/room/room_client.hpp"
#include "core/model/pdf_view.hpp"

namespace cloud_scene {

// participant id -> (provider room id, vendor user id)
using VideoBindings = std::map<base::Uuid, std::pair<std::string, std::string>>;

// A decimal text of 64 bits ("+" accepted); none for anything else.
std::optional<std::uint64_t> decimal(const base::json::Json& value);
// A revision as the merges compare it: invalid or missing is 0.
std::uint64_t revision_or_zero(const base::json::Json& record, std::string_view key);
// A text in any standard UUID form.
std::optional<base::Uuid> uuid_text(const base::json::Json& value);
// The member, or null when the value is no object or lacks it.
const base::json::Json& member(const base::json::Json& value, std::string_view key);
// Only the boolean true counts.
bool flag(const base::json::Json& value, std::string_view key);

VideoBindings video_bindings(const base::json::Json& participants,
                             const base::json::Json& media_plan);
// Same size and every new entry found in the old with the same two texts.
bool same_bindings(const VideoBindings& a, const VideoBindings& b);

std::optional<model::pdf_view::LeaseIdentity> lease_identity(const base::json::Json& participant,
                                                             const control::room::RoomHandle& room);

}  // namespace cloud_scene
