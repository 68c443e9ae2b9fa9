#include "desktop/workspace/room/live/cursors.hpp"

namespace workspace::room::live {

bool same_cursor(const LiveCursor& a, const LiveCursor& b) {
  if (a.position.has_value() != b.position.has_value()) return false;
  if (a.position && !(*a.position == *b.position)) return false;
  if (a.colour != b.colour || a.eraser_state != b.eraser_state || a.other_tool != b.other_tool)
    return false;
  const bool eraser = a.eraser_state != 2;
  return !eraser || a.eraser_width == b.eraser_width;
}

bool LiveCursorSend::wanted(const LiveCursor& cursor, TimePoint now) const {
  if (!last_) return cursor.position.has_value();
  if (same_cursor(cursor, *last_)) return last_->position && now - last_at_ >= kCursorRepeat;
  return now - last_at_ >= kCursorGate;
}

void LiveCursorSend::sent(const LiveCursor& cursor, TimePoint now) {
  last_ = cursor;
  last_at_ = now;
}

void LiveCursorSend::forget() { last_.reset(); }

bool RemoteLiveCursors::accept(const std::string& sender, const LiveCursor& cursor,
                               TimePoint now) {
  const auto found = entries_.find(sender);
  if (found != entries_.end() && found->second.cursor.sequence >= cursor.sequence) return false;
  entries_.insert_or_assign(sender, Entry{cursor, now});
  return true;
}

void RemoteLiveCursors::prune(const Writers& writers, TimePoint now) {
  std::erase_if(entries_, [&](const auto& item) {
    return !writers.contains(item.first) || now - item.second.received >= kCursorExpiry;
  });
}

}  // namespace workspace::room::live
