#pragma once
// What a page keeps for the desktop between polls: its posted messages (bounded), its newest
// snapshot and its status record. No Qt here.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace native::web {

inline constexpr std::size_t kMaxMessageBytes = 98'304;
inline constexpr std::size_t kMaxQueuedMessages = 64;

class MessageQueue {
 public:
  // False when the message is dropped: too long, or the queue is full.
  bool push(std::string text);
  // The oldest message, kept until the next pop; null when there is none.
  const char* pop();
  std::size_t size() const { return queue_.size(); }

 private:
  std::deque<std::string> queue_;
  std::string current_;
};

// Snapshots are 1024 pixels wide, premultiplied BGRA, rows packed top to bottom.
inline constexpr std::uint64_t kSnapshotWidth = 1024;
std::uint64_t snapshot_bytes(std::uint64_t height);

// Some pixel at index 32, 64, 96 … differs from the first one.
bool is_nonblank(std::span<const unsigned char> bgra);

class SnapshotSlot {
 public:
  void put(std::vector<unsigned char> pixels) { pending_ = std::move(pixels); }
  // Copies the pending snapshot when it fits and empties the slot; 0 otherwise.
  std::uint32_t take(unsigned char* buffer, std::uint64_t capacity);
  bool pending() const { return !pending_.empty(); }

 private:
  std::vector<unsigned char> pending_;
};

struct StatusFields {
  std::uint64_t crashes = 0, frames = 0;
  std::string error, title, url;
  bool interactive = false, nonblank = false, ready = false, shown = false;
};
// One compact object, keys in alphabetical order, UTF-8 unescaped; an empty title reads "网页".
std::string status_json(const StatusFields& fields);

}  // namespace native::web
