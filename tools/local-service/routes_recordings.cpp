// Class recordings: registration with an upload plan (or the live form), part addresses,
// completion, a lesson's list, and the file store that takes the part bytes. Parts are kept as
// their length and SHA-256 only.
#include <openssl/evp.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "routes.hpp"
#include "server.hpp"

namespace local_service {
namespace {

constexpr std::uint64_t kDefaultPartBytes = 8'388'608;

std::string part_url(const std::string& id, std::uint64_t n) {
  return service_origin() + "/store/recordings/" + id + "/" + std::to_string(n);
}

Json part_list(const std::string& id, const std::vector<std::uint64_t>& numbers) {
  Json parts = Json::array();
  for (auto n : numbers) parts.push_back(Json{{"number", n}, {"url", part_url(id, n)}});
  return parts;
}

bool valid_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

void register_recording(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!require_login(state, req, res)) return;
  auto body = json_body(req, res);
  if (!body) return;
  if (!body->is_object() || !(*body)["recordingId"].is_string() ||
      !valid_id((*body)["recordingId"].get<std::string>()))
    return send_message(res, 422, "录像编号无效");
  const std::string id = (*body)["recordingId"];
  std::lock_guard lock(state.mutex);
  if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
  auto& switches = state.recording_switches;
  ServiceRecording& recording = state.recordings[id];
  recording.session = req.matches[2];
  const Json part_bytes = switches.part_bytes.value_or(Json(kDefaultPartBytes));
  if (part_bytes.is_number_unsigned() && part_bytes.get<std::uint64_t>() > 0)
    recording.part_bytes = part_bytes.get<std::uint64_t>();
  if (body->value("live", false)) {
    recording.live = true;
    return send_json(res, 200, Json{{"partBytes", part_bytes}});
  }
  if (!(*body)["bytes"].is_number_unsigned()) return send_message(res, 422, "录像大小无效");
  recording.bytes = (*body)["bytes"].get<std::uint64_t>();
  if (switches.ready || recording.complete) return send_json(res, 200, Json{{"ready", true}});
  std::vector<std::uint64_t> numbers;
  if (switches.parts) {
    numbers = *switches.parts;
  } else {
    const std::uint64_t count = (recording.bytes + recording.part_bytes - 1) / recording.part_bytes;
    for (std::uint64_t n = 1; n <= count; ++n)
      if (!recording.parts.contains(n)) numbers.push_back(n);
  }
  send_json(res, 200,
            Json{{"ready", false}, {"partBytes", part_bytes}, {"parts", part_list(id, numbers)}});
}

}  // namespace

void add_recording_routes(Routes& routes, State& state) {
  const std::string base = R"(/v1/tenants/([^/]+)/sessions/([^/]+)/recordings)";
  routes.post(base, [&state](const httplib::Request& req, httplib::Response& res) {
    register_recording(state, req, res);
  });
  routes.post(base + "/([^/]+)/parts",
              [&state](const httplib::Request& req, httplib::Response& res) {
                if (!require_login(state, req, res)) return;
                auto body = json_body(req, res);
                if (!body) return;
                if (!body->is_object() || !(*body)["numbers"].is_array())
                  return send_message(res, 422, "分片编号无效");
                std::vector<std::uint64_t> numbers;
                for (const auto& n : (*body)["numbers"]) {
                  if (!n.is_number_unsigned() || n.get<std::uint64_t>() == 0)
                    return send_message(res, 422, "分片编号无效");
                  numbers.push_back(n.get<std::uint64_t>());
                }
                std::lock_guard lock(state.mutex);
                if (!state.recordings.contains(req.matches[3]))
                  return send_message(res, 404, "录像不存在");
                send_json(res, 200, Json{{"parts", part_list(req.matches[3], numbers)}});
              });
  routes.post(base + "/([^/]+)/complete",
              [&state](const httplib::Request& req, httplib::Response& res) {
                if (!require_login(state, req, res)) return;
                auto body = json_body(req, res);
                if (!body) return;
                std::lock_guard lock(state.mutex);
                ++state.recording_completes;
                auto found = state.recordings.find(req.matches[3]);
                if (found == state.recordings.end()) return send_message(res, 404, "录像不存在");
                ServiceRecording& r = found->second;
                if (!body->is_object() || !(*body)["bytes"].is_number_unsigned())
                  return send_message(res, 422, "录像大小无效");
                r.bytes = (*body)["bytes"].get<std::uint64_t>();
                std::uint64_t held = 0;
                const std::uint64_t count = (r.bytes + r.part_bytes - 1) / r.part_bytes;
                for (std::uint64_t n = 1; n <= count; ++n) {
                  auto part = r.parts.find(n);
                  if (part == r.parts.end()) return send_message(res, 409, "录像分片不完整");
                  held += part->second.bytes;
                }
                if (held != r.bytes) return send_message(res, 409, "录像分片不完整");
                r.complete = true;
                send_json(res, 200, Json{{"recordingId", req.matches[3]}, {"complete", true}});
              });
  routes.get(R"(/v1/tenants/([^/]+)/lessons/([^/]+)/recordings)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!require_login(state, req, res)) return;
               std::lock_guard lock(state.mutex);
               const Json& lists = state.recording_switches.lesson_recordings;
               const std::string lesson = req.matches[2];
               send_json(
                   res, 200,
                   Json{{"recordings", lists.contains(lesson) ? lists[lesson] : Json::array()}});
             });
}

void add_file_store_routes(Routes& routes, State& state) {
  routes.put_streamed(
      R"(/store/recordings/([^/]+)/(\d+))",
      [&state](const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader) {
        const std::string id = req.matches[1];
        const std::string digits = req.matches[2];
        std::uint64_t number = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc())
          return send_message(res, 400, "分片编号无效");
        RecordingSwitches switches;
        {
          std::lock_guard lock(state.mutex);
          ++state.store_puts;
          switches = state.recording_switches;
          // Only a registered recording's parts are taken: checked before a byte of the body.
          if (!req.has_header("Content-Length"))
            return send_message(res, 411, "缺少 Content-Length");
          if (!state.recordings.contains(id)) return send_message(res, 404, "录像不存在");
        }
        const std::uint64_t declared = std::stoull(req.get_header_value("Content-Length"));
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
        EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr);
        std::uint64_t received = 0;
        bool dropped = false;
        reader([&](const char* data, std::size_t length) {
          if (switches.store_delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(switches.store_delay_ms));
          if (switches.reset_after && received + length >= *switches.reset_after) {
            dropped = true;
            return false;
          }
          EVP_DigestUpdate(hash.get(), data, length);
          received += length;
          return true;
        });
        if (dropped) return drop_connection();
        if (switches.redirect) {
          res.status = 307;
          res.set_header("Location", part_url(id, number + 1000));
          return;
        }
        if (auto status = switches.part_status.find(number); status != switches.part_status.end())
          return send_message(res, status->second, "分片被拒绝");
        if (received != declared) return send_message(res, 400, "分片长度与 Content-Length 不符");
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digest_length = 0;
        EVP_DigestFinal_ex(hash.get(), digest, &digest_length);
        std::string hex;
        for (unsigned int i = 0; i < digest_length; ++i) {
          char pair[3];
          std::snprintf(pair, sizeof pair, "%02x", digest[i]);
          hex += pair;
        }
        std::lock_guard lock(state.mutex);
        auto found = state.recordings.find(id);
        if (found == state.recordings.end()) return send_message(res, 404, "录像不存在");
        found->second.parts[number] = StoredPart{received, hex};
        res.status = 200;
      },
      limits::kStoreBody, limits::kStoreTime);
}

}  // namespace local_service
