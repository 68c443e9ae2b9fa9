#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/json.hpp"

// The teacher's commits since its last whole recovery point, appended beside the point, so that a
// group of commits is kept by writing those commits, not the document. Each line is one record
// checked on its own: a CRC-32 of its text in 8 hex digits, a space, the compact JSON
// {"room", "after", "commit"} and a line end. "after" is the sequence the commit follows.
namespace realtime::client {

inline constexpr std::size_t kMaxJournalBytes = 67'108'864;

// point + ".journal".
std::filesystem::path journal_path(const std::filesystem::path& point);

// One record: the commit {"id", "author", "path", "body", "at", "connections"} that follows
// sequence `after` in room.
base::json::Json journal_record(const base::json::Json& room, std::uint64_t after,
                                base::json::Json commit);

// Appends the records to the journal beside point (a private file, never through a link) and
// flushes them to the disk, giving the bytes appended; the error text otherwise.
std::expected<std::size_t, std::string> append_journal(
    const std::filesystem::path& point, const std::vector<base::json::Json>& records);
void remove_journal(const std::filesystem::path& point);

// The records of the journal, in order, up to the first line that is cut, fails its check or is
// not a record; none when there is no journal or it is not a plain file.
std::vector<base::json::Json> read_journal(const std::filesystem::path& point);

// Applies to doc, a recovery point, the records that follow it: of its room, each after the
// sequence the one before reached. Stops at the first record that does not follow or does not
// apply. Gives how many were applied.
std::size_t replay_journal(base::json::Json& doc, const std::vector<base::json::Json>& records);

}  // namespace realtime::client
