#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"

// The service's signed envelopes {"payload", "signature"}: an Ed25519 signature over the exact
// bytes of a Base64 JSON payload that names a sender, a room, a media epoch and an expiry.
namespace realtime {

// The decoded payload when the signature verifies with the class key and the payload names the
// expected sender, room (JSON equality, missing = null) and epoch and has not expired by the
// clock's current second; nothing for any failure.
std::optional<base::json::Json> verify_envelope(const base::json::Json& envelope,
                                                std::span<const std::uint8_t> public_key,
                                                std::string_view sender,
                                                const base::json::Json& room,
                                                std::string_view epoch,
                                                const base::Clock& clock = base::system_clock());

}  // namespace realtime
