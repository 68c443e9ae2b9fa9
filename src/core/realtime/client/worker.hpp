#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/channel.hpp"
#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/realtime/client/client_core.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/queue_event.hpp"

// The event worker: the one owner of a joined class's protocol state. It runs on its own thread
// (or, in tests, turn by turn on the caller's), takes the input queue's messages, publishes its
// document for the callers and moves encoded frames to the transport pump.
namespace realtime::client {

struct RealtimeWorker {
  ClientCore core;  // its copies of input, state, board_viewport, closed and document
  base::Channel<Frame> outgoing{kOutgoingCapacity};
  base::Channel<base::json::Json> checkpoint_queue{1};
  const base::Clock* clock = &base::system_clock();

  std::vector<std::uint8_t> identity_key;
  std::string epoch;
  std::filesystem::path recovery_path;
  document::Document document;
  base::json::Json identity;
  base::json::Json proof;
  base::json::Json connections;
  std::string participant_id;
  bool teacher = false;
  std::uint64_t term = 0;
  std::optional<std::string> teacher_sender;
  std::int64_t last_hello = 0;  // monotonic ms
  std::int64_t end_noted_at = 0;
  std::int64_t last_viewport_sent = 0;
  Outbound outbound;
  std::deque<base::json::Json> history;
  std::map<std::string, base::json::Json> peers;  // transport sender id -> identity payload
  std::vector<base::OneShot<SubmitReply>::Sender> waiting;  // own submissions not answered yet
  std::map<std::uint64_t, base::json::Json> held;
  std::int64_t clock_offset_ms = 0;
  bool ready = false;
  bool synced = false;
  bool checkpoint_dirty = false;
  int end_state = 0;
  bool ended = false;

  // One turn of the loop: waits up to `wait` for one input and handles it, then moves frames.
  // False once the worker has shut down.
  bool step(std::chrono::milliseconds wait);
  // Turns until shutdown.
  void run();
  // Copies the document to the shared handle and refreshes the published state.
  void publish();
  std::expected<void, std::string> save_recovery_point() const;
  // Stamps the message with "room", "epoch" and "term" and queues its fragments.
  std::expected<void, std::string> send_message(base::json::Json message);

 private:
  void handle(RealtimeInput input);
  // False when the pump has gone: the worker then ends at once.
  bool move_frames();
  void shutdown();
  std::int64_t now() const { return clock->steady_ms(); }
};

}  // namespace realtime::client
