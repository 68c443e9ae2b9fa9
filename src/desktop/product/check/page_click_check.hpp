#pragma once
// After a courseware page step pressed inside the live page: the press closed the board's menu,
// went to the page rather than the board (PPTX decks), and the window still follows the pointer
// to the deck window's edge (PPTX decks).
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"

namespace product::check {

// The pointer reports the teacher board's courseware pages have posted: a press that reaches a
// page comes back as one, a press the board takes itself never does.
std::expected<std::uint64_t, std::string> press_counter(gui::App& app, gui::AnyWindowHandle window,
                                                        const gui::Entity<ClassView>& teacher);
// The page reported a press since the count read before the step.
bool press_reached_page(std::uint64_t before, std::uint64_t now);
// The window saw the pointer at the point: less than one logical pixel off on each axis.
bool pointer_reached(gui::Point seen, gui::Point wanted);

std::string menu_page_click_line(std::uint64_t step);
inline constexpr std::string_view kPageFocusHoverLine = "PAGE_FOCUS_HOVER_OK";

gui::Task<void> run_page_click_check(gui::App& app, gui::AnyWindowHandle window,
                                     check_support::Waits& waits, const RoomPair& pair,
                                     std::uint64_t step, bool pptx, std::uint64_t presses_before);

}  // namespace product::check
