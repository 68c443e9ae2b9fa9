#pragma once
#include <optional>
#include <string>

#include "core/base/json.hpp"

namespace transport::loopback {

// The media vendor user id of the local participant: in the room document's "mediaPlan"
// "bindings", the first binding whose "participantId" equals the participant record's "id" (as
// JSON values, a missing key reading as null), when its "vendorUserId" is a text.
std::optional<std::string> local_vendor_user_id(const base::json::Json& document,
                                                const base::json::Json& participant);

}  // namespace transport::loopback
