/*
 * Commands and submissions end up in one FakeRealtime, which FakeLink holds and also hands out as
 * its handle, so a test inspects a single object for all that the room did. Submissions use up the
 * script from the front, while reads look up a table and leave it unchanged. A test of a silent
 * submission needs two threads: one blocks in submit, the other calls wait_for_silent and then
 * advance. joined_state builds a value that a test can assign to the fake's state.
 */
#pragma once
// A scripted stand-in for the session's realtime client: submissions get the scripted receipt,
// refusal or silence (which ends after 60 seconds of the manual clock), reads come from a table,
// and every command, viewport, pump and close is recorded.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/clock.hpp"
#include "core/control/room/realtime_link.hpp"

namespace testing_support {

using control::room::Json;

struct Refusal {
  std::optional<std::string> message;  // none: the service gave no text
};
struct Silence {};
using Scripted = std::variant<Json, Refusal, Silence>;

class FakeRealtime : public control::room::RealtimeHandle {
 public:
  static constexpr std::int64_t kReceiptLimitMs = 60'000;

  std::expected<Json, std::string> submit(std::string_view path, Json body) override {
    std::unique_lock lock(mutex_);
    // Checked before anything is recorded, so a submission refused here leaves no entry and its
    // scripted answer stays for the next one.
    if (queue_full) return std::unexpected(std::string("同步队列繁忙"));
    submitted.emplace_back(std::string(path), std::move(body));
    // With the script used up, a submission succeeds with a null JSON receipt.
    Scripted next = Json();
    if (!script.empty()) {
      next = std::move(script.front());
      script.pop_front();
    }
    if (auto* refusal = std::get_if<Refusal>(&next))
      return std::unexpected(refusal->message.value_or("操作被拒绝"));
    if (std::holds_alternative<Silence>(next)) {
      // The limit runs from the moment of this submission: at steady time t, advancing by 59'999
      // leaves it waiting and one more millisecond ends it.
      const std::int64_t deadline = clock.steady_ms() + kReceiptLimitMs;
      // Raised under the lock after the deadline is fixed, so whatever advance follows
      // wait_for_silent counts in full towards the limit.
      ++waiting_;
      // Silent submissions and wait_for_silent share this condition variable, so everyone is woken
      // and each checks its own condition.
      changed_.notify_all();
      changed_.wait(lock, [&] { return clock.steady_ms() >= deadline; });
      --waiting_;
      // The caller gets an error, yet the request stays in `submitted`, as for a write whose
      // outcome is unknown.
      return std::unexpected(std::string("操作尚未确认，请核对同步状态"));
    }
    return std::get<Json>(std::move(next));
  }

  std::expected<Json, std::string> read_resource(std::string_view path) override {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so reads of unknown paths show up too.
    reads.emplace_back(path);
    const auto found = resources.find(std::string(path));
    if (found == resources.end()) return std::unexpected(std::string("未知同步资源"));
    return found->second;
  }

  // Moves the manual clock and wakes silent submissions.
  void advance(std::int64_t ms) {
    // Moving the clock under the lock keeps a submission from checking the old time and then
    // missing the wake-up.
    std::lock_guard lock(mutex_);
    clock.advance_ms(ms);
    changed_.notify_all();
  }
  void wait_for_silent(int count) {
    std::unique_lock lock(mutex_);
    // Counts submissions blocked now, not those already ended, and has no time limit: it blocks
    // until enough are waiting.
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }

  // Test-side fields; set them before the room uses the fake.
  base::ManualClock clock{1'800'000'000'000, 1'000'000};
  std::deque<Scripted> script;
  bool queue_full = false;
  std::map<std::string, Json> resources;
  control::room::RoomState state;
  bool state_broken = false;
  std::vector<std::pair<std::string, Json>> submitted;
  std::vector<std::string> reads;
  std::vector<std::pair<std::string, Json>> commands;
  std::vector<control::room::Viewport> viewports;
  int pumps = 0;
  int closes = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
};

// The room's side of the fake.
class FakeLink : public control::room::RealtimeLink {
 public:
  explicit FakeLink(std::shared_ptr<FakeRealtime> fake) : fake_(std::move(fake)) {}
  std::expected<control::room::RoomState, std::string> state() const override {
    if (fake_->state_broken) return std::unexpected(std::string("同步状态不可用"));
    return fake_->state;
  }
  std::shared_ptr<control::room::RealtimeHandle> handle() const override { return fake_; }
  std::expected<void, std::string> send_command(std::string_view name, Json body) override {
    if (fake_->queue_full) return std::unexpected(std::string("同步队列繁忙"));
    // The prefix is added here, so a command "x" is recorded as "control/x".
    fake_->commands.emplace_back("control/" + std::string(name), std::move(body));
    return {};
  }
  void viewport(const control::room::Viewport& viewport) override {
    fake_->viewports.push_back(viewport);
  }
  void pump(control::room::Transport*) override { ++fake_->pumps; }
  void close() override {
    ++fake_->closes;
    // Every close is counted, but only the first changes the state: from revision 1 it goes to 2,
    // and a second close leaves it there.
    if (fake_->state.left) return;
    fake_->state.joined = false;
    fake_->state.left = true;
    ++fake_->state.revision;
  }

 private:
  std::shared_ptr<FakeRealtime> fake_;
};

// A joined teacher's state with a session and its media plan.
inline control::room::RoomState joined_state(const std::string& session_id = "s-1") {
  control::room::RoomState state;
  state.connectionId = "c-1";
  state.leaseTerm = "3";
  state.joined = true;
  state.revision = 1;
  state.participant = Json{{"id", "p-1"},
                           {"role", "teacher"},
                           {"canPublishAudio", true},
                           {"canPublishVideo", true},
                           {"canShareScreen", true}};
  // The binding's participantId must stay equal to the participant's id above, or the plan would
  // describe somebody else.
  state.document = std::make_shared<const Json>(Json{
      {"session", {{"id", session_id}, {"status", "live"}, {"policy", {{"maxParticipants", 2}}}}},
      {"mediaPlan",
       {{"bindings", Json::array({{{"participantId", "p-1"},
                                   {"publishAudio", true},
                                   {"publishVideo", true},
                                   {"publishScreen", true}}})}}}});
  state.scene = std::make_shared<const Json>(Json::object());
  return state;
}

}  // namespace testing_support
