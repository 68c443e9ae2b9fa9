#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/channel.hpp"
#include "core/base/json.hpp"
#include "core/control/guarded.hpp"
#include "core/model/pdf_view.hpp"
#include "core/realtime/client/input.hpp"
#include "core/realtime/document/version.hpp"

// The parts of a realtime client that its callers, its worker and its checkpoint thread share.
// Lock order: the document before the state.
namespace realtime::client {

struct RealtimeState {
  std::string connection_id;
  std::vector<base::json::Json> messages;
  std::string notice;  // the last failure meant for the user
  std::string lease_term;
  base::json::Json snapshot;
  base::json::Json scene;  // the published scene with its receipt-time members
  base::json::Json participant;
  std::uint64_t revision = 1;  // raised by every publish and by close
  bool is_open = true;
  bool is_closed = false;
  bool ending = false;
  bool pending = false;
  // Cleared while a connection the service closed is joined again, set once the new identity
  // (connection id and lease term) is taken.
  bool connected = true;
};

struct SharedState {
  std::mutex mutex;
  RealtimeState value;
};

struct ViewportSlot {
  std::mutex mutex;
  std::optional<model::pdf_view::Viewport> value;
};

// Handles on the same queue and shared parts: copies share everything.
struct ClientCore {
  base::Channel<RealtimeInput> input{kInputCapacity};
  std::shared_ptr<SharedState> state = std::make_shared<SharedState>();
  // The published document: swapped for each new version, never changed in place.
  using Published = std::shared_ptr<const document::Version>;
  std::shared_ptr<control::Guarded<Published>> document =
      std::make_shared<control::Guarded<Published>>();
  std::shared_ptr<ViewportSlot> board_viewport = std::make_shared<ViewportSlot>();
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
};

// Stores a teacher's viewport in range for the worker to send; anything else is ignored.
void check_board_viewport(const ClientCore& core, const model::pdf_view::Viewport& viewport);

// Closes the client once, whoever asks first: marks the state closed, raises its revision and
// tells the worker to stop.
void close_client(const ClientCore& core);

}  // namespace realtime::client
