/*
 * Runs one upload pass over a folder of recording records and keeps the progress figures that
 * other threads may read. For each record of the same server, the pass registers the recording,
 * sends the parts the service asks for plus those whose hash no longer matches, completes it, and
 * then marks the record as uploaded. The order matters: the id is saved before registration, and
 * the mark is written last, so a recording that fails midway is taken up again by a later pass
 * under the same id. An atomic flag admits one pass at a time, and a mutex guards the progress
 * that the part workers add to.
 */
#include "core/control/recordings/pending.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/base/uuid.hpp"
#include "core/control/recordings/store.hpp"

namespace control::recordings {
namespace {

// Set by the exchange at the start of upload_pending and cleared at its end. It is separate from
// the progress, which becomes active only once a recording has a plan.
std::atomic<bool> pass_running{false};
std::mutex progress_mutex;
RecordingUploadProgress progress;

// Called by the part workers after a whole part was accepted, so sent grows in part-sized steps.
// Nothing is counted while no recording is in progress.
void add_sent(std::uint64_t bytes) {
  std::lock_guard lock(progress_mutex);
  if (progress.active) progress.sent += bytes;
}

// A missing key, null, or a value of another type such as "true" in quotes counts as false.
bool is_true(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_boolean() && found->get<bool>();
}
bool missing_or_null(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found == record.end() || found->is_null();
}
Json value_or_null(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found == record.end() ? Json(nullptr) : *found;
}

// The parts of the record that are no longer as they were sent, in the record's order.
std::vector<std::uint64_t> changed_parts(const Json& record, const fs::path& mp4,
                                         std::uint64_t part_bytes, std::uint64_t size,
                                         const std::vector<UploadPart>& planned) {
  // An empty result means that nothing needs resending, which is also the answer for a record
  // without a "parts" object.
  std::vector<std::uint64_t> resend;
  const auto parts = record.find("parts");
  if (parts == record.end() || !parts->is_object()) return resend;
  // Each entry maps a part number to the hash noted for it. Entries with an unreadable number or a
  // hash that is not text are passed over.
  for (const auto& [key, value] : parts->items()) {
    const auto number = part_number(key);
    if (!number || !value.is_string()) continue;
    // Parts already in the plan are sent anyway, so hashing them would only cost a read of the
    // file.
    if (std::any_of(planned.begin(), planned.end(),
                    [&](const UploadPart& p) { return p.number == *number; }))
      continue;
    // No hash, as when the part now lies past the end of the file, counts as changed too.
    const auto hash = part_hash(mp4, part_bytes, size, *number);
    if (!hash || *hash != value.get_ref<const std::string&>()) resend.push_back(*number);
  }
  return resend;
}

// Reads one part straight from the file, piece by piece; a file that ends or fails early
// sets `failed` and ends the body short, which breaks the transfer.
BodyReader file_reader(int fd, std::uint64_t offset, std::uint64_t length, bool& failed) {
  // The position is shared because the reader is a std::function, and a copy of it must go on from
  // the same byte.
  auto position = std::make_shared<std::uint64_t>(0);
  return [fd, offset, length, position, &failed](char* into, std::size_t room) -> std::size_t {
    // Never asks past the part's end: with 10,000 bytes left and room for 16,384, it reads 10,000.
    // At zero left it returns 0 without setting failed, which is the normal end.
    const std::uint64_t want = std::min<std::uint64_t>(room, length - *position);
    if (want == 0) return 0;
    const ssize_t n = ::pread(fd, into, want, static_cast<off_t>(offset + *position));
    if (n <= 0) {
      failed = true;
      return 0;
    }
    *position += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
  };
}

struct Uploaded {
  Json id;
  std::uint64_t bytes = 0;
};

// Takes one record from registration to the uploaded mark. The size read at the start is used for
// registration, part lengths and completion, so all three describe the same file. The record is a
// copy, and changes reach the disk only through save_record.
std::expected<Uploaded, std::string> upload_one(const ControlClient& client,
                                                const fs::path& record_path, Json record) {
  const fs::path mp4 = mp4_of(record_path);
  std::error_code ec;
  const auto size = fs::file_size(mp4, ec);
  const auto modified = ec ? fs::file_time_type{} : fs::last_write_time(mp4, ec);
  if (ec) return std::unexpected(std::string(kMissingText));

  // Values already in the record are kept, so a retry registers the same id and end time. Without
  // an end time, the MP4's last write stands in for it.
  if (missing_or_null(record, "recordingId"))
    record["recordingId"] = base::Uuid::new_v4().to_string();
  if (missing_or_null(record, "endedAt")) record["endedAt"] = time_text(modified);
  // The id is on disk before the service first hears of it, so every attempt registers it.
  if (auto saved = save_record(record_path, record, {"recordingId", "endedAt"}); !saved)
    return std::unexpected(saved.error());
  auto recordings = sessions_path(record);
  if (!recordings) return std::unexpected(recordings.error());
  const Json id = record["recordingId"];
  const std::string id_text = id.is_string() ? id.get<std::string>() : base::json::dump(id);

  Json registration = Json::object();
  registration["recordingId"] = id;
  registration["bytes"] = size;
  registration["startedAt"] = value_or_null(record, "startedAt");
  registration["endedAt"] = record["endedAt"];
  auto plan = client.request<Json>("POST", *recordings, registration);
  if (!plan) return std::unexpected(plan.error());

  // An answer with "ready" true means there is nothing to send or complete, and the code goes
  // straight to the uploaded mark.
  if (!(plan->is_object() && is_true(*plan, "ready"))) {
    const Json part_bytes_value = plan->is_object() ? value_or_null(*plan, "partBytes") : Json();
    std::uint64_t part_bytes = 0;
    // A negative, fractional or textual value leaves 0, which the next check rejects before it
    // could be used as a part size.
    if (part_bytes_value.is_number_unsigned()) part_bytes = part_bytes_value.get<std::uint64_t>();
    // A part is read into the client and the store whole; a plan past 64 MiB is no plan.
    if (part_bytes == 0 || part_bytes > kMaxPartBytes)
      return std::unexpected(std::string(kBadPlanText));
    std::vector<UploadPart> uploads = parts_of(*plan);
    const auto resend = changed_parts(record, mp4, part_bytes, size, uploads);
    // Asks for addresses in batches of 64: 150 changed parts become requests of 64, 64 and 22.
    for (std::size_t at = 0; at < resend.size(); at += kNumbersPerRequest) {
      const std::vector<std::uint64_t> batch(
          resend.begin() + static_cast<std::ptrdiff_t>(at),
          resend.begin() +
              static_cast<std::ptrdiff_t>(std::min(resend.size(), at + kNumbersPerRequest)));
      auto more = request_part_urls(client, *recordings, id_text, batch);
      if (!more) return std::unexpected(more.error());
      uploads.insert(uploads.end(), more->begin(), more->end());
    }
    // Summed before the list is moved into upload_parts. For a 20 MiB file in 8 MiB parts with
    // only part 3 left, pending is 4 MiB, so progress starts at 16 of 20 MiB.
    std::uint64_t pending = 0;
    for (const auto& part : uploads) pending += part_length(part.number, part_bytes, size);
    {
      std::lock_guard lock(progress_mutex);
      progress = {true, pending > size ? 0 : size - pending, size};
    }
    if (auto sent = upload_parts(client, mp4, part_bytes, size, std::move(uploads)); !sent)
      return std::unexpected(sent.error());
    Json complete = Json::object();
    complete["bytes"] = size;
    complete["endedAt"] = record["endedAt"];
    auto done =
        client.request<Json>("POST", recording_path(*recordings, id_text, "complete"), complete);
    if (!done) return std::unexpected(done.error());
  }
  // Reached only after the service called the recording ready or accepted its completion. If this
  // save fails, the next pass handles the recording again.
  record["uploaded"] = true;
  if (auto saved = save_record(record_path, record, {"uploaded"}); !saved)
    return std::unexpected(saved.error());
  return Uploaded{id, size};
}

}  // namespace

// Three threads take parts from the shared list until it is empty or one of them fails. The list
// is taken by value because the workers consume it, from the back, so the last parts go first.
std::expected<void, std::string> upload_parts(const ControlClient& client, const fs::path& mp4,
                                              std::uint64_t part_bytes, std::uint64_t size,
                                              std::vector<UploadPart> parts) {
  HttpAgent agent(HttpAgent::Settings{.timeout_ms = kPartTimeoutMs});
  std::mutex queue_mutex;
  std::mutex error_mutex;
  std::optional<std::string> error;
  const auto fail = [&](std::string text) {
    std::lock_guard lock(error_mutex);
    error = std::move(text);
  };
  // Checked before each new part. A part already under way on another worker is not cut short.
  const auto failed = [&] {
    std::lock_guard lock(error_mutex);
    return error.has_value();
  };
  const auto worker = [&] {
    // Each worker opens the file for itself, and the guard below closes it on every return.
    const int fd = ::open(mp4.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::string(kUnreadableText));
    struct Close {
      int fd;
      ~Close() { ::close(fd); }
    } close_file{fd};
    for (;;) {
      if (failed()) return;
      UploadPart part;
      {
        std::lock_guard lock(queue_mutex);
        if (parts.empty()) return;
        part = std::move(parts.back());
        parts.pop_back();
      }
      const std::uint64_t length = part_length(part.number, part_bytes, size);
      const std::uint64_t offset = part.number == 0 ? 0 : (part.number - 1) * part_bytes;
      bool file_failed = false;
      auto sent =
          put_part(agent, client, part.url, length, file_reader(fd, offset, length, file_failed));
      // Checked before the transfer's own result, since a failed read also breaks the transfer and
      // the user should get the file error rather than the interruption text.
      if (file_failed) return fail(std::string(kUnreadableText));
      if (!sent) return fail(sent.error());
      add_sent(length);
    }
  };
  std::vector<std::jthread> workers;
  for (int i = 0; i < kPartWorkers; ++i) workers.emplace_back(worker);
  // Joining first makes it sound to read error without its mutex, and no thread can outlive the
  // locals it refers to.
  workers.clear();  // joins
  if (error) return std::unexpected(*error);
  return {};
}

// Goes through the records in sorted order. A failed recording is reported and the pass moves on
// to the next, but the caller then gets the last failure text even when others were completed.
std::expected<std::size_t, std::string> upload_pending(
    const ControlClient& client, const fs::path& folder,
    const std::function<bool(const fs::path&)>& is_active, const Reporter& report) {
  // The exchange tests and sets in one step, so two callers at once cannot both start a pass.
  if (pass_running.exchange(true)) return 0;
  std::size_t completed = 0;
  std::optional<std::string> last_failure;
  const std::string server = client.address_text();
  for (const auto& record_path : list_records(folder)) {
    const fs::path mp4 = mp4_of(record_path);
    if (is_active && is_active(mp4)) continue;
    auto record = read_record(record_path);
    // A record that cannot be read or is no object is skipped without a report.
    if (!record || !record->is_object()) continue;
    const auto found = record->find("server");
    if (found == record->end() || !found->is_string() ||
        found->get_ref<const std::string&>() != server)
      continue;  // another service's recordings are neither sent nor removed
    if (is_true(*record, "uploaded")) {
      std::error_code ec;
      // Age counts from the MP4's last write, not from the upload. When that time cannot be read,
      // the record stays.
      const auto modified = fs::last_write_time(mp4, ec);
      if (!ec) {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(
            fs::file_time_type::clock::now() - modified);
        if (age.count() > kKeepUploadedSeconds) remove_recording(record_path);
      }
      continue;
    }
    auto uploaded = upload_one(client, record_path, *record);
    if (!uploaded) {
      if (report) report("recording-upload-failed", Json{{"error", uploaded.error()}});
      last_failure = uploaded.error();
      continue;
    }
    if (report)
      report("recording-uploaded", Json{{"recordingId", uploaded->id}, {"bytes", uploaded->bytes}});
    ++completed;
  }
  {
    // Only the active flag is cleared; sent and total keep the last recording's figures.
    std::lock_guard lock(progress_mutex);
    progress.active = false;
  }
  pass_running.store(false);
  if (last_failure) return std::unexpected(*last_failure);
  return completed;
}

// True for the whole pass, including the time when records are only looked through and progress is
// not active.
bool upload_running() {
  return pass_running.load();
}

RecordingUploadProgress upload_progress() {
  std::lock_guard lock(progress_mutex);
  return progress;
}

}  // namespace control::recordings
