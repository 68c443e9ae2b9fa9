#pragma once
#include <string>
#include <string_view>

#include "core/base/channel.hpp"
#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/realtime/client/client_core.hpp"

// The checkpoint thread: it takes the teacher's newest document versions from the worker and
// writes them out itself.
namespace realtime::client {

// The notice of a client whose class access the service refused: it has stopped for good.
inline constexpr std::string_view kAccessRevokedNotice = "你的课程访问权限已被移除，请联系老师";

struct CheckpointTask {
  control::ControlClient control;
  std::string session_path;
  base::json::Json base_body;  // {"connectionId", "leaseTerm"}, the current connection's
  std::string device_id;       // what a closed connection joins again with; none: not probed for
  ClientCore core;
  base::Channel<std::shared_ptr<const document::Version>> queue;
  const base::Clock* clock = nullptr;  // the system clock when none
};

// The thread's body; it ends once the worker has ended and no document is left.
void run_checkpoints(CheckpointTask task);

}  // namespace realtime::client
