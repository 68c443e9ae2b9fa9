#include "core/realtime/client/checkpoints.hpp"

#include <chrono>
#include <optional>

#include "core/control/classroom_access.hpp"
#include "core/control/room/realtime_link.hpp"
#include "core/media_diagnostics/recorder.hpp"

namespace realtime::client {
namespace {

using base::json::Json;

constexpr std::string_view kRetryNotice = "课堂实时连接正常，云端保存稍后重试";

using Version = std::shared_ptr<const document::Version>;

Json sequence_data(const Version& document) {
  Json data = Json::object();
  data["sequence"] = document->member("sequence");
  return data;
}

bool put_checkpoint(const CheckpointTask& task, const Version& document) {
  // The service reads the document inside a record that names the writing connection again.
  Json record = task.base_body;
  record["checkpoint"] = document->to_json();
  Json body = task.base_body;
  body["checkpoint"] = std::move(record);
  return task.control
      .request<control::NoContent>("PUT", task.session_path + "/realtime/checkpoint", body)
      .has_value();
}

// The bodies name the connection the worker took last (a rejoin replaces it).
void refresh_base_body(CheckpointTask& task) {
  std::lock_guard lock(task.core.state->mutex);
  task.base_body["connectionId"] = task.core.state->value.connection_id;
  task.base_body["leaseTerm"] = task.core.state->value.lease_term;
}

void revoke(const CheckpointTask& task) {
  close_client(task.core);
  {
    std::lock_guard lock(task.core.state->mutex);
    task.core.state->value.notice = kAccessRevokedNotice;
  }
  media_diagnostics::record("classroom-access-revoked", Json::object());
}

// The service closed this connection: the client is not connected until the worker has taken
// the answer of the same join made again. A failed join is made again after the next probe,
// which still finds the old connection closed.
void rejoin(const CheckpointTask& task) {
  {
    std::lock_guard lock(task.core.state->mutex);
    if (task.core.state->value.connected) {
      task.core.state->value.connected = false;
      task.core.state->value.revision += 1;
    }
  }
  media_diagnostics::record("event-connection-closed", Json::object());
  auto answer =
      control::room::realtime_join(task.control, task.session_path, task.device_id, false);
  if (!answer) {
    Json data = Json::object();
    data["error"] = answer.error();
    media_diagnostics::record("event-rejoin-failed", std::move(data));
    return;
  }
  base::Channel<RealtimeInput> queue = task.core.input;
  queue.try_send(input::Rejoined{std::move(*answer)});
}

// Whether the service answered the last probe, and whether the last document handed over is
// still not stored, as the views read them.
void note(const CheckpointTask& task, bool RealtimeState::*flag, bool value) {
  std::lock_guard lock(task.core.state->mutex);
  if (task.core.state->value.*flag == value) return;
  task.core.state->value.*flag = value;
  task.core.state->value.revision += 1;
}

}  // namespace

void run_checkpoints(CheckpointTask task) {
  const base::Clock& clock = task.clock != nullptr ? *task.clock : base::system_clock();
  // The newest document handed over and not yet stored; a newer one replaces it.
  std::optional<Version> pending;
  std::int64_t last_attempt = clock.steady_ms() - 5'000;
  std::int64_t last_probe = clock.steady_ms();
  while (true) {
    bool last_turn = false;
    if (auto document = task.queue.receive(std::chrono::milliseconds(100))) {
      pending = std::move(document);
      // With the service away, a change is unsaved from the start, not from its first failure.
      bool away = false;
      {
        std::lock_guard lock(task.core.state->mutex);
        away = task.core.state->value.service_away;
      }
      if (away) note(task, &RealtimeState::cloud_unsaved, true);
    } else if (task.queue.is_finished()) {
      last_turn = true;
    }
    if (!last_turn && !task.core.closed->load() && clock.steady_ms() - last_probe >= 5'000) {
      refresh_base_body(task);
      const std::string connection = task.device_id.empty()
                                         ? std::string()
                                         : task.base_body["connectionId"].get<std::string>();
      const auto access =
          control::probe_classroom_access(task.control, task.session_path, connection);
      note(task, &RealtimeState::service_away, access == control::ClassroomAccess::unanswered);
      switch (access) {
        case control::ClassroomAccess::forbidden:
          revoke(task);
          break;
        case control::ClassroomAccess::connection_closed:
          rejoin(task);
          break;
        case control::ClassroomAccess::kept:
        case control::ClassroomAccess::unanswered:
          break;
      }
      last_probe = clock.steady_ms();
    }
    if (pending && clock.steady_ms() - last_attempt > 3'000) {
      refresh_base_body(task);
      const bool saved = put_checkpoint(task, *pending);
      last_attempt = clock.steady_ms();
      note(task, &RealtimeState::cloud_unsaved, !saved);
      if (saved) {
        media_diagnostics::record("checkpoint-saved", sequence_data(*pending));
        pending.reset();
        std::lock_guard lock(task.core.state->mutex);
        if (task.core.state->value.notice == kRetryNotice) {
          task.core.state->value.notice.clear();
          task.core.state->value.revision += 1;
        }
      } else {
        media_diagnostics::record("checkpoint-retry", sequence_data(*pending));
        std::lock_guard lock(task.core.state->mutex);
        task.core.state->value.notice = kRetryNotice;
        task.core.state->value.revision += 1;
      }
    }
    if (last_turn) break;
  }
  refresh_base_body(task);
  if (pending) (void)put_checkpoint(task, *pending);
  (void)task.control.request<control::NoContent>("POST", task.session_path + "/realtime/leave",
                                                 task.base_body);
}

}  // namespace realtime::client
