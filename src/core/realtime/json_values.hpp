#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/json.hpp"

// The value rules that every realtime record shares.
namespace realtime {

// A decimal-text counter: digits with one optional leading "+", fitting 64 bits; anything else
// (another type, empty, a lone sign, "-", overflow) reads as 0. Never fails.
std::uint64_t string_to_u64(const base::json::Json& value);

// Removal by swap: the object's last member moves into the removed member's place. Gives the
// removed value, or nothing when the member is absent.
std::optional<base::json::Json> remove_key(base::json::Json& object, std::string_view key);

}  // namespace realtime
