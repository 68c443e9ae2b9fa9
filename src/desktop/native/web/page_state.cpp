/*
 * Holds messages and one snapshot until the caller collects them, and writes the status record.
 * Both stores hand a thing out once: a pop or a successful take removes it.
 */
#include "desktop/native/web/page_state.hpp"

#include <cstring>
#include <nlohmann/json.hpp>

namespace native::web {

bool MessageQueue::push(std::string text) {
  if (text.size() > kMaxMessageBytes || queue_.size() >= kMaxQueuedMessages) return false;
  queue_.push_back(std::move(text));
  return true;
}

const char* MessageQueue::pop() {
  if (queue_.empty()) return nullptr;
  // Moved out before pop_front destroys the element, so the returned pointer stays valid until a
  // later pop replaces current_; popping an empty queue leaves it alone.
  current_ = std::move(queue_.front());
  queue_.pop_front();
  return current_.c_str();
}

std::uint64_t snapshot_bytes(std::uint64_t height) {
  return height * kSnapshotWidth * 4;
}

bool is_nonblank(std::span<const unsigned char> bgra) {
  const std::size_t pixels = bgra.size() / 4;
  for (std::size_t i = 32; i < pixels; i += 32)
    if (std::memcmp(bgra.data() + i * 4, bgra.data(), 4) != 0) return true;
  return false;
}

std::uint32_t SnapshotSlot::take(unsigned char* buffer, std::uint64_t capacity) {
  // A refusal keeps the snapshot pending, so the caller can retry with a larger buffer.
  if (pending_.empty() || !buffer || capacity < pending_.size() || pending_.size() > UINT32_MAX)
    return 0;
  std::memcpy(buffer, pending_.data(), pending_.size());
  const auto n = static_cast<std::uint32_t>(pending_.size());
  pending_.clear();
  pending_.shrink_to_fit();
  return n;
}

std::string status_json(const StatusFields& f) {
  nlohmann::json j;
  j["crashes"] = f.crashes;
  j["error"] = f.error;
  j["frames"] = f.frames;
  j["interactive"] = f.interactive;
  j["nonblank"] = f.nonblank;
  j["ready"] = f.ready;
  j["shown"] = f.shown;
  j["title"] = f.title.empty() ? std::string("网页") : f.title;
  j["url"] = f.url;
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace native::web
