/*
 * Starts the save thread on first use and decides when the journal has grown enough to be folded.
 */
#include "core/realtime/client/local_journal.hpp"

namespace realtime::client {

SaveThread& LocalJournal::saver() {
  if (!thread) thread = std::make_unique<SaveThread>(writer);
  return *thread;
}

// With 200 commits journaled, 57 more and a point of 4,000 bytes, a journal of 1,000 bytes is due:
// 257 exceeds 256 and 1,000 reaches a quarter of the point.
bool LocalJournal::fold_due(std::size_t more, std::size_t point_size) const {
  if (bytes >= kMaxJournalFoldBytes) return true;
  return journaled + more > kJournalFold && bytes >= point_size / kJournalFoldShare;
}

}  // namespace realtime::client
