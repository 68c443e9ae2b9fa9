#pragma once
// The service's in-memory state: identities and their tokens, the studio's data, join records,
// uploaded diagnostics, fault switches and the log of requests that tests read back.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "faults.hpp"

namespace local_service {

using Json = nlohmann::ordered_json;

struct Identity {
  std::string user_id;
  std::string display_name;
  std::string role;  // "teacher" or "student"
};

struct RecordedRequest {
  std::uint64_t sequence = 0;
  std::uint64_t connection = 0;
  std::string method;
  std::string path;
  std::string target;
  std::string idempotency_key;
  std::string authorization;
  std::string content_type;
  std::string body;
};

struct Upload {
  std::string name;
  std::string device;
  std::string content;  // the decompressed file
  std::string idempotency_key;
};

class State {
 public:
  State();

  std::mutex mutex;  // guards everything below

  std::string tenant_id;
  std::map<std::string, Identity> identities;  // by role
  std::map<std::string, Identity> tokens;      // bearer token -> identity
  std::uint64_t next_token = 1;

  std::vector<Json> courses;
  std::vector<Json> lessons;
  std::size_t page_size = 2;

  std::vector<Upload> uploads;
  std::map<std::string, Json> joins;  // by Idempotency-Key: the answer given, so a repeat matches

  FaultTable faults;
  std::vector<RecordedRequest> requests;  // the latest 100,000, bodies cut to 64 KiB
  std::uint64_t recorded = 0;
  std::uint64_t connections = 0;

  // Replaces the studio's courses and lessons with `count` generated ones each.
  void seed_studio(std::size_t count, std::size_t new_page_size);
  std::optional<Identity> identity_for(const std::string& authorization);
  std::string issue_token(const Identity& who);
  void record(RecordedRequest request);
};

std::string new_uuid();

}  // namespace local_service
