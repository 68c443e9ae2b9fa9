#pragma once
// Writes whose outcome the service has not settled yet: request key -> Idempotency-Key, so that a
// repeat of the same write carries the same key.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "core/control/guarded.hpp"

namespace control {

class PendingRequests {
 public:
  static constexpr std::size_t kLimit = 128;

  // The key stored for `request_key`, or a new random one stored now. Nothing when the lock is
  // broken; an empty text when the map is full and the request is new.
  std::optional<std::string> idempotency_key(const std::string& request_key);
  // False when the lock is broken.
  bool remove(const std::string& request_key);
  bool clear();
  std::size_t size();
  bool contains(const std::string& request_key);

 private:
  friend struct PendingRequestsProbe;  // test support: breaks the lock as a failing holder would
  Guarded<std::map<std::string, std::string>> map_;
};

}  // namespace control
