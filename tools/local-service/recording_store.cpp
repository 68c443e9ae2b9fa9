/*
 * Accounts for the recordings' bytes, signs links to recordings and answers those links. Files
 * kept and dropped here move one total in the state, which reservations move too. A link carries
 * its own expiry and signature, so nothing is stored for it: serve_recording() computes the
 * signature again from the request. It takes second names of all parts under the lock, then reads
 * them without it.
 */
#include "recording_store.hpp"

#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "routes.hpp"
#include "server.hpp"

namespace local_service {
namespace {

std::int64_t unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The line break keeps id and expiry apart: "1" with "23" and "12" with "3" would otherwise sign
// the same text. The result is 64 hex digits, or empty when HMAC fails.
std::string signature(const std::string& key, const std::string& id, const std::string& expires) {
  const std::string message = id + "\n" + expires;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
            &length))
    return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// Compares in time independent of where the texts differ.
bool same_text(const std::string& a, const std::string& b) {
  // Empty text matches nothing, so a failed signature() cannot equal a request's absent signature.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void drop_file(State& state, StoredPart& part) {
  if (!part.file) return;
  // The total is unsigned, so it is held at 0: taking 120 from 100 would otherwise wrap to a huge
  // number.
  state.recording_store_bytes -= std::min(state.recording_store_bytes, part.file->size);
  remove_stored(*part.file);
  part.file.reset();
}

// The parts' files read one after another; each is a second name of the stored file, so a
// reset meanwhile leaves the answer whole. The names go with the reader.
struct PartReader {
  std::vector<StoredFile> files;
  std::size_t current = 0;
  std::FILE* open = nullptr;
  std::uint64_t extra = 0;  // bytes sent after the files (a switch's wrong answer)

  ~PartReader() {
    // Runs on serve_recording()'s early returns too, so the names taken before a missing part was
    // met are removed as well.
    if (open) std::fclose(open);
    for (const StoredFile& f : files) remove_stored(f);
  }
  // At most `room` bytes into `into`; 0 at the end, -1 on a read error.
  long read(char* into, std::size_t room) {
    while (current < files.size()) {
      if (!open && !(open = std::fopen(files[current].path.c_str(), "rb"))) return -1;
      const std::size_t got = std::fread(into, 1, room, open);
      if (got > 0) return static_cast<long>(got);
      if (std::ferror(open)) return -1;
      // The end of one file is no end of the answer: the loop goes on to the next, and an empty
      // part is passed over without returning 0.
      std::fclose(open);
      open = nullptr;
      ++current;
    }
    // With 100000 extra bytes and room for 65536, the calls give 65536, then 34464, then 0, which
    // ends the reading.
    const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(extra, room));
    std::fill_n(into, more, 'x');
    extra -= more;
    return static_cast<long>(more);
  }
};

}  // namespace

bool reserve_recording_bytes(State& state, std::uint64_t bytes) {
  // Subtracts rather than adds, so a huge `bytes` cannot wrap the sum. This relies on the total
  // being at or below the bound.
  if (bytes > limits::kRecordingStoreBytes - state.recording_store_bytes) return false;
  state.recording_store_bytes += bytes;
  return true;
}

void release_recording_bytes(State& state, std::uint64_t bytes) {
  state.recording_store_bytes -= std::min(state.recording_store_bytes, bytes);
}

void keep_recording_part(State& state, ServiceRecording& recording, std::uint64_t number,
                         StoredPart part) {
  if (auto old = recording.parts.find(number); old != recording.parts.end())
    drop_file(state, old->second);
  // The old file has left the total by now, so a replaced part counts once. The size is added here
  // whether or not room was reserved, so a reservation for the same bytes has to be released
  // separately.
  if (part.file) state.recording_store_bytes += part.file->size;
  recording.parts[number] = std::move(part);
}

void forget_recordings(State& state) {
  // Each file is dropped before the map is cleared, as the map holds the only record of its path
  // and size here.
  for (auto& [id, recording] : state.recordings)
    for (auto& [n, part] : recording.parts) drop_file(state, part);
  state.recordings.clear();
}

std::string recording_link(const State& state, const std::string& id) {
  const std::string expires =
      std::to_string(unix_seconds() + state.recording_switches.link_seconds);
  return service_origin() + "/store/recordings/" + id + "/file?expires=" + expires +
         "&signature=" + signature(state.recording_link_key, id, expires);
}

void serve_recording(State& state, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  const std::string expires = req.get_param_value("expires");
  auto reader = std::make_shared<PartReader>();
  std::uint64_t length = 0;
  {
    std::lock_guard lock(state.mutex);
    // The signature is checked before the expiry is parsed, so a changed expiry fails here,
    // whatever it says.
    if (!same_text(req.get_param_value("signature"),
                   signature(state.recording_link_key, id, expires)))
      return send_message(res, 403, "录像链接无效");
    std::int64_t until = 0;
    try {
      until = std::stoll(expires);
    } catch (const std::exception&) {
      return send_message(res, 403, "录像链接无效");
    }
    // A link still works in the very second it names.
    if (until < unix_seconds()) return send_message(res, 403, "录像链接已过期");
    const auto found = state.recordings.find(id);
    if (found == state.recordings.end() || !found->second.complete)
      return send_message(res, 404, "录像不存在");
    const ServiceRecording& recording = found->second;
    // Rounds up: 25 bytes in parts of 10 give (25 + 9) / 10 = 3 parts. They are numbered from 1,
    // and a gap among them gives 404.
    const std::uint64_t count = (recording.bytes + recording.part_bytes - 1) / recording.part_bytes;
    for (std::uint64_t n = 1; n <= count; ++n) {
      const auto part = recording.parts.find(n);
      if (part == recording.parts.end() || !part->second.file)
        return send_message(res, 404, "录像不存在");
      auto shared = share_stored(*part->second.file);
      if (!shared) return send_message(res, 500, "文件读取失败");
      reader->files.push_back(std::move(*shared));
      length += part->second.file->size;
    }
    reader->extra = state.recording_switches.link_extra_bytes;
    length += reader->extra;
  }
  // Read without the lock, from second names that a reset meanwhile leaves readable.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  char buffer[65536];
  // The whole answer is gathered before it is set, so a read error in a late part can still become
  // a 500.
  for (long got; (got = reader->read(buffer, sizeof buffer)) != 0;) {
    if (got < 0) return send_message(res, 500, "文件读取失败");
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  res.set_content(bytes, "video/mp4");
}

}  // namespace local_service
