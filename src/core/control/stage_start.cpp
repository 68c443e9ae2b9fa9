#include "core/control/stage_start.hpp"

#include "core/base/rfc3339.hpp"

namespace control {

std::int64_t local_start_instant(const model::service::ClassStage& stage,
                                 const base::Clock& clock) {
  const std::int64_t now = clock.steady_ms();
  const auto started = base::rfc3339::parse(stage.started_at);
  const auto server_now = base::rfc3339::parse(stage.server_now);
  if (!started || !server_now) return now;
  const std::int64_t running = server_now->unix_ms() - started->unix_ms();
  // Past the clock's origin the start cannot be told apart from it.
  if (running <= 0 || running > now) return now;
  return now - running;
}

}  // namespace control
