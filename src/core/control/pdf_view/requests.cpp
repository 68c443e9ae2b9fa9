#include "core/control/pdf_view/requests.hpp"

#include "core/model/uint63.hpp"

namespace control::pdf_view {

Json update_body(const ViewUpdate& update) {
  Json body = Json::object();
  body["controlEpoch"] = model::uint63::to_text(update.control_epoch);
  body["sequence"] = model::uint63::to_text(update.sequence);
  body["anchor"] = update.anchor.serialize();
  return body;
}

Json renew_body(std::uint64_t control_epoch, std::uint64_t expected_view_revision) {
  Json body = Json::object();
  body["controlEpoch"] = model::uint63::to_text(control_epoch);
  body["expectedViewRevision"] = model::uint63::to_text(expected_view_revision);
  return body;
}

Json claim_body(std::uint64_t expected_control_epoch, const std::optional<base::Uuid>& owner) {
  Json body = Json::object();
  body["expectedControlEpoch"] = model::uint63::to_text(expected_control_epoch);
  if (owner) body["ownerParticipantId"] = owner->to_string();
  return body;
}

std::expected<void, std::string> check_expiry(const State& state) {
  if (state.controller && !model::pdf_view::expiry_ms(state.controller->expires_at))
    return std::unexpected(std::string(kBadExpiryText));
  return {};
}

Answer send(const room::RoomHandle& handle, const base::Uuid& instance, std::string_view suffix,
            std::optional<Json> body) {
  const std::string path = "materials/" + instance.to_string() + "/view" + std::string(suffix);
  auto answer =
      body ? handle.realtime->submit(path, std::move(*body)) : handle.realtime->read_resource(path);
  if (!answer) return std::unexpected(answer.error());
  auto state = State::from_value(*answer);
  if (!state) return std::unexpected(std::string(kBadAnswerText));
  if (auto anchor = check_anchor(state->anchor); !anchor) return std::unexpected(anchor.error());
  if (auto expiry = check_expiry(*state); !expiry) return std::unexpected(expiry.error());
  if (state->instance_id != instance || state->class_session_id.to_string() != handle.session_id)
    return std::unexpected(std::string(kOtherSourceText));
  return std::move(*state);
}

Answer fetch(const room::RoomHandle& handle, const base::Uuid& instance) {
  return send(handle, instance, "", std::nullopt);
}

Answer update(const room::RoomHandle& handle, const base::Uuid& instance, const ViewUpdate& step) {
  if (auto anchor = check_anchor(step.anchor); !anchor) return std::unexpected(anchor.error());
  return send(handle, instance, "", update_body(step));
}

Answer renew(const room::RoomHandle& handle, const base::Uuid& instance, const State& current) {
  return send(handle, instance, "/renew", renew_body(current.control_epoch, current.revision));
}

Answer claim_control(const room::RoomHandle& handle, const base::Uuid& instance,
                     std::uint64_t expected_control_epoch, const std::optional<base::Uuid>& owner) {
  return send(handle, instance, "/control", claim_body(expected_control_epoch, owner));
}

}  // namespace control::pdf_view
