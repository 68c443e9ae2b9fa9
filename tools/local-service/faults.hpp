#pragma once
// Fault switches that tests set per request path: a delay, a given status and body, a
// generated body of an exact size, a malformed body, a dropped connection, a redirect, or the
// route's own answer sent chunked, without a declared length.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace local_service {

struct Fault {
  std::int64_t delay_ms = 0;
  int status = 0;                   // 0: the route answers as usual (after the delay)
  std::vector<std::string> bodies;  // served in turn, the last one repeats
  std::size_t next_body = 0;
  std::optional<std::size_t> body_size;  // a valid JSON object of exactly this many bytes
  std::string content_type = "application/json";
  bool drop = false;                  // close the connection without an answer
  bool chunked = false;               // send the body in chunks, without Content-Length
  std::string redirect;               // answer 302 with this Location
  std::optional<std::int64_t> times;  // how many requests it still applies to; none: until cleared
  std::int64_t skip = 0;              // requests that pass untouched before it applies
};

// What the fault asks of one request, taken under the state lock.
struct FaultAction {
  std::int64_t delay_ms = 0;
  bool drop = false;
  bool chunked = false;
  bool answer = false;  // the fault gives the answer below instead of the route
  int status = 0;
  std::string body;
  std::string content_type;
  std::string location;
};

class FaultTable {
 public:
  // Reads {"path", "delayMs", "status", "body", "bodies", "bodySize", "malformed", "drop",
  // "chunked", "redirect", "contentType", "times", "skip"}; an error text for a bad switch.
  std::optional<std::string> set(const nlohmann::ordered_json& spec);
  void clear() { faults_.clear(); }
  std::optional<FaultAction> take(const std::string& path);

 private:
  std::map<std::string, Fault> faults_;
};

// A JSON object {"message": message, "pad": "xxx…"} of exactly `size` bytes (at least 32).
std::string sized_json_body(std::size_t size, const std::string& message);

}  // namespace local_service
