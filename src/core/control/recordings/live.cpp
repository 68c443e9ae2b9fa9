#include "core/control/recordings/live.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

#include "core/base/digest.hpp"
#include "core/base/uuid.hpp"
#include "core/control/recordings/store.hpp"

namespace control::recordings {
namespace {

struct NetworkNote {
  std::uint64_t rtt = 0;
  std::uint64_t up_loss = 0;
  std::int64_t noted_at_ms = 0;
};
std::mutex note_mutex;
std::optional<NetworkNote> note;

bool is_true(const Json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_boolean() && found->get<bool>();
}

// True when "parts" holds a text under a key that reads as `number`.
bool is_recorded(const Json& record, std::uint64_t number) {
  const auto parts = record.find("parts");
  if (parts == record.end() || !parts->is_object()) return false;
  for (const auto& [key, value] : parts->items())
    if (value.is_string() && part_number(key) == number) return true;
  return false;
}

std::optional<std::vector<std::uint8_t>> read_part(const fs::path& mp4, std::uint64_t number) {
  const int fd = ::open(mp4.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(kLivePartBytes);
  std::size_t done = 0;
  const auto offset = static_cast<off_t>((number - 1) * kLivePartBytes);
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done < bytes.size()) return std::nullopt;
  return bytes;
}

// How a cycle ended: quietly, with a failure's text, or with a failure that no later cycle
// can mend (the loop stops for this recording).
struct CycleEnd {
  std::optional<std::string> failure;
  bool stop = false;
  CycleEnd() = default;
  CycleEnd(std::string text, bool final = false) : failure(std::move(text)), stop(final) {}
  CycleEnd(const char* text) : failure(text) {}
};

// One cycle: at most one part.
CycleEnd run_cycle(const ControlClient& client, const fs::path& mp4,
                   const std::function<bool()>& still_recording, const LiveTiming& timing) {
  const fs::path record_path = record_of(mp4);
  auto record = read_record(record_path);
  if (!record || !record->is_object()) return "无法读取录像记录";
  if (const auto id = record->find("recordingId"); id == record->end() || id->is_null())
    (*record)["recordingId"] = base::Uuid::new_v4().to_string();
  auto recordings = sessions_path(*record);
  if (!recordings) return recordings.error();
  const Json id = (*record)["recordingId"];
  const std::string id_text = id.is_string() ? id.get<std::string>() : base::json::dump(id);

  if (!is_true(*record, "live")) {
    // The id reaches the file before the service hears of it, so a registration that fails
    // after the service took it is repeated with the same id.
    if (auto saved = save_record(record_path, *record, {"recordingId"}); !saved)
      return saved.error();
    Json registration = Json::object();
    registration["recordingId"] = id;
    registration["live"] = true;
    const auto started = record->find("startedAt");
    registration["startedAt"] = started == record->end() ? Json(nullptr) : *started;
    auto answer = client.request<Json>("POST", *recordings, registration);
    if (!answer) return answer.error();
    const auto part_bytes = answer->is_object() ? answer->find("partBytes") : answer->end();
    // The service will not take live parts of this size: asking again every 30 seconds would
    // only register the recording again and again.
    if (part_bytes == answer->end() || !part_bytes->is_number_integer() ||
        part_bytes->get<std::int64_t>() != static_cast<std::int64_t>(kLivePartBytes))
      return CycleEnd(std::string(kBadPlanText), true);
    (*record)["live"] = true;
    (*record)["parts"] = Json::object();
    if (auto saved = save_record(record_path, *record, {"recordingId", "live", "parts"}); !saved)
      return saved.error();
  }

  std::error_code ec;
  const auto size = fs::file_size(mp4, ec);
  if (ec) return std::string(kMissingText);
  const std::uint64_t settled = size > kUnsettledTail ? size - kUnsettledTail : 0;
  if (settled < kLeastSettled) return {};
  const std::uint64_t last = settled / kLivePartBytes;
  std::optional<std::uint64_t> candidate;
  for (std::uint64_t n = 2; n <= last && !candidate; ++n)
    if (!is_recorded(*record, n)) candidate = n;
  if (!candidate) return {};

  auto parts = request_part_urls(client, *recordings, id_text, {*candidate});
  if (!parts) return parts.error();
  if (parts->empty()) return std::string(kBadPlanText);
  auto bytes = read_part(mp4, *candidate);
  if (!bytes) return std::string(kUnreadableText);
  const std::string hash = base::hex_lower(base::sha256(*bytes));

  HttpAgent agent(HttpAgent::Settings{.timeout_ms = kPartTimeoutMs});
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  auto reader = std::make_shared<ThrottledReader>(shared, still_recording, timing);
  auto sent = put_part(agent, client, parts->front().url, kLivePartBytes,
                       [reader](char* into, std::size_t room) { return reader->read(into, room); });
  if (!sent) return sent.error();
  (*record)["parts"][std::to_string(*candidate)] = hash;
  // Only "parts" is this cycle's own: a stop written meanwhile keeps its "endedAt".
  if (auto saved = save_record(record_path, *record, {"parts"}); !saved) return saved.error();
  return {};
}

}  // namespace

void LiveTiming::sleep(std::int64_t ms) const {
  if (ms <= 0) return;
  if (sleep_ms)
    sleep_ms(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void note_network_quality(std::uint64_t rtt, std::uint64_t up_loss, const base::Clock& clock) {
  std::lock_guard lock(note_mutex);
  note = NetworkNote{rtt, up_loss, clock.steady_ms()};
}

bool network_allows_upload(const base::Clock& clock) {
  std::lock_guard lock(note_mutex);
  if (!note) return true;
  if (clock.steady_ms() - note->noted_at_ms > kNoteLifetimeMs) return true;
  return note->rtt < 300 && note->up_loss < 3;
}

ThrottledReader::ThrottledReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                 std::function<bool()> still_recording, LiveTiming timing)
    : bytes_(std::move(bytes)),
      start_ms_(timing.now().steady_ms()),
      still_recording_(std::move(still_recording)),
      timing_(std::move(timing)) {}

std::size_t ThrottledReader::read(char* into, std::size_t wanted) {
  const base::Clock& clock = timing_.now();
  if (still_recording_()) {
    while (!network_allows_upload(clock) && still_recording_()) {
      timing_.sleep(kNetworkWaitMs);
      start_ms_ += kNetworkWaitMs;  // a pause is not caught up afterwards
    }
  }
  if (still_recording_()) {
    const auto target =
        start_ms_ + static_cast<std::int64_t>(
                        std::ceil(static_cast<double>(position_) * 1000.0 / kPaceBytesPerSecond));
    timing_.sleep(target - clock.steady_ms());
  }
  const std::size_t n = std::min({wanted, bytes_->size() - position_, kPieceBytes});
  std::copy_n(bytes_->data() + position_, n, into);
  position_ += n;
  return n;
}

void upload_live(const ControlClient& client, const fs::path& mp4,
                 const std::function<bool()>& still_recording, const Reporter& report,
                 const LiveTiming& timing) {
  std::int64_t next_cycle_ms = timing.now().steady_ms();
  for (;;) {
    if (!still_recording()) return;
    timing.sleep(kCyclePauseMs);
    const base::Clock& clock = timing.now();
    if (clock.steady_ms() < next_cycle_ms || !network_allows_upload(clock)) continue;
    const CycleEnd end = run_cycle(client, mp4, still_recording, timing);
    if (!end.failure) continue;
    if (report) report("recording-live-upload-failed", Json{{"error", *end.failure}});
    if (end.stop) return;  // the pass after the class sends everything
    next_cycle_ms = timing.now().steady_ms() + kFailurePauseMs;
  }
}

}  // namespace control::recordings
