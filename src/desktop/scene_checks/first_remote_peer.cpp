/*
 * Searches the streams in order and returns the first that is not the local user's and has an
 * entry among the session's frames.
 */
#include "desktop/scene_checks/first_remote_peer.hpp"

#include <utility>

namespace scene_checks {

std::optional<CallStream> first_remote_peer(std::vector<CallStream> streams,
                                            std::string_view local_user,
                                            const call_session::MediaSession& session) {
  // The vector is this function's own, so the match can be moved out.
  for (CallStream& entry : streams) {
    if (entry.user_id == local_user) continue;
    if (session.frames.contains(call_session::FrameKey{entry.stream, entry.user_id}))
      return std::move(entry);
  }
  return std::nullopt;
}

}  // namespace scene_checks
