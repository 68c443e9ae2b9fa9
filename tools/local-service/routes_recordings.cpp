// Class recordings: registration with an upload plan (or the live form), part addresses,
// completion, a lesson's list with each complete recording's signed link, and the file store
// that takes the part bytes (kept as files, hashed on the way) and serves them back by that link.
// Only a teacher registers and completes recordings; a part's address carries its
// registration's upload token, without which the store refuses the part.
#include <openssl/evp.h>

#include <charconv>
#include <cstdio>
#include <memory>

#include "lesson_ends.hpp"
#include "lesson_members.hpp"
#include "recording_store.hpp"
#include "routes.hpp"
#include "server.hpp"

namespace local_service {
namespace {

// Two sets of routes meet in state.recordings. The JSON routes create a recording's entry, hand
// out addresses for its parts and mark it complete; the store's PUT route admits a part, and a
// PartSink writes its body and files it under that entry. Registration has to come first, because
// it makes both the entry and the token that the PUT route checks. Completion then measures the
// held parts against the declared size. The upload counters and the byte reservation are taken
// when a part is admitted and given back when its sink is destroyed.
constexpr std::uint64_t kDefaultPartBytes = 8'388'608;

std::string part_url(const std::string& id, std::uint64_t n, const std::string& token) {
  return service_origin() + "/store/recordings/" + id + "/" + std::to_string(n) + "?token=" + token;
}

// Numbers go out as given, with no check against the recording's size or the parts already held,
// so callers do that where it matters. The recording is a reference into state.recordings, so the
// caller holds state.mutex.
Json part_list(const ServiceRecording& recording, const std::string& id,
               const std::vector<std::uint64_t>& numbers) {
  Json parts = Json::array();
  for (auto n : numbers)
    parts.push_back(Json{{"number", n}, {"url", part_url(id, n, recording.upload_token)}});
  return parts;
}

// Recordings are the class teacher's: a student's grant neither registers one nor is handed
// the addresses that its parts go to.
std::optional<Identity> require_teacher(State& state, const httplib::Request& req,
                                        httplib::Response& res) {
  // An empty result means that the response is already written, by require_login or by the 403
  // below, so callers simply return.
  auto who = require_login(state, req, res);
  if (who && who->role != "teacher") {
    send_message(res, 403, "只有本课的老师可以上传录像");
    return std::nullopt;
  }
  return who;
}

// Compares in time independent of where the texts differ.
bool same_token(const std::string& a, const std::string& b) {
  // Two empty texts count as different; otherwise a request without a token would match a
  // recording whose token is unset.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  // Any differing bit stays set in diff, so the loop can run to the end and be judged once
  // afterwards.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Takes 1 to 64 letters, digits or hyphens. Slashes, dots and question marks are refused because
// the id becomes one path segment in part_url and must still match the store's route. The cast
// matters: isalnum on a negative char is undefined.
bool valid_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

// Registering the same id again resumes an upload: the entry keeps its token and its parts, and
// the new plan lists just the parts still absent.
void register_recording(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!require_teacher(state, req, res)) return;
  auto body = json_body(req, res);
  if (!body) return;
  // The object check goes first because operator[] with a text key throws on other JSON types. On
  // an object, an absent key reads as null and so fails is_string.
  if (!body->is_object() || !(*body)["recordingId"].is_string() ||
      !valid_id((*body)["recordingId"].get<std::string>()))
    return send_message(res, 422, "录像编号无效");
  const std::string id = (*body)["recordingId"];
  const auto opening = class_session_lesson(req.matches[2]);
  std::lock_guard lock(state.mutex);
  if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
  auto& switches = state.recording_switches;
  ServiceRecording& recording = state.recordings[id];
  recording.session = req.matches[2];
  recording.lesson = opening ? opening->lesson : "";
  // A time is overwritten only by a string or null; an absent key or another type leaves the
  // earlier value in place.
  for (auto [key, field] :
       {std::pair{"startedAt", &recording.started_at}, std::pair{"endedAt", &recording.ended_at}})
    if (body->contains(key) && ((*body)[key].is_string() || (*body)[key].is_null()))
      *field = (*body)[key];
  // The token is made once, so addresses from an earlier plan keep working after a repeated
  // registration.
  if (recording.upload_token.empty()) recording.upload_token = random_token();
  // The switch may hold any JSON value, and the client is sent it unchanged. Only a positive whole
  // number is stored, because the part counts below divide by recording.part_bytes.
  const Json part_bytes = switches.part_bytes.value_or(Json(kDefaultPartBytes));
  if (part_bytes.is_number_unsigned() && part_bytes.get<std::uint64_t>() > 0)
    recording.part_bytes = part_bytes.get<std::uint64_t>();
  // A live recording has no size yet, so this answers before the size check and sends no plan; its
  // addresses come from the parts route.
  if (body->value("live", false)) {
    recording.live = true;
    return send_json(res, 200, Json{{"partBytes", part_bytes}});
  }
  if (!(*body)["bytes"].is_number_unsigned()) return send_message(res, 422, "录像大小无效");
  recording.bytes = (*body)["bytes"].get<std::uint64_t>();
  if (switches.ready || recording.complete) return send_json(res, 200, Json{{"ready", true}});
  std::vector<std::uint64_t> numbers;
  // The switch's list replaces the computed plan as it stands, even for parts already held.
  if (switches.parts) {
    numbers = *switches.parts;
  } else {
    // Rounds up so that a short last part counts. With parts of 8,388,608 bytes, a recording of
    // 20,000,000 bytes gives 28,388,607 / 8,388,608 = 3 parts. If part 2 is already held, the plan
    // lists 1 and 3.
    const std::uint64_t count = (recording.bytes + recording.part_bytes - 1) / recording.part_bytes;
    for (std::uint64_t n = 1; n <= count; ++n)
      if (!recording.parts.contains(n)) numbers.push_back(n);
  }
  send_json(res, 200,
            Json{{"ready", false},
                 {"partBytes", part_bytes},
                 {"parts", part_list(recording, id, numbers)}});
}

}  // namespace

void add_recording_routes(Routes& routes, State& state) {
  const std::string base = R"(/v1/tenants/([^/]+)/sessions/([^/]+)/recordings)";
  routes.post(base, [&state](const httplib::Request& req, httplib::Response& res) {
    register_recording(state, req, res);
  });
  routes.post(
      base + "/([^/]+)/parts", [&state](const httplib::Request& req, httplib::Response& res) {
        if (!require_teacher(state, req, res)) return;
        auto body = json_body(req, res);
        if (!body) return;
        if (!body->is_object() || !(*body)["numbers"].is_array())
          return send_message(res, 422, "分片编号无效");
        std::vector<std::uint64_t> numbers;
        // Part numbers start at 1, and one bad entry refuses the whole request. There is no upper
        // bound to check against, since a live registration names no size.
        for (const auto& n : (*body)["numbers"]) {
          if (!n.is_number_unsigned() || n.get<std::uint64_t>() == 0)
            return send_message(res, 422, "分片编号无效");
          numbers.push_back(n.get<std::uint64_t>());
        }
        std::lock_guard lock(state.mutex);
        const auto found = state.recordings.find(req.matches[3]);
        if (found == state.recordings.end()) return send_message(res, 404, "录像不存在");
        send_json(res, 200, Json{{"parts", part_list(found->second, req.matches[3], numbers)}});
      });
  routes.post(base + "/([^/]+)/complete",
              [&state](const httplib::Request& req, httplib::Response& res) {
                if (!require_teacher(state, req, res)) return;
                auto body = json_body(req, res);
                if (!body) return;
                std::lock_guard lock(state.mutex);
                // Counted before the checks below, so refused attempts count too.
                ++state.recording_completes;
                if (const auto refused = state.recording_switches.complete_status)
                  return send_message(res, *refused, "录像暂时无法完成");
                auto found = state.recordings.find(req.matches[3]);
                if (found == state.recordings.end()) return send_message(res, 404, "录像不存在");
                ServiceRecording& r = found->second;
                if (!body->is_object() || !(*body)["bytes"].is_number_unsigned())
                  return send_message(res, 422, "录像大小无效");
                // This size replaces the registered one; for a live recording it is the first size
                // given.
                r.bytes = (*body)["bytes"].get<std::uint64_t>();
                std::uint64_t held = 0;
                const std::uint64_t count = (r.bytes + r.part_bytes - 1) / r.part_bytes;
                // Every part from 1 to count must be held and their sizes must add up exactly. For
                // 20,000,000 bytes that is 8,388,608 + 8,388,608 + 3,222,784. The sum catches a
                // part of the wrong length, which the presence check alone would let through.
                for (std::uint64_t n = 1; n <= count; ++n) {
                  auto part = r.parts.find(n);
                  if (part == r.parts.end()) return send_message(res, 409, "录像分片不完整");
                  held += part->second.bytes;
                }
                if (held != r.bytes) return send_message(res, 409, "录像分片不完整");
                r.complete = true;
                if ((*body)["endedAt"].is_string()) r.ended_at = (*body)["endedAt"];
                send_json(res, 200, Json{{"recordingId", req.matches[3]}, {"complete", true}});
              });
  routes.get(R"(/v1/tenants/([^/]+)/lessons/([^/]+)/recordings)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               const auto who = require_login(state, req, res);
               if (!who) return;
               std::lock_guard lock(state.mutex);
               const std::string lesson = req.matches[2];
               // Each entry carries a signed link to the recording: the course's own only.
               if (!lesson_member(state, lesson, *who)) return send_message(res, 403, kNotAMember);
               // A list set by the switch for this lesson replaces the one built from held
               // recordings. The contains test must come first, as operator[] on a const Json
               // needs the key to exist.
               const Json& lists = state.recording_switches.lesson_recordings;
               send_json(res, 200,
                         Json{{"recordings", lists.contains(lesson)
                                                 ? lists[lesson]
                                                 : held_lesson_recordings(state, lesson)}});
             });
}

namespace {

// One part's body on its way into the store: written to a file of the store and hashed as it
// arrives. It holds one of the recording's upload places, one of all, and room for its declared
// bytes within the store's bound, until it ends.
class PartSink : public BodySink {
 public:
  // Takes no place itself: the route has already raised both counters and reserved the declared
  // bytes, which the destructor gives back. The switches are a copy, so changing them later does
  // not affect an upload under way.
  PartSink(State& state, std::string id, std::uint64_t number, std::uint64_t declared,
           RecordingSwitches switches)
      : state_(state),
        id_(std::move(id)),
        number_(number),
        declared_(declared),
        switches_(std::move(switches)) {}
  ~PartSink() override {
    // Runs however the upload ended, whether stored, refused or broken off. Erasing the entry at
    // zero keeps the map to recordings with uploads in progress.
    std::lock_guard lock(state_.mutex);
    release_recording_bytes(state_, declared_);
    --state_.recording_uploads;
    if (--state_.recording_uploads_of[id_] == 0) state_.recording_uploads_of.erase(id_);
  }

  bool take(const char* data, std::size_t size) override {
    // Tested before the write, so the chunk that reaches the limit is not stored. With reset_after
    // at 1000 and 600 bytes received, a chunk of 500 makes 1100 and is refused.
    if (switches_.reset_after && received_ + size >= *switches_.reset_after) return false;
    if (!writer_.append(data, size)) return false;
    received_ += size;
    return true;
  }

  void finish(httplib::Response& res) override {
    if (switches_.redirect) {
      // Status 307 makes the client repeat the same method and body. The new address adds 1000 to
      // the number, so part 3 is sent on to 1003.
      res.status = 307;
      std::lock_guard lock(state_.mutex);
      const auto found = state_.recordings.find(id_);
      const std::string token = found == state_.recordings.end() ? "" : found->second.upload_token;
      res.set_header("Location", part_url(id_, number_ + 1000, token));
      return;
    }
    if (auto status = switches_.part_status.find(number_); status != switches_.part_status.end())
      return send_message(res, status->second, "分片被拒绝");
    if (received_ != declared_) return send_message(res, 400, "分片长度与 Content-Length 不符");
    // The file is finished before the mutex is taken, so other requests do not wait for it.
    std::optional<StoredFile> file = writer_.finish();
    if (!file) return send_message(res, 500, "分片写入失败");
    std::lock_guard lock(state_.mutex);
    // Looked up afresh because the mutex was not held while the body arrived. If the recording is
    // gone, nothing else owns the finished file, so it is removed here.
    auto found = state_.recordings.find(id_);
    if (found == state_.recordings.end()) {
      remove_stored(*file);
      return send_message(res, 404, "录像不存在");
    }
    // Braced initialisers are evaluated left to right, so the hash is read before the file is
    // moved from.
    StoredPart part{received_, file->sha256, std::move(*file)};
    keep_recording_part(state_, found->second, number_, std::move(part));
    res.status = 200;
  }

 private:
  State& state_;
  const std::string id_;
  const std::uint64_t number_;
  const std::uint64_t declared_;
  const RecordingSwitches switches_;
  StoreWriter writer_;
  std::uint64_t received_ = 0;
};

}  // namespace

void add_file_store_routes(Routes& routes, State& state) {
  routes.put_sunk(
      R"(/store/recordings/([^/]+)/(\d+))",
      [&state](const httplib::Request& req, httplib::Response& res) -> std::shared_ptr<BodySink> {
        const std::string id = req.matches[1];
        const std::string digits = req.matches[2];
        std::uint64_t number = 0;
        // The route's pattern admits digits only, so what fails here is a number too large for 64
        // bits, such as 18446744073709551616.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec !=
            std::errc()) {
          send_message(res, 400, "分片编号无效");
          return nullptr;
        }
        std::uint64_t declared = 0;
        const std::string length = req.get_header_value("Content-Length");
        // Everything is checked before a byte of the body is read.
        std::lock_guard lock(state.mutex);
        ++state.store_puts;
        // The length is required because the room for the part is reserved from it before the body
        // arrives, and finish compares the received bytes with it.
        if (length.empty() ||
            std::from_chars(length.data(), length.data() + length.size(), declared).ec !=
                std::errc()) {
          send_message(res, 411, "缺少 Content-Length");
          return nullptr;
        }
        const auto found = state.recordings.find(id);
        if (found == state.recordings.end()) {
          send_message(res, 404, "录像不存在");
          return nullptr;
        }
        if (!same_token(req.get_param_value("token"), found->second.upload_token)) {
          send_message(res, 403, "上传凭证无效");
          return nullptr;
        }
        // Operator[] creates a zero entry for a recording with no uploads, so the refusals below
        // erase it again when it is still zero.
        std::size_t& of_recording = state.recording_uploads_of[id];
        if (of_recording >= limits::kUploadsPerRecording ||
            state.recording_uploads >= limits::kRecordingUploads) {
          if (of_recording == 0) state.recording_uploads_of.erase(id);
          res.set_header("Retry-After", "30");
          send_message(res, 503, "录像上传过多，请稍后再试");
          return nullptr;
        }
        // The reservation is the last check, so no later refusal has to give the bytes back. Only
        // after it succeeds are the counters raised and everything handed to the sink.
        if (!reserve_recording_bytes(state, declared)) {
          if (of_recording == 0) state.recording_uploads_of.erase(id);
          send_message(res, 507, "录像存储空间不足");
          return nullptr;
        }
        ++of_recording;
        ++state.recording_uploads;
        return std::make_shared<PartSink>(state, id, number, declared, state.recording_switches);
      },
      limits::kStoreBody, limits::kStoreTime);
  routes.get(R"(/store/recordings/([^/]+)/file)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               serve_recording(state, req, res);
             });
}

}  // namespace local_service
