#pragma once
// Who may send live board work, read from the class document: the present, bound participants
// with the board right and a valid version, keyed by their media vendor user id.
#include <memory>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/workspace/room/live/remote_ink.hpp"

namespace workspace::room::live {

// Every writer of the document but `local_vendor_user_id` (our own echoes are never shown).
Writers live_writers(const base::json::Json& document, std::string_view local_vendor_user_id);

// The writers of one class document, read again only when the room's state brings another
// document (or the call another own id): every live step of a pump asks, the document changes
// only with the poll.
class WritersCache {
 public:
  const Writers& get(const std::shared_ptr<const base::json::Json>& document,
                     std::string_view local_vendor_user_id);
  std::size_t reads() const { return reads_; }

 private:
  std::shared_ptr<const base::json::Json> document_;  // held, so its address is not reused
  std::string local_;
  Writers writers_;
  std::size_t reads_ = 0;
};

// The participant record bound to the vendor user id: the first binding naming it, then the
// first participant with that binding's "participantId"; null when either is missing.
const base::json::Json* participant_for_vendor_user(const base::json::Json& document,
                                                    std::string_view vendor_user_id);

}  // namespace workspace::room::live
