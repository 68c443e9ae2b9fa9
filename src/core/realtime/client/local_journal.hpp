#pragma once
// The journal beside a worker's recovery point: how far it has grown since the last whole
// point, the records a student has not yet written, and the save thread that writes them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/save_thread.hpp"

namespace realtime::client {

// Commits a journal holds at least before they are folded into a whole recovery point; it is
// folded once it has also grown to a quarter of the point, so that the whole save costs about
// what the commits journaled since did, whatever the document's size.
inline constexpr std::size_t kJournalFold = 256;
inline constexpr std::size_t kJournalFoldShare = 4;
inline constexpr std::size_t kMaxJournalFoldBytes = 16'777'216;
inline constexpr std::int64_t kStudentPointMs = 250;

struct LocalJournal {
  // What appends to the journal and flushes it (a bench slows it, a test holds or fails it).
  SaveThread::Writer writer = append_journal;
  std::unique_ptr<SaveThread> thread;  // made at the first save queued on it
  // Commits appended since the last whole point; appends only follow a whole point this worker
  // wrote.
  std::size_t journaled = 0;
  std::size_t bytes = 0;
  bool ready = false;
  std::vector<base::json::Json> unsaved;  // a student's journal records not yet written
  // A student's journal append runs on the save thread until the next point or the close.
  bool point_saving = false;
  std::uint64_t point_ticket = 0;
  std::size_t point_saving_records = 0;
  bool point_due = false;       // a student's commits not yet in its recovery point
  std::int64_t last_point = 0;  // monotonic ms of the student's last point

  SaveThread& saver();
  // Whether the journal, with `more` records, is due to be folded into a point whose text is
  // `point_size` bytes.
  bool fold_due(std::size_t more, std::size_t point_size) const;
  void appended(std::size_t records, std::size_t appended_bytes) {
    journaled += records;
    bytes += appended_bytes;
  }
  // A whole point was written: the journal starts again beside it.
  void restarted() {
    unsaved.clear();
    journaled = 0;
    bytes = 0;
    ready = true;
  }
};

}  // namespace realtime::client
