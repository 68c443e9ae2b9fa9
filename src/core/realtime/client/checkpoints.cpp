#include "core/realtime/client/checkpoints.hpp"

#include <chrono>
#include <optional>

namespace realtime::client {

void run_checkpoints(CheckpointTask task) {
  // The newest document handed over and not yet stored; a newer one replaces it.
  std::optional<base::json::Json> pending;
  while (true) {
    if (auto document = task.queue.receive(std::chrono::milliseconds(100))) {
      pending = std::move(document);
    } else if (task.queue.is_finished()) {
      break;
    }
  }
}

}  // namespace realtime::client
