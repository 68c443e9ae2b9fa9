/*
 * Signs a new client in, joins a class session with it and turns the JSON answer into typed
 * values. Every step depends on the one before, and the first failure ends the join with its text.
 * The answer is read through member, which gives JSON null for whatever is absent, and the answer_
 * functions refuse null, so one check covers both a missing and a mistyped field. ServerClock
 * stands apart from the join and carries a known time value forward on the monotonic clock.
 */
#include "core/control/session_join.hpp"

#include <limits>

#include "core/control/dev_login.hpp"
#include "core/control/service_address.hpp"

namespace control {
namespace {

// Returns a reference into the given value, or to the static null, so the value must outlive the
// result and nothing is copied. A level that is no object also counts as absent.
const base::json::Json& member(const base::json::Json& value, const char* a, const char* b) {
  static const base::json::Json null;
  if (!value.is_object()) return null;
  auto outer = value.find(a);
  if (outer == value.end() || !outer->is_object()) return null;
  auto inner = outer->find(b);
  return inner == outer->end() ? null : *inner;
}

}  // namespace

base::json::Json join_body() {
  base::json::Json capability = base::json::Json::object();
  capability["provider"] = "self";
  capability["audioTap"] = false;
  capability["screen"] = false;
  capability["video"] = true;
  capability["maxPublishers"] = 2;
  capability["maxSubscriptions"] = 2;
  capability["protocolVersion"] = "1.0";
  base::json::Json body = base::json::Json::object();
  body["deviceId"] = base::Uuid::new_v4().to_string();
  body["takeOver"] = true;
  // The capabilities travel as a list, here with a single entry.
  body["capabilities"] = base::json::Json::array({capability});
  return body;
}

std::expected<SessionJoin, std::string> join_session(const JoinSettings& settings,
                                                     std::string_view role) {
  auto client = ControlClient::create(settings.service_address, settings.client_options);
  if (!client) return std::unexpected(client.error());
  // The login acts on the same client that sends the join and is later moved into the result, so
  // the caller goes on with a signed-in client.
  if (auto login = dev_login(*client, role); !login) return std::unexpected(login.error());
  auto path =
      tenant_path(settings.tenant_id, "sessions/" + path_segment(settings.session_id) + "/join");
  if (!path) return std::unexpected(path.error());
  auto answer = client->request<base::json::Json>("POST", *path, join_body());
  if (!answer) return std::unexpected(answer.error());

  auto participant_id = answer_id(member(*answer, "participant", "id"));
  if (!participant_id) return std::unexpected(participant_id.error());
  auto participant_version = answer_version(member(*answer, "participant", "version"));
  if (!participant_version) return std::unexpected(participant_version.error());
  auto connection_id = answer_id(member(*answer, "connection", "id"));
  if (!connection_id) return std::unexpected(connection_id.error());
  auto lease_term = answer_version(member(*answer, "connection", "leaseTerm"));
  if (!lease_term) return std::unexpected(lease_term.error());
  // The connection id and lease term are read a second time as text, which keeps the service's own
  // spelling beside the parsed values.
  auto connection_text = answer_text(member(*answer, "connection", "id"));
  if (!connection_text) return std::unexpected(connection_text.error());
  auto lease_text = answer_text(member(*answer, "connection", "leaseTerm"));
  if (!lease_text) return std::unexpected(lease_text.error());
  // The values follow the field order of SessionJoin; the neighbouring strings would swap without
  // a compile error.
  return SessionJoin{std::move(*client),
                     settings.tenant_id,
                     settings.session_id,
                     std::move(*connection_text),
                     std::move(*lease_text),
                     *participant_id,
                     *connection_id,
                     *participant_version,
                     *lease_term};
}

std::expected<std::string, std::string> answer_text(const base::json::Json& value) {
  if (!value.is_string()) return std::unexpected("测试响应缺少字段");
  return value.get<std::string>();
}

// The counter must arrive as a JSON string: "12" reads as 12, while the number 12 gets the same
// error as a missing field.
std::expected<std::uint64_t, std::string> answer_version(const base::json::Json& value) {
  if (!value.is_string()) return std::unexpected("测试响应缺少字段");
  auto number = base::json::parse_counter(value.get_ref<const std::string&>());
  if (!number) return std::unexpected("响应版本无效");
  return *number;
}

std::expected<base::Uuid, std::string> answer_id(const base::json::Json& value) {
  if (!value.is_string()) return std::unexpected("测试响应缺少字段");
  auto id = base::Uuid::parse(value.get_ref<const std::string&>());
  if (!id) return std::unexpected("响应编号无效");
  return *id;
}

std::uint64_t ServerClock::now_ms(const base::Clock& clock) const {
  if (!anchored) return value;
  // A clock reading before the anchor counts as no time passed, which also keeps the cast to
  // unsigned from giving a huge number.
  const std::int64_t elapsed = std::max<std::int64_t>(0, clock.steady_ms() - anchor_steady_ms);
  const auto add = static_cast<std::uint64_t>(elapsed);
  // The sum stops at the largest value instead of wrapping. With value 1000, anchor 500 and a
  // clock at 750 the result is 1250.
  if (value > std::numeric_limits<std::uint64_t>::max() - add)
    return std::numeric_limits<std::uint64_t>::max();
  return value + add;
}

}  // namespace control
