#include "core/base/base64.hpp"

#include <sodium.h>

#include "core/base/sodium.hpp"

namespace base {

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // libsodium refuses non-zero trailing bits and missing padding itself; the end pointer shows
  // anything left over, such as surplus padding.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

namespace {

std::string encode(std::span<const std::uint8_t> bytes, int variant) {
  ensure_sodium();
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::string encode_base64url(std::span<const std::uint8_t> bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

}  // namespace base
