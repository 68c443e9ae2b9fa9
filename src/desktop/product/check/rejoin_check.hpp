#pragma once
// The student leaves the class and joins it again: a new room view, linked to the teacher's,
// whose first state already shows the saved placements, whose board then renders and, for a
// PPTX deck, comes back on page 3 with the shared state applied.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"

namespace product::check {

inline constexpr std::string_view kRejoinedRoomTitle = "重新入课恢复";
inline constexpr std::string_view kPptxRejoinLine = "PPTX_REJOIN_OK page=3";
inline constexpr std::string_view kRejoinLine =
    "CLOUD_BOARD_REJOIN_OK new_entity=true saved_placement=true";

// What a rejoined room shows of its first deck: the courseware states by id, and the first
// instance's applied and shared hashes (none without an instance or before it applied one).
struct RejoinedDeck {
  std::vector<std::pair<base::Uuid, base::json::Json>> states;
  std::optional<std::string> applied_hash;
  std::optional<std::string> shared_hash;
};

// The "data" of the first state as text with its members in name order ("null" without a
// state); the rejoined deck must show the third page, with no steps.
std::string first_deck_data_text(const RejoinedDeck& deck);
inline constexpr std::string_view kThirdPageData = R"({"page":3,"steps":[]})";
// Both hashes known and equal byte for byte.
bool deck_shows_shared_state(const RejoinedDeck& deck);

// Replaces `pair.student` with the rejoined view (the old one is let go), shows it in the window,
// prints the lines and sets `restored` once they are printed.
gui::Task<void> run_rejoin_check(gui::App& app, gui::AnyWindowHandle window,
                                 gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                 RoomPair& pair, bool pptx, std::optional<std::string> shot_dir,
                                 bool& restored);

}  // namespace product::check
