#pragma once
// Breaks the pending-writes lock as a holder that fails abnormally would, for the broken-lock
// texts.
#include <stdexcept>

#include "core/control/pending_requests.hpp"

namespace control {

struct PendingRequestsProbe {
  static void break_lock(PendingRequests& pending) {
    try {
      pending.map_.with([](auto&) { throw std::runtime_error("broken by a test"); });
    } catch (const std::runtime_error&) {
    }
  }
};

}  // namespace control
