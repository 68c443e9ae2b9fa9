#pragma once
// The shared PDF view of a joined class: fetch, move as controller, renew the lease, claim or hand
// over control. Each is one read or submission on the room handle that blocks for the service's
// answer, so callers run them in background tasks; every answer is checked before it is returned.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/room/room_client.hpp"
#include "core/model/pdf_view.hpp"

namespace control::pdf_view {

using base::json::Json;
using model::pdf_view::Anchor;
using model::pdf_view::check_anchor;
using model::pdf_view::Controller;
using model::pdf_view::LeaseIdentity;
using model::pdf_view::State;

// One step of the controller.
struct ViewUpdate {
  std::uint64_t control_epoch = 0;
  std::uint64_t sequence = 0;
  Anchor anchor;
  bool operator==(const ViewUpdate&) const = default;
};

using Answer = std::expected<State, std::string>;

inline constexpr std::string_view kBadAnswerText = "PDF 视野响应无效";
inline constexpr std::string_view kBadExpiryText = "PDF 控制权到期时间无效";
inline constexpr std::string_view kOtherSourceText = "PDF 视野响应来源不匹配";

// Bodies, keys in the service's order, counters as decimal texts.
Json update_body(const ViewUpdate& update);
Json renew_body(std::uint64_t control_epoch, std::uint64_t expected_view_revision);
// A claim without owner holds expectedControlEpoch alone: control goes back to nobody.
Json claim_body(std::uint64_t expected_control_epoch, const std::optional<base::Uuid>& owner);

// "PDF 控制权到期时间无效" when the state's controller has an expiry that cannot be read as
// milliseconds.
std::expected<void, std::string> check_expiry(const State& state);

// "materials/{instance}/view{suffix}": read without a body, submitted with one; then checked.
Answer send(const room::RoomHandle& handle, const base::Uuid& instance, std::string_view suffix,
            std::optional<Json> body);
Answer fetch(const room::RoomHandle& handle, const base::Uuid& instance);
// The anchor is checked first; out of range nothing is submitted.
Answer update(const room::RoomHandle& handle, const base::Uuid& instance, const ViewUpdate& step);
Answer renew(const room::RoomHandle& handle, const base::Uuid& instance, const State& current);
Answer claim_control(const room::RoomHandle& handle, const base::Uuid& instance,
                     std::uint64_t expected_control_epoch, const std::optional<base::Uuid>& owner);

}  // namespace control::pdf_view
