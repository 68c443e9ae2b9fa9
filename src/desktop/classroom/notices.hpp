#pragma once
// Permit notices: which notices a change of a student's grants makes, and the row that draws
// one, with its icon that pops and wobbles once.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace classroom {

struct PermitNotice {
  std::string icon;
  std::string text;
  bool granted = false;
  friend bool operator==(const PermitNotice&, const PermitNotice&) = default;
};

// Operation, microphone, camera, screen; a first byte of 2 means not yet known.
using KnownGrants = std::array<std::uint8_t, 4>;
inline constexpr KnownGrants kUnknownGrants{2, 0, 0, 0};
KnownGrants grants_of(const workspace::room::ClassroomRoomState& state);

// The notices for a change from `known` to `now`, in table order; none while `known` is
// unknown.
std::vector<PermitNotice> permit_notices_for(const KnownGrants& known, const KnownGrants& now);

inline constexpr std::chrono::milliseconds kPermitIconWiggle{1100};
struct Wiggle {
  float scale = 1;
  float rotation = 0;  // radians
};
// At progress p from 0 to 1: swells in the first half, three damped swings, at rest at 1.
Wiggle permit_icon_wiggle(float p);

// The students whose hands are up, by participant id, in the record's order.
std::vector<std::string> raised_hands(const workspace::room::ClassroomRoomState& state);
// A notice for each hand up now that was not up in `before`: "学生举手了".
std::vector<PermitNotice> hand_notices(const std::vector<std::string>& before,
                                       const std::vector<std::string>& now);

// One notice's row; its icon's id ("permit-icon", index + 4 × serial) restarts the icon's
// animation whenever a new list is stored.
gui::Div permission_notice(const PermitNotice& notice, std::size_t index, std::uint64_t serial,
                           gui::Window& window);

}  // namespace classroom
