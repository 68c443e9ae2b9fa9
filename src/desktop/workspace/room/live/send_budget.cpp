/*
 * Keeps the times of counted sends in a queue, oldest first, and refuses a send once 20 (28 - 8)
 * lie within the last second.
 */
#include "desktop/workspace/room/live/send_budget.hpp"

namespace workspace::room::live {

void LiveSendBudget::forget_before(TimePoint now) {
  while (!sent_.empty() && now - sent_.front() >= kWindow) sent_.pop_front();
}

bool LiveSendBudget::take(TimePoint now, bool room_message_path) {
  if (!room_message_path) return true;
  forget_before(now);
  // A refused send is not recorded, so retrying costs nothing.
  if (sent_.size() >= kLiveShare) return false;
  sent_.push_back(now);
  return true;
}

std::size_t LiveSendBudget::in_window(TimePoint now) {
  forget_before(now);
  return sent_.size();
}

}  // namespace workspace::room::live
