/*
 * Resets the test settings, remembers answers to keyed writes up to a fixed number, and draws join
 * codes.
 */
#include "classes.hpp"

#include <mutex>
#include <random>

namespace local_service {

void Classes::reset_settings() {
  memberships.reset();
  guest_lifetime_s = 3600;
  guest_expires_at.reset();
  refuse_guests = false;
}

const Json* Classes::reply(const std::string& key) const {
  auto found = replies.find(key);
  return found == replies.end() ? nullptr : &found->second;
}

void Classes::keep_reply(const std::string& key, Json answer) {
  constexpr std::size_t kMaxReplies = 10'000;
  while (reply_order.size() >= kMaxReplies) {
    replies.erase(reply_order.front());
    reply_order.pop_front();
  }
  // A repeated key keeps its first answer and is not queued again, so the map and the order list
  // hold the same keys.
  if (replies.emplace(key, std::move(answer)).second) reply_order.push_back(key);
}

std::string new_join_code() {
  static constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  // The array's 32 bytes include the terminating null, so the last valid index is 30.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string code;
  std::lock_guard lock(mutex);
  for (int i = 0; i < 10; ++i) code += kAlphabet[pick(engine)];
  return code;
}

}  // namespace local_service
