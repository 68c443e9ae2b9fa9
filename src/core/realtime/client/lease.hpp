#pragma once
// The place a client holds in its class: its signed identity and the proof it shows its peers,
// the key that checks theirs, the media epoch, its role and the teacher term it works under.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.hpp"

namespace realtime::client {

struct Lease {
  std::vector<std::uint8_t> identity_key;
  std::string epoch;
  base::json::Json identity;
  base::json::Json proof;
  std::string participant_id;
  bool teacher = false;
  std::uint64_t term = 0;

  // The participant id the signed identity names; empty when it names none.
  std::string own_participant_id() const;
};

}  // namespace realtime::client
