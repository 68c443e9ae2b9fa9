/*
 * Pumps two rooms by hand and builds the conditions that a wait tests against a room's state.
 * Traffic moves only when pump is called here, so wait_until pumps before each test and sleeps
 * after each miss. Conditions own their strings and can outlive the call that made them.
 */
#include "core/checks/pump.hpp"

namespace checks {
using namespace control;
namespace {

using base::json::member_or_null;

std::string text_or_empty(const room::Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

// A missing revision, or one that is not a string, matches nothing.
bool revision_is(const room::RoomState& state, std::string_view revision) {
  const auto& value = member_or_null(state.scene_value(), "revision");
  return value.is_string() && value.get_ref<const std::string&>() == revision;
}

}  // namespace

void plain_sleep(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
}

void pump(const PumpPair& pair) {
  pair.first.pump_transport(pair.first_end);
  pair.second.pump_transport(pair.second_end);
}

std::expected<room::RoomState, std::string> wait_until(const PumpPair& pair,
                                                       const room::RoomClient& watched,
                                                       const Condition& condition,
                                                       const Sleep& sleep) {
  // With the plain sleep, 300 attempts of 50 ms give at least 15 seconds before the time-out.
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    pump(pair);
    room::RoomState state = watched.state();
    if (condition(state)) return state;
    sleep(kWaitPause);
  }
  // Read again after the last pause, so the error text shows the newest state.
  const room::RoomState last = watched.state();
  return std::unexpected(
      "课堂测试超时: " + text_or_empty(member_or_null(last.session(), "status")) + " / " +
      last.sync_notice);
}

Condition scene_revision(std::string revision) {
  return [revision = std::move(revision)](const room::RoomState& state) {
    return revision_is(state, revision);
  };
}

room::Json cut_request(const room::RoomState& state) {
  room::Json body = room::Json::object();
  // An id that is not a string is left out, not sent as null.
  const room::Json& id = member_or_null(state.session(), "id");
  if (id.is_string()) body["sessionId"] = id;
  return body;
}

Condition back_with_lease(std::string lease_term) {
  return [lease_term = std::move(lease_term)](const room::RoomState& state) {
    return state.joined && !state.left && state.leaseTerm == lease_term && revision_is(state, "2");
  };
}

}  // namespace checks
