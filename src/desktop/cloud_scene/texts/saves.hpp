#pragma once
// The text saves: the board's texts against those last known become queued saves, one save is
// written at a time, and its answer (or refusal) is taken back. Headless; the view runs the
// bookkeeping on the UI thread and the write on the background executor.
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "desktop/cloud_scene/ink/upload.hpp"
#include "desktop/cloud_scene/texts/records.hpp"

namespace cloud_scene::texts {

inline constexpr std::string_view kSaveFailed =
    "文字未保存：{}。草稿仍在本机，请重试或重新进入课堂核对。";

// The texts of the shared board view that the saves read and change.
struct TextBook {
  std::map<Uuid, Json>& shared;            // the document's records
  std::map<Uuid, std::string>& revisions;  // as last read or answered
  PendingSaves& pending;
};

// The board's texts now against the records last put on or read from the board: a changed or
// new text is queued with the revision it expects, a text that left is queued as deleted, unless
// its parent left the board with it (then nothing is sent for it).
void queue_edits(const std::map<Uuid, Json>& now, const std::map<Uuid, Json>& board_texts,
                 const std::function<bool(const Uuid&)>& on_board, TextBook book);

// Queued saves that the document already holds (a save whose answer a reconnect lost): dropped,
// with the document's revision taken. Gives how many went.
std::size_t settle_landed(TextBook book);

// One save in flight, as it was taken from the queue.
struct SaveStart {
  Uuid id;
  PendingTextSave save;
  std::string connection;
  std::string lease_term;
};
// The write's answer: the stored record, or the refusal with the document's record of the id
// read back after it (none when the read failed or the id has no record).
struct SaveAnswer {
  std::expected<Json, std::string> answer;
  std::optional<Json> stored_after_refusal;
};
// The background job: the one operation, and on a refusal the scene read back.
SaveAnswer write_text(const ink::Submitter& submitter, const Uuid& id, const PendingTextSave& save);

enum class SaveOutcome {
  saved,    // the answer stored; the queue moved on
  landed,   // refused, but the document holds what was sent: taken as saved
  failed,   // refused: the draft stays and the failure shows
  dropped,  // the parent left the board: the save went
};
// The completion of a save whose connection is still the view's.
SaveOutcome complete_save(const SaveStart& start, const SaveAnswer& answer, bool parent_on_board,
                          TextBook book);

// The diagnostic fields of a refused save.
Json failure_fields(const SaveStart& start, const std::string& error, bool in_room);

}  // namespace cloud_scene::texts
