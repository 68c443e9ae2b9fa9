#pragma once
// The board's live-call check: the first stream of the call that comes from someone else and
// whose pictures the window's media session holds.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/call_session/media_session.hpp"

namespace scene_checks {

struct CallStream {
  std::string stream;
  std::string user_id;
  friend bool operator==(const CallStream&, const CallStream&) = default;
};

// The first entry of another user than `local_user` with a picture source in `session` under
// its stream and user; the entries passed over are dropped with the rest.
std::optional<CallStream> first_remote_peer(std::vector<CallStream> streams,
                                            std::string_view local_user,
                                            const call_session::MediaSession& session);

}  // namespace scene_checks
