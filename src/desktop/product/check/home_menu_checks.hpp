#pragma once
// The home page and pop-up menu checks of the product check: each of the three menus opened on
// its page closes at a real press outside it, the five pictures of the pages and menus, and the
// renamed material heading the recent materials. Failures throw the check's failure.
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr std::string_view kMenusLine =
    "PRODUCT_MENUS_OK filter=true schedule_day=true schedule_time=true";
inline constexpr std::string_view kHomeLine =
    "PRODUCT_HOME_OK empty=true next_lesson=true course_card=true this_week=true "
    "recent_material=true";

// Three menus, each pressed outside at 48 px in from the window's bottom-right corner; the page
// the window showed before comes back.
gui::Task<void> run_menu_checks(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits);
// Only with a picture folder: "home-cards" to "course-schedule-time", then every menu closed.
gui::Task<void> save_menu_shots(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits);
// Up to 200 looks 50 ms apart for the material at the head of the recent list, then the line.
gui::Task<void> wait_recent_material(gui::App& app, gui::AnyWindowHandle window,
                                     gui::Entity<ProductRoot> root, check_support::Waits& waits);

// Draws the window `count` times, 50 ms apart.
gui::Task<void> redraws(gui::App& app, gui::AnyWindowHandle window, check_support::Waits& waits,
                        int count);
// A real press inside our own window, 48 px in from its bottom-right corner, away from every menu
// and list; a refusal of the real input is the check's failure.
void press_outside(gui::App& app, gui::AnyWindowHandle window);

// Redraws `redraws` times 50 ms apart, then the picture and its line; nothing without a folder.
// `screen` grabs the window's area of the screen instead of its own frame.
gui::Task<void> shot_after_redraws(gui::App& app, gui::AnyWindowHandle window,
                                   check_support::Waits& waits, std::string name, int redraws,
                                   bool screen);

}  // namespace product::check
