#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/channel.hpp"
#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/realtime/client/client_core.hpp"
#include "core/realtime/client/pump.hpp"
#include "core/realtime/event_transport.hpp"

// The client side of one joined class's event stream: opened from the service's signed join
// answer, its cloud checkpoint and the local recovery point; read by callers while its worker
// and checkpoint threads keep it in step with the class.
namespace realtime::client {

struct RealtimeWorker;

struct OpenOptions {
  // The system clock when none; another clock must outlive the client's threads (threads_done()).
  const base::Clock* clock = nullptr;
  // The folder of recovery points; the user's own when none.
  std::optional<std::filesystem::path> recovery_folder;
  // No threads: the caller turns the worker with step_worker(), and documents for the
  // checkpoint thread are dropped.
  bool manual = false;
  // The device the join named: when the service closes the connection, the client joins again
  // with it. None: a closed connection goes unnoticed.
  std::string device_id;
};

class RealtimeClient {
 public:
  // The client, or the first failure's text; nothing (no thread, no file) is left after one.
  static std::expected<RealtimeClient, std::string> open(const control::ControlClient& control,
                                                         std::string_view tenant,
                                                         std::string_view session_path,
                                                         const base::json::Json& answer,
                                                         const base::json::Json& checkpoint,
                                                         const OpenOptions& options = {});

  RealtimeClient(RealtimeClient&&) noexcept;
  RealtimeClient& operator=(RealtimeClient&&) noexcept;
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;
  // Closes the client; its threads finish by themselves.
  ~RealtimeClient();

  // "scene", "materials/{id}", "ink/{id}", "materials/{id}/courseware", "materials/{id}/view".
  std::expected<base::json::Json, std::string> read_resource(std::string_view path) const;
  // Waits up to 60 s for the committed operation's reply or the refusal text.
  SubmitReply submit(std::string_view path, base::json::Json body) const;
  // Queues a room command ("control/" + name) without waiting for its outcome.
  std::expected<void, std::string> send_command(std::string_view name, base::json::Json body) const;
  // Offers the teacher's board viewport; a student's, or one out of range, is ignored.
  void viewport(const model::pdf_view::Viewport& viewport) const;
  void close();
  // A second handle on the same input queue and shared parts.
  ClientCore clone_core() const { return core_; }
  RealtimeState state() const;

  // One pump step on the caller's thread (see Pump); never blocks.
  void forward_transport_input(EventTransport* transport) {
    pump_.step(core_.input, transport, clock_->steady_ms());
  }

  // Counts down once per thread when it ends (at once with manual options).
  std::shared_ptr<std::latch> threads_done() const { return threads_done_; }
  // Manual options only: one worker turn; false once the worker has shut down.
  bool step_worker(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  RealtimeClient();
  void release();

  ClientCore core_;
  Pump pump_;
  const base::Clock* clock_ = nullptr;
  std::shared_ptr<std::latch> threads_done_;
  std::unique_ptr<RealtimeWorker> manual_worker_;
  bool live_ = true;  // false once moved from
};

}  // namespace realtime::client
