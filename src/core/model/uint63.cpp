/*
 * Forwards each kind of input to the generic readers with Uint63 named as the codec, because the
 * codec chosen by type for std::uint64_t takes a JSON number and refuses a string.
 */
#include "core/model/uint63.hpp"

namespace model::uint63 {

std::expected<std::uint64_t, wire::ReadError> from_value(const base::json::Json& value) {
  return wire::from_value<std::uint64_t, wire::Uint63>(value);
}

std::expected<std::uint64_t, wire::ReadError> from_reader(wire::ByteStream& stream) {
  return wire::from_reader<std::uint64_t, wire::Uint63>(stream);
}

std::expected<std::uint64_t, wire::ReadError> from_slice(std::string_view text) {
  return wire::from_slice<std::uint64_t, wire::Uint63>(text);
}

// Plain digits without sign or leading zeros, the form read_uint63 accepts; a value of 2^63 or
// more would be refused there.
std::string to_text(std::uint64_t value) {
  return std::to_string(value);
}

}  // namespace model::uint63
