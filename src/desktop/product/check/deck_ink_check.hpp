#pragma once
// On a PPTX deck in its own window over the teacher's board: a pen drag across it draws one
// stroke that shows above the live page while the page is left alone, and pulling its right
// edge narrows it by 200 for both rooms without the desktop showing through. With a courseware
// picture folder the student's reward and device check are pictured too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"

namespace product::check {

inline constexpr std::string_view kCoursewareInkLine = "COURSEWARE_INK_OK above_page=true";
inline constexpr std::string_view kCoursewareWindowLine =
    "COURSEWARE_WINDOW_OK narrow=true opaque=true";

// Each channel of the pixel seen within this of the pen's colour.
inline constexpr int kInkColourTolerance = 47;
inline constexpr float kDeckNarrowing = 200;

// What the teacher's board shows of the drag: its strokes and what the deck's page did.
struct DeckInk {
  std::uint64_t strokes = 0;
  std::uint64_t pointer_reports = 0;  // pointer messages the courseware pages posted
  std::string deck_state;             // the first deck's shared state, as text
  bool operator==(const DeckInk&) const = default;
  std::string to_string() const;
};

// One stroke more and the page as it was.
bool drew_one_stroke(const DeckInk& before, const DeckInk& after);
// 0xRRGGBB against the pen's 0xRRGGBB, channel by channel.
bool shows_pen_colour(std::optional<std::uint32_t> seen, std::uint32_t pen);
// The deck narrowed by 200, to less than one unit.
bool narrowed_by_edge_drag(float before, float after);
// Not one pixel lets the desktop through; no picture proves nothing and fails.
bool deck_window_opaque(std::optional<std::uint64_t> see_through_pixels);

gui::Task<void> run_deck_ink_checks(gui::App& app, gui::AnyWindowHandle window,
                                    gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                    const RoomPair& pair, std::optional<std::string> shot_dir);

}  // namespace product::check
