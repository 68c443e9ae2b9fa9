#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"

// The signed identity of a realtime join answer, read and verified before anything is built
// from it: at open and again when a closed connection has joined anew.
namespace realtime::client {

struct JoinIdentity {
  std::vector<std::uint8_t> key;  // the class's public key
  base::json::Json payload;       // the verified identity payload
  std::string epoch;              // the media epoch
};

// The identity, or the first failure's text.
std::expected<JoinIdentity, std::string> check_identity(const base::json::Json& answer,
                                                        const base::Clock& clock);

}  // namespace realtime::client
