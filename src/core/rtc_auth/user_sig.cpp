/*
 * Makes and opens user signatures. make_user_sig signs four fields, puts them with the signature
 * in a JSON document, compresses it, encodes it as Base64 and swaps three characters.
 * open_user_sig undoes those steps in reverse order and gives each failing stage its own error
 * text. The two character swaps must stay exact inverses, and unpacking is bounded because the
 * size of the result is not known beforehand.
 */
#include "core/rtc_auth/user_sig.hpp"

#include <sodium.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "core/base/sodium.hpp"

namespace rtc_auth {
namespace {

std::string base64(const unsigned char* bytes, std::size_t size) {
  base::ensure_sodium();
  // The length libsodium reports includes the terminator: a 32-byte digest needs 45 bytes here and
  // leaves 44 characters.
  std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::optional<std::string> unbase64(std::string_view text) {
  base::ensure_sodium();
  // Four characters carry at most three bytes, and the extra 3 cover a length that is not a
  // multiple of four. For 44 characters that is 36 bytes of room.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium may stop at the first foreign character and still report
  // success. Comparing `end` with the end of the text refuses such input.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::string hmac_base64(std::string_view key, std::string_view content) {
  base::ensure_sodium();
  crypto_auth_hmacsha256_state state;
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(content.data()),
                                content.size());
  crypto_auth_hmacsha256_final(&state, digest);
  // The state is derived from the key, so it is wiped before the stack space is reused.
  sodium_memzero(&state, sizeof state);
  return base64(digest, sizeof digest);
}

std::string deflate_level6(std::string_view text) {
  // compressBound gives the worst case, so the output always fits. compress2 then overwrites
  // `size` with the length really used.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                6) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

enum class Inflated { ok, broken, too_large };

// At most `limit` + 1 bytes of output are kept, so that a larger stream shows as too large.
Inflated inflate_limited(std::string_view input, std::size_t limit, std::string& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Inflated::broken;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  // The spare byte also lets a document of exactly `limit` bytes pass: room is left, so the loop
  // can go on until zlib reports the end of the stream.
  out.assign(limit + 1, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  while (rc == Z_OK && stream.avail_out > 0) rc = inflate(&stream, Z_NO_FLUSH);
  const std::size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  out.resize(produced);
  // Size is judged first, because a full buffer can stop the loop while `rc` is still Z_OK. Input
  // that ends early makes inflate return an error and comes out as broken.
  if (produced > limit) return Inflated::too_large;
  if (rc != Z_STREAM_END) return Inflated::broken;
  return Inflated::ok;
}

}  // namespace

bool valid_user_id(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string make_user_sig(std::string_view secret_key, std::string_view user_id,
                          std::uint32_t app_id, std::uint64_t time, std::uint64_t expire) {
  // The signed text is these four lines in this order, each with its line feed. The document below
  // must carry the same values, or whoever recomputes the HMAC from it gets another result.
  // TLS.ver is not covered by the signature.
  std::string content;
  content += "TLS.identifier:" + std::string(user_id) + "\n";
  content += "TLS.sdkappid:" + std::to_string(app_id) + "\n";
  content += "TLS.time:" + std::to_string(time) + "\n";
  content += "TLS.expire:" + std::to_string(expire) + "\n";
  base::json::Json document = base::json::Json::object();
  document["TLS.ver"] = "2.0";
  document["TLS.identifier"] = std::string(user_id);
  document["TLS.sdkappid"] = app_id;
  document["TLS.time"] = time;
  document["TLS.expire"] = expire;
  document["TLS.sig"] = hmac_base64(secret_key, content);
  const std::string packed = deflate_level6(base::json::dump(document));
  std::string text = base64(reinterpret_cast<const unsigned char*>(packed.data()), packed.size());
  // This is not the usual URL-safe alphabet, which uses - for + and _ for /, so libsodium's own
  // URL-safe variant cannot replace the swap.
  for (char& c : text) {
    if (c == '+')
      c = '*';
    else if (c == '/')
      c = '-';
    else if (c == '=')
      c = '_';
  }
  return text;
}

std::expected<base::json::Json, std::string> open_user_sig(std::string_view sig) {
  std::string text(sig);
  // Characters already in the ordinary alphabet pass unchanged, so plain Base64 is read as well.
  for (char& c : text) {
    if (c == '*')
      c = '+';
    else if (c == '-')
      c = '/';
    else if (c == '_')
      c = '=';
  }
  auto packed = unbase64(text);
  if (!packed) return std::unexpected(std::string("UserSig 格式无效"));
  std::string document;
  switch (inflate_limited(*packed, kMaxSigDocument, document)) {
    case Inflated::broken:
      return std::unexpected(std::string("UserSig 解压失败"));
    case Inflated::too_large:
      return std::unexpected(std::string("UserSig 过大"));
    case Inflated::ok:
      break;
  }
  auto parsed = base::json::parse(document);
  if (!parsed) return std::unexpected(std::string("UserSig 数据无效"));
  return std::move(*parsed);
}

}  // namespace rtc_auth
