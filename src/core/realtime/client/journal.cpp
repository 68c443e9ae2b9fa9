/*
 * Writes, reads back and replays the commits kept beside a recovery point. append_journal puts a
 * checksum before each record's text, read_journal accepts lines only while that form holds, and
 * replay_journal applies the accepted records to the point's document in sequence order. Reading
 * and replaying both stop at the first record that does not fit, because each commit builds on the
 * state the one before it left.
 */
#include "core/realtime/client/journal.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

#include "core/base/private_file.hpp"
#include "core/realtime/document/document.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member_or_null;

// The value is masked to 32 bits, since uLong may be wider, and padded with zeros, so the text is
// always 8 characters and the ninth byte of the buffer holds the terminator. read_journal relies
// on that fixed width.
std::string checksum(std::string_view text) {
  const uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lx", crc & 0xffffffffUL);
  return hex;
}

const std::string* text_of(const Json& value) {
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::filesystem::path journal_path(const std::filesystem::path& point) {
  std::filesystem::path path = point;
  path += ".journal";
  return path;
}

Json journal_record(const Json& room, std::uint64_t after, Json commit) {
  Json record = Json::object();
  record["room"] = room;
  record["after"] = base::json::counter_text(after);
  record["commit"] = std::move(commit);
  return record;
}

std::expected<std::size_t, std::string> append_journal(const std::filesystem::path& point,
                                                       const std::vector<Json>& records) {
  std::string lines;
  for (const Json& record : records) {
    const std::string text = base::json::dump(record);
    lines.append(checksum(text)).append(" ").append(text).append("\n");
  }
  const int fd = ::open(journal_path(point).c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::string("无法保存课堂恢复点"));
  // The end of the file is noted before the first write, so that a failed append can be cut back
  // to exactly this length.
  const off_t kept = ::lseek(fd, 0, SEEK_END);
  std::string_view rest = lines;
  bool ok = kept >= 0;
  while (ok && !rest.empty()) {
    const ssize_t wrote = ::write(fd, rest.data(), rest.size());
    // An interrupted write is tried again, and a short one goes on with the bytes left. A result
    // of zero counts as failure, so the loop cannot spin without progress.
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  ok = ok && ::fdatasync(fd) == 0;
  // Records of a group that is rejected must not come back at the next open.
  if (!ok && kept >= 0 && ::ftruncate(fd, kept) == 0) (void)::fdatasync(fd);
  ::close(fd);
  if (!ok) return std::unexpected(std::string("写入课堂恢复点失败"));
  return lines.size();
}

// The error code overload keeps a failed removal from throwing, and removing a journal that is not
// there is no error.
void remove_journal(const std::filesystem::path& point) {
  std::error_code ignored;
  std::filesystem::remove(journal_path(point), ignored);
}

std::vector<Json> read_journal(const std::filesystem::path& point) {
  std::vector<Json> records;
  auto text = base::read_small_file(journal_path(point), kMaxJournalBytes);
  if (!text) return records;
  std::string_view rest = *text;
  while (true) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // a last line cut short
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // Eight hex digits, a space and at least one byte of text make 10, so the length is tested
    // before index 8 is read.
    if (line.size() < 10 || line[8] != ' ') break;
    const std::string_view body = line.substr(9);
    if (checksum(body) != line.substr(0, 8)) break;
    auto record = base::json::parse(body);
    if (!record || !record->is_object() || !member_or_null(*record, "commit").is_object()) break;
    records.push_back(std::move(*record));
  }
  return records;
}

// The document is moved into the replica and moved back after the loop, however the loop ended, so
// doc keeps the commits applied before a stop.
std::size_t replay_journal(Json& doc, const std::vector<Json>& records) {
  document::Document replica(std::move(doc));
  std::size_t applied = 0;
  for (const Json& record : records) {
    const std::uint64_t at_sequence = document::sequence(replica.value());
    const Json& after = member_or_null(record, "after");
    if (!base::json::strict_equal(member_or_null(record, "room"),
                                  member_or_null(replica.value(), "room")))
      break;
    const std::string* after_text = text_of(after);
    const auto follows = after_text ? base::json::parse_counter(*after_text) : std::nullopt;
    // Records the point already holds (it was written after them) are passed over.
    if (follows && *follows < at_sequence && applied == 0) continue;
    // With the point at sequence 12, records after 10 and 11 are passed over, the one after 12 is
    // applied, and one after 14 in its place would end the replay. Once a record has been applied,
    // a lower "after" ends it too.
    if (!follows || *follows != at_sequence) break;
    const Json& commit = member_or_null(record, "commit");
    const std::string* id = text_of(member_or_null(commit, "id"));
    const std::string* author = text_of(member_or_null(commit, "author"));
    const std::string* path = text_of(member_or_null(commit, "path"));
    const std::string* at = text_of(member_or_null(commit, "at"));
    if (!id || !author || !path || !at) break;
    auto reply = document::apply(replica, *author, *path, member_or_null(commit, "body"), *at,
                                 member_or_null(commit, "connections"));
    if (!reply) break;
    replica.record_receipt(*id, std::move(*reply));
    ++applied;
  }
  doc = std::move(replica.edit_value());
  return applied;
}

}  // namespace realtime::client
