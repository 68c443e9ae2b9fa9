#pragma once
// Moving two joined rooms' event traffic and waiting on a room's shared state: what the service
// self-checks do between their steps. Everything here stays on the thread that pumps.
#include <atomic>
#include <chrono>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "core/control/room/room_client.hpp"

namespace checks {

// The first and second joined rooms and the event transport each is pumped with.
struct PumpPair {
  const control::room::RoomClient& first;
  const control::room::RoomClient& second;
  control::room::Transport* first_end;
  control::room::Transport* second_end;
};

using Sleep = std::function<void(std::chrono::milliseconds)>;
void plain_sleep(std::chrono::milliseconds pause);

// First room with its end, then the second with its own.
void pump(const PumpPair& pair);

using Condition = std::function<bool(const control::room::RoomState&)>;

inline constexpr int kWaitAttempts = 300;
inline constexpr std::chrono::milliseconds kWaitPause{50};
inline constexpr std::chrono::milliseconds kPumpPause{20};

// Pumps, then tests; 50 ms between attempts. After 300 failed attempts:
// "课堂测试超时: {session status} / {sync notice}".
std::expected<control::room::RoomState, std::string> wait_until(
    const PumpPair& pair, const control::room::RoomClient& watched, const Condition& condition,
    const Sleep& sleep = plain_sleep);

// The scene's "revision" is exactly this text.
Condition scene_revision(std::string revision);
// Live again on the lease term read before the connection was cut, the scene at revision "2".
Condition back_with_lease(std::string lease_term);

// The forced cut's body: {"sessionId": the room's class}, so that only the check's own class is
// cut; {} when the room names no class.
control::room::Json cut_request(const control::room::RoomState& state);

inline constexpr std::string_view kOperationAbortedText = "课堂操作线程异常结束";

// Runs `operation` (a blocking call returning std::expected<T, std::string>) on its own thread
// while this one keeps both rooms pumped every 20 ms; its result once it has returned.
template <class Operation>
auto run_while_pumping(const PumpPair& pair, Operation operation, const Sleep& sleep = plain_sleep)
    -> std::invoke_result_t<Operation&> {
  using Result = std::invoke_result_t<Operation&>;
  std::optional<Result> result;
  std::atomic<bool> done{false};
  try {
    std::jthread worker([&] {
      try {
        result.emplace(operation());
      } catch (...) {
        result.emplace(std::unexpected(std::string(kOperationAbortedText)));
      }
      done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
      pump(pair);
      sleep(kPumpPause);
    }
  } catch (const std::system_error&) {
    return std::unexpected(std::string(kOperationAbortedText));
  }
  return std::move(*result);
}

}  // namespace checks
