#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/model/wire/front_end.hpp"

// Revisions and counters that travel as decimal strings: exactly one text per value below 2^63.
namespace model::uint63 {

std::expected<std::uint64_t, wire::ReadError> from_value(const base::json::Json& value);
std::expected<std::uint64_t, wire::ReadError> from_reader(wire::ByteStream& stream);
std::expected<std::uint64_t, wire::ReadError> from_slice(std::string_view text);

// The canonical text an operation sends such a value back as ("expectedViewRevision").
std::string to_text(std::uint64_t value);

}  // namespace model::uint63
