#pragma once
#include <string_view>

#include "core/base/json.hpp"

namespace realtime {

// Whether two media plans bind the participant the same way: the same "mediaEpoch", "provider",
// "providerRoomId" and "status", and the same "vendorUserId" for the participant's first binding
// (or no binding in either).
bool same_media_binding(const base::json::Json& a, const base::json::Json& b,
                        std::string_view participant_id);

}  // namespace realtime
