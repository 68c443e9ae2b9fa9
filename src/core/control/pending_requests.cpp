#include "core/control/pending_requests.hpp"

#include "core/base/uuid.hpp"

namespace control {

std::optional<std::string> PendingRequests::idempotency_key(const std::string& request_key) {
  std::string key;
  const bool ok = map_.with([&](auto& map) {
    if (auto found = map.find(request_key); found != map.end()) {
      key = found->second;
    } else if (map.size() < kLimit) {
      key = base::Uuid::new_v4().to_string();
      map.emplace(request_key, key);
    }
  });
  if (!ok) return std::nullopt;
  return key;
}

bool PendingRequests::remove(const std::string& request_key) {
  return map_.with([&](auto& map) { map.erase(request_key); });
}

bool PendingRequests::clear() {
  return map_.with([](auto& map) { map.clear(); });
}

std::size_t PendingRequests::size() {
  std::size_t n = 0;
  map_.with([&](auto& map) { n = map.size(); });
  return n;
}

bool PendingRequests::contains(const std::string& request_key) {
  bool found = false;
  map_.with([&](auto& map) { found = map.contains(request_key); });
  return found;
}

}  // namespace control
