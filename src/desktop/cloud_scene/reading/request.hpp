#pragma once
// One request on a PDF material's shared reading control, and after a refusal a fresh read of
// the view so that the board corrects itself at once. Blocking; background executor only.
#include <cstdint>
#include <optional>
#include <variant>

#include "core/base/uuid.hpp"
#include "core/control/pdf_view/requests.hpp"
#include "core/control/room/room_client.hpp"

namespace cloud_scene::reading {

struct Update {
  control::pdf_view::ViewUpdate step;
};
struct Claim {
  std::uint64_t expected_control_epoch = 0;
  std::optional<base::Uuid> owner;
};
// Built from the view state as last known: its epoch and its revision as the expected one.
struct Renew {
  control::pdf_view::State current;
};
using ReadingRequest = std::variant<Update, Claim, Renew>;

// The renewal of a held lease, from the view's last State.
inline ReadingRequest renewal(const control::pdf_view::State& current) {
  return Renew{current};
}

struct RequestResult {
  control::pdf_view::Answer answer;
  std::optional<control::pdf_view::State> refetched;  // only after a refusal
};

RequestResult control_request_task(const control::room::RoomHandle& room,
                                   const base::Uuid& material, const ReadingRequest& request);

// Whether the teacher's client claims a view whose lease it does not hold: another participant's
// or an expired lease, or an older connection of its own; never the unexpired lease of its own
// newer connection (a higher lease term), which leads. `now` is the lease clock, when known.
bool should_claim(const std::optional<control::pdf_view::Controller>& controller,
                  const control::pdf_view::LeaseIdentity& self, std::optional<std::int64_t> now);

}  // namespace cloud_scene::reading
