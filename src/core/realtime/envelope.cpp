/*
 * Decodes an envelope's two Base64 texts, checks the signature over the decoded payload bytes, and
 * only then parses those same bytes and compares their claims. Each step returns nothing as soon
 * as it fails, so no claim is read from a payload whose signature did not verify. No state is kept
 * between calls.
 */
#include "core/realtime/envelope.hpp"

#include <sodium.h>

#include <limits>

#include "core/base/base64.hpp"
#include "core/base/sodium.hpp"

namespace realtime {
namespace {

using base::json::Json;
using base::json::member;

bool is_text(const Json* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

std::optional<std::vector<std::uint8_t>> decoded_text(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return base::decode_base64(value->get_ref<const std::string&>());
}

// Whole seconds of an integer "expires"; unsigned values from 2^63 on and fractions fail.
std::optional<std::int64_t> expiry_seconds(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto seconds = value->get<std::uint64_t>();
    if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(seconds);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

std::int64_t whole_seconds(std::int64_t unix_ms) {
  // Floor, so that a clock before 1970 does not round toward it.
  return unix_ms >= 0 ? unix_ms / 1000 : -((-unix_ms + 999) / 1000);
}

}  // namespace

std::optional<Json> verify_envelope(const Json& envelope, std::span<const std::uint8_t> public_key,
                                    std::string_view sender, const Json& room,
                                    std::string_view epoch, const base::Clock& clock) {
  const auto payload = decoded_text(envelope, "payload");
  if (!payload) return std::nullopt;
  const auto signature = decoded_text(envelope, "signature");
  if (!signature) return std::nullopt;
  // The verify call takes bare pointers for key and signature and reads fixed lengths from them,
  // so both sizes must be settled before it.
  if (public_key.size() != crypto_sign_PUBLICKEYBYTES || signature->size() != crypto_sign_BYTES)
    return std::nullopt;
  base::ensure_sodium();
  if (crypto_sign_verify_detached(signature->data(), payload->data(), payload->size(),
                                  public_key.data()) != 0) {
    return std::nullopt;
  }
  auto value = base::json::parse(
      std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size()));
  if (!value || !value->is_object()) return std::nullopt;
  if (!is_text(member(*value, "sender"), sender)) return std::nullopt;
  if (!base::json::strict_equal(base::json::member_or_null(*value, "room"), room))
    return std::nullopt;
  if (!is_text(member(*value, "epoch"), epoch)) return std::nullopt;
  const auto expires = expiry_seconds(member(*value, "expires"));
  // The second named by "expires" still counts as valid: at 5999 ms the clock's second is 5, so 5
  // passes and 4 fails.
  if (!expires || *expires < whole_seconds(clock.unix_ms())) return std::nullopt;
  return value;
}

}  // namespace realtime
