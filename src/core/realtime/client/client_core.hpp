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

// The chat lines of a published version, read where the version holds them: a publish copies
// none of them.
class Messages {
 public:
  using Json = base::json::Json;
  struct iterator {
    std::vector<const Json*>::const_iterator at;
    const Json& operator*() const { return **at; }
    const Json* operator->() const { return *at; }
    iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator==(const iterator&) const = default;
  };

  Messages() = default;
  explicit Messages(std::shared_ptr<const document::Version> version)
      : version_(std::move(version)), lines_(version_->elements("messages")) {}

  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const Json& operator[](std::size_t i) const { return *lines_[i]; }
  const Json& front() const { return *lines_.front(); }
  const Json& back() const { return *lines_.back(); }
  iterator begin() const { return {lines_.begin()}; }
  iterator end() const { return {lines_.end()}; }
  Json to_json() const {
    Json list = Json::array();
    for (const Json* line : lines_) list.push_back(*line);
    return list;
  }
  friend bool operator==(const Messages& a, const Messages& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a.lines_[i] != b.lines_[i] && *a.lines_[i] != *b.lines_[i]) return false;
    return true;
  }

 private:
  std::shared_ptr<const document::Version> version_;  // keeps the lines alive
  std::vector<const Json*> lines_;
};

// The published scene with its receipt-time members, made into JSON only when it is read: a
// publish hands over the version and the times, not a copy of the scene.
class PublishedScene {
 public:
  using Json = base::json::Json;
  PublishedScene() = default;
  // The receipt times are the local time of the publish and the service clock's estimate of it.
  PublishedScene(std::shared_ptr<const document::Version> version, std::int64_t receipt_ms,
                 std::int64_t server_at_ms)
      : version_(std::move(version)), receipt_ms_(receipt_ms), server_at_ms_(server_at_ms) {}

  // The scene as the board views read it: the document's "scene" with "serverTime",
  // "_receiptTimeMs", "_serverAtReceiptMs", "_serverUncertaintyMs" and "_removedPictures".
  Json to_json() const;
  // Whether the two give the same JSON: the same times over the same scene and removed objects.
  bool same_as(const PublishedScene& other) const;

 private:
  std::shared_ptr<const document::Version> version_;
  std::int64_t receipt_ms_ = 0;
  std::int64_t server_at_ms_ = 0;
};

struct RealtimeState {
  std::string connection_id;
  Messages messages;
  std::string notice;  // the last failure meant for the user
  // The failure of the last own operation answered; empty once one succeeds. Unlike `notice`,
  // waiting and transport texts never land here.
  std::string operation_error;
  std::string lease_term;
  // Session, participants, hands, rewards and media plan: replaced whole when one of them
  // changes, never changed in place, so readers keep it without a copy.
  std::shared_ptr<const base::json::Json> snapshot;
  PublishedScene scene;
  base::json::Json participant;
  std::uint64_t revision = 1;  // raised by every publish and by close
  bool is_open = true;
  bool is_closed = false;
  bool ending = false;
  bool pending = false;
  // Own proposals sent again because no answer came within 8 s: what a lost send costs.
  std::uint64_t proposals_resent = 0;
  // Cleared while a connection the service closed is joined again, set once the new identity
  // (connection id and lease term) is taken.
  bool connected = true;
  // The event path is up, and this client holds the teacher's last commit (a teacher always
  // does): the class's changes reach it as they are made.
  bool live_path = false;
  bool in_step = false;
  // The service did not answer the last access probe.
  bool service_away = false;
  // The teacher's last document handed to the checkpoint thread failed to store, and waits.
  bool cloud_unsaved = false;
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
