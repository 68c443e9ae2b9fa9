#pragma once
// Who sent a live PDF reading position, as the class document names the transport's sender:
// the shared board then checks that identity against the view's control lease.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/model/pdf_view.hpp"

namespace workspace::room::live {

// The present participant bound to `sender` (the first binding naming it, then the first
// present participant with its "participantId"), with its id and version read strictly, and
// the connection and lease term the packet names. None for our own echo, an unbound or absent
// sender, or an id or version that does not read.
std::optional<model::pdf_view::LeaseIdentity> reading_sender(const base::json::Json& document,
                                                             std::string_view sender,
                                                             std::string_view local_vendor_user_id,
                                                             const base::Uuid& connection_id,
                                                             std::uint64_t lease_term);

}  // namespace workspace::room::live
