#pragma once
// Joining a class session as a local test identity, for the service self-checks, and the small
// clock that the shared board's views read the service time from.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"

namespace control {

struct JoinSettings {
  std::string service_address;
  std::string tenant_id;
  std::string session_id;
  ClientOptions client_options = {};  // of the fresh service client
};

struct SessionJoin {
  ControlClient client;
  std::string tenant_id;
  std::string session_id;
  std::string connection_id_text;
  std::string lease_term_text;
  base::Uuid participant_id;
  base::Uuid connection_id;
  std::uint64_t participant_version = 0;
  std::uint64_t lease_term = 0;
};

// The join body: {"deviceId", "takeOver", "capabilities"} with a fresh device id.
base::json::Json join_body();
std::expected<SessionJoin, std::string> join_session(const JoinSettings& settings,
                                                     std::string_view role);

std::expected<std::string, std::string> answer_text(const base::json::Json& value);
std::expected<std::uint64_t, std::string> answer_version(const base::json::Json& value);
std::expected<base::Uuid, std::string> answer_id(const base::json::Json& value);

// A millisecond value that advances with the local monotonic clock once anchored.
struct ServerClock {
  std::int64_t anchor_steady_ms = 0;
  std::uint64_t value = 0;
  bool anchored = false;

  std::uint64_t now_ms(const base::Clock& clock = base::system_clock()) const;
};

}  // namespace control
