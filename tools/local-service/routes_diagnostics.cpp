// Diagnostics upload: {"name", "device", "data": Base64 of a gzip stream}; the service keeps the
// decompressed file so tests can compare it with what the client had on disk.
#include <zlib.h>

#include "routes.hpp"

namespace local_service {
namespace {

std::optional<std::string> decode_base64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      if (i + 2 < text.size()) return std::nullopt;
      ++padding;
      continue;
    }
    if (padding) return std::nullopt;
    const auto value = alphabet.find(c);
    if (value == std::string::npos) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

// The unpacked stream, or none when it is not gzip or unpacks to more than the limit.
std::optional<std::string> gunzip(const std::string& data) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
    if (out.size() > limits::kUnpackedUpload) {
      result = Z_DATA_ERROR;
      break;
    }
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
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
        auto packed = decode_base64((*body)["data"].get<std::string>());
        auto content = packed ? gunzip(*packed) : std::nullopt;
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
