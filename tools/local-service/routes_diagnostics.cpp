// Diagnostics upload: {"name", "device", "data": Base64 of a gzip stream}; the service keeps the
// decompressed file so tests can compare it with what the client had on disk. The data is
// decoded and unpacked a piece at a time, a few uploads at once.
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <semaphore>
#include <string_view>

#include "routes.hpp"

namespace local_service {
namespace {

// The standard alphabet's value of a character; -1 for none.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes the canonical Base64 text in `text` (whole quads, "=" only at the very end) into
// `out`; false when it is not such text.
bool decode_quads(std::string_view text, bool last, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t bits = 0;
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      if (c == '=' && last && i + 4 == text.size() && j >= 2) {
        ++padding;
        bits <<= 6;
        continue;
      }
      const int value = base64_value(c);
      if (value < 0 || padding) return false;
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<char>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xff));
  }
  return true;
}

// The size a gzip stream names in its trailer (modulo 2^32), from the text's last quads.
std::size_t announced_size(const std::string& text) {
  if (text.size() < 8) return 0;
  std::string tail;
  if (!decode_quads(std::string_view(text).substr(text.size() - 8), true, tail) || tail.size() < 4)
    return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(tail.data() + tail.size() - 4);
  return std::size_t{b[0]} | std::size_t{b[1]} << 8 | std::size_t{b[2]} << 16 |
         std::size_t{b[3]} << 24;
}

// Uploads unpacked at once: each holds at most its file, unpacked into a string sized once from
// the gzip trailer, so that many uploads together cost a few files, never one each.
std::counting_semaphore<> unpack_places{2};
struct UnpackPlace {
  UnpackPlace() { unpack_places.acquire(); }
  ~UnpackPlace() { unpack_places.release(); }
  UnpackPlace(const UnpackPlace&) = delete;
  UnpackPlace& operator=(const UnpackPlace&) = delete;
};

// The Base64 text of a gzip stream unpacked piece by piece, or none when it is not Base64 or
// not gzip, or unpacks to more than the limit.
std::optional<std::string> unpack(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const UnpackPlace place;
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  const std::unique_ptr<z_stream, decltype(&inflateEnd)> end(&stream, &inflateEnd);
  std::string out;
  out.reserve(std::min(announced_size(text), limits::kUnpackedUpload));
  constexpr std::size_t kQuads = 16 * 1024;  // Base64 characters decoded at a time
  std::string packed;
  char chunk[65536];
  int result = Z_OK;
  for (std::size_t at = 0; at < text.size() && result == Z_OK; at += kQuads) {
    const std::size_t size = std::min(kQuads, text.size() - at);
    if (!decode_quads(std::string_view(text).substr(at, size), at + size == text.size(), packed))
      return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    while (result == Z_OK && stream.avail_in > 0) {
      stream.next_out = reinterpret_cast<Bytef*>(chunk);
      stream.avail_out = sizeof chunk;
      result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_BUF_ERROR) result = Z_OK;  // no progress: wants the next piece
      const std::size_t made = sizeof chunk - stream.avail_out;
      if (out.size() + made > limits::kUnpackedUpload) return std::nullopt;
      out.append(chunk, made);
    }
  }
  // What inflate still holds once its input has all gone in.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t made = sizeof chunk - stream.avail_out;
    if (out.size() + made > limits::kUnpackedUpload) return std::nullopt;
    out.append(chunk, made);
  }
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

void add_diagnostics_routes(Routes& routes, State& state) {
  routes.post(
      R"(/v1/tenants/([^/]+)/diagnostics)",
      [&state](const httplib::Request& req, httplib::Response& res) {
        if (!require_login(state, req, res)) return;
        auto body = json_body(req, res);
        if (!body) return;
        const std::string key = req.get_header_value("Idempotency-Key");
        if (key.empty()) return send_message(res, 400, "缺少 Idempotency-Key");
        if (!body->is_object() || !(*body)["name"].is_string() || !(*body)["device"].is_string() ||
            !(*body)["data"].is_string())
          return send_message(res, 422, "诊断日志格式无效");
        auto content = unpack((*body)["data"].get_ref<const std::string&>());
        if (!content) return send_message(res, 422, "诊断日志无法解压");
        std::lock_guard lock(state.mutex);
        if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
        bool repeat = false;
        for (const auto& upload : state.uploads) repeat = repeat || upload.idempotency_key == key;
        if (!repeat)
          state.keep_upload({(*body)["name"].get<std::string>(),
                             (*body)["device"].get<std::string>(), std::move(*content), key});
        send_json(res, 201, Json{{"received", (*body)["name"]}});
      },
      limits::kUploadBody);
}

}  // namespace local_service
