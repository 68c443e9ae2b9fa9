#include "core/realtime/client/checkpoints.hpp"

#include <chrono>
#include <optional>

#include "core/control/classroom_access.hpp"
#include "core/media_diagnostics/recorder.hpp"

namespace realtime::client {
namespace {

using base::json::Json;

constexpr std::string_view kRetryNotice = "课堂实时连接正常，云端保存稍后重试";
constexpr std::string_view kRevokedNotice = "你的课程访问权限已被移除，请联系老师";

Json sequence_data(const Json& document) {
  Json data = Json::object();
  data["sequence"] = base::json::member_or_null(document, "sequence");
  return data;
}

bool put_checkpoint(const CheckpointTask& task, const Json& document) {
  // The service reads the document inside a record that names the writing connection again.
  Json record = task.base_body;
  record["checkpoint"] = document;
  Json body = task.base_body;
  body["checkpoint"] = std::move(record);
  return task.control.request<control::NoContent>("PUT", task.session_path + "/realtime/checkpoint", body).has_value();
}

}  // namespace

void run_checkpoints(CheckpointTask task) {
  const base::Clock& clock = task.clock != nullptr ? *task.clock : base::system_clock();
  // The newest document handed over and not yet stored; a newer one replaces it.
  std::optional<Json> pending;
  std::int64_t last_attempt = clock.steady_ms() - 5'000;
  std::int64_t last_probe = clock.steady_ms();
  while (true) {
    bool last_turn = false;
    if (auto document = task.queue.receive(std::chrono::milliseconds(100))) {
      pending = std::move(document);
    } else if (task.queue.is_finished()) {
      last_turn = true;
    }
    if (!last_turn && !task.core.closed->load() && clock.steady_ms() - last_probe >= 5'000) {
      if (control::check_classroom_access(task.control, task.session_path)) {
        close_client(task.core);
        {
          std::lock_guard lock(task.core.state->mutex);
          task.core.state->value.notice = kRevokedNotice;
        }
        media_diagnostics::record("classroom-access-revoked", Json::object());
      }
      last_probe = clock.steady_ms();
    }
    if (pending && clock.steady_ms() - last_attempt > 3'000) {
      const bool saved = put_checkpoint(task, *pending);
      last_attempt = clock.steady_ms();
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
  if (pending) (void)put_checkpoint(task, *pending);
  (void)task.control.request<control::NoContent>("POST", task.session_path + "/realtime/leave", task.base_body);
}

}  // namespace realtime::client
