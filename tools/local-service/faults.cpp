/*
 * Keeps at most one fault per request path and turns it into the action for a single request.
 * set() checks a switch in full before storing it, so a refused one leaves the table unchanged;
 * take() uses up the skip and times counters and removes a spent fault. The table has no lock of
 * its own, so calls must not overlap.
 */
#include "faults.hpp"

namespace local_service {
namespace {

// Bounds of one switch, so that no switch can make the service hang or run out of memory.
constexpr std::int64_t kMaxDelayMs = 60'000;
constexpr std::size_t kMaxBodySize = 32 * 1024 * 1024;
constexpr std::size_t kMaxBodies = 1'000;
constexpr std::size_t kMaxSwitches = 1'000;
constexpr std::int64_t kMaxCount = 1'000'000;

}  // namespace

// The padding fills what head and tail leave: for 100 bytes and the message "generated body" they
// take 35 and 2, so 63 "x" go between. The message is inserted as it is and must not need JSON
// escaping.
std::string sized_json_body(std::size_t size, const std::string& message) {
  std::string head = R"({"message":")" + message + R"(","pad":")";
  const std::string tail = R"("})";
  if (size < head.size() + tail.size()) return head + tail;
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

std::optional<std::string> FaultTable::set(const nlohmann::ordered_json& spec) {
  if (!spec.is_object() || !spec.contains("path") || !spec["path"].is_string())
    return "a fault needs a \"path\"";
  Fault fault;
  try {
    fault.delay_ms = spec.value("delayMs", std::int64_t{0});
    fault.status = spec.value("status", 0);
    if (spec.contains("body")) fault.bodies.push_back(spec["body"].get<std::string>());
    if (spec.contains("bodies"))
      for (const auto& body : spec["bodies"]) fault.bodies.push_back(body.get<std::string>());
    if (spec.contains("bodySize")) fault.body_size = spec["bodySize"].get<std::size_t>();
    // Replaces the bodies read so far with JSON that breaks off.
    if (spec.value("malformed", false)) fault.bodies = {R"({"items": [)"};
    fault.drop = spec.value("drop", false);
    fault.chunked = spec.value("chunked", false);
    fault.redirect = spec.value("redirect", std::string{});
    fault.content_type = spec.value("contentType", fault.content_type);
    if (spec.contains("times")) fault.times = spec["times"].get<std::int64_t>();
    fault.skip = spec.value("skip", std::int64_t{0});
  } catch (const nlohmann::json::exception& e) {
    return std::string("bad fault: ") + e.what();
  }
  if (fault.delay_ms < 0 || fault.delay_ms > kMaxDelayMs) return "delayMs must be 0 to 60000";
  if (fault.status != 0 && (fault.status < 100 || fault.status > 599))
    return "status must be 100 to 599";
  if (fault.bodies.size() > kMaxBodies) return "at most 1000 bodies";
  if (fault.body_size && *fault.body_size > kMaxBodySize) return "bodySize must be at most 32 MiB";
  if ((fault.times && (*fault.times < 1 || *fault.times > kMaxCount)) || fault.skip < 0 ||
      fault.skip > kMaxCount)
    return "times must be 1 to 1000000 and skip 0 to 1000000";
  const std::string path = spec["path"].get<std::string>();
  // A path already in the table can be replaced even when the table is full.
  if (!faults_.contains(path) && faults_.size() >= kMaxSwitches) return "at most 1000 switches";
  // Only a status left at 0 is filled in, and the redirect goes first: a redirect with a body
  // answers 302, not 200.
  if (!fault.redirect.empty() && fault.status == 0) fault.status = 302;
  if ((!fault.bodies.empty() || fault.body_size) && fault.status == 0) fault.status = 200;
  faults_[path] = std::move(fault);
  return std::nullopt;
}

std::optional<FaultAction> FaultTable::take(const std::string& path) {
  auto found = faults_.find(path);
  if (found == faults_.end()) return std::nullopt;
  Fault& fault = found->second;
  // Skipped requests do not count towards times: with skip 1 and times 2, the second and third
  // requests get the fault and the fourth is untouched.
  if (fault.skip > 0) {
    --fault.skip;
    return std::nullopt;
  }
  FaultAction action;
  action.delay_ms = fault.delay_ms;
  action.drop = fault.drop;
  action.chunked = fault.chunked;
  action.status = fault.status;
  // With status 0 the route still answers, but the delay, drop and chunked settings go along.
  action.answer = fault.status != 0;
  action.content_type = fault.content_type;
  action.location = fault.redirect;
  // A generated body wins over listed ones when a switch has both.
  if (fault.body_size) {
    action.body = sized_json_body(*fault.body_size, "generated body");
  } else if (!fault.bodies.empty()) {
    // With two bodies, the requests get the first, the second, then the second again.
    action.body = fault.bodies[std::min(fault.next_body, fault.bodies.size() - 1)];
    ++fault.next_body;
  }
  // Erasing ends the life of what fault refers to, so it comes after the last use.
  if (fault.times && --*fault.times <= 0) faults_.erase(found);
  return action;
}

}  // namespace local_service
