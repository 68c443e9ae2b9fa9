/*
 * Runs one blocking step, claim or renewal on a material's reading control, and decides from the
 * current lease whether a claim is due. A refused request is followed by a fetch, so one result
 * can carry both the refusal and the state to correct to.
 */
#include "desktop/cloud_scene/reading/request.hpp"

namespace cloud_scene::reading {

RequestResult control_request_task(const control::room::RoomHandle& room,
                                   const base::Uuid& material, const ReadingRequest& request) {
  RequestResult out{std::unexpected(std::string()), std::nullopt};
  if (const auto* u = std::get_if<Update>(&request)) {
    out.answer = control::pdf_view::update(room, material, u->step);
  } else if (const auto* c = std::get_if<Claim>(&request)) {
    out.answer =
        control::pdf_view::claim_control(room, material, c->expected_control_epoch, c->owner);
  } else {
    out.answer = control::pdf_view::renew(room, material, std::get<Renew>(request).current);
  }
  if (!out.answer) {
    // If this fetch fails too, refetched stays empty and the first refusal remains the answer.
    if (auto fetched = control::pdf_view::fetch(room, material))
      out.refetched = std::move(*fetched);
  }
  return out;
}

bool should_claim(const std::optional<control::pdf_view::Controller>& controller,
                  const control::pdf_view::LeaseIdentity& self, std::optional<std::int64_t> now) {
  if (!controller) return true;
  const auto& c = *controller;
  const control::pdf_view::LeaseIdentity holder{c.participant_id, c.connection_id,
                                                c.participant_version, c.lease_term};
  // With the clock unknown, an own lease counts as still held and is not claimed again.
  if (holder == self) return now && !control::pdf_view::Controller::held_by(controller, self, *now);
  if (c.participant_id == self.participant_id && c.lease_term > self.lease_term) {
    // A later join of this same participant: it leads while its lease lasts.
    return now && !control::pdf_view::Controller::held_by(controller, holder, *now);
  }
  // With self at term 5, a holder of the same participant at term 4 is claimed over even while its
  // lease runs.
  return true;
}

}  // namespace cloud_scene::reading
