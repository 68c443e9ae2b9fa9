/*
 * Turns the levels in a status into one held mark per side: a loud status stamps the time, and a
 * mark is the age of that stamp tested against the hold.
 */
#include "desktop/call_session/speaking.hpp"

#include "desktop/call_session/call_backend.hpp"
#include "desktop/call_session/status_keys.hpp"

namespace call_session {

bool SpeakingMarks::update(const base::json::Json& status, gui::TimePoint now) {
  // A missing phase compares unequal, so it counts as outside the room.
  const bool in_room = unsigned_key(status, "phase") == kPhaseInRoom;
  if (true_key(status, "mic") && in_room &&
      unsigned_key(status, "micVolume").value_or(0) >= kSpeakingLevel) {
    local_loud_at_ = now;
  }
  if (in_room && unsigned_key(status, "remoteVolume").value_or(0) >= kSpeakingLevel) {
    remote_loud_at_ = now;
  }
  // Loud at 0 ms, the mark holds at 799 ms and drops at 800.
  const bool local = local_loud_at_ && now - *local_loud_at_ < kSpeakingHold;
  const bool remote = remote_loud_at_ && now - *remote_loud_at_ < kSpeakingHold;
  if (local == local_ && remote == remote_) return false;
  local_ = local;
  remote_ = remote;
  return true;
}

}  // namespace call_session
