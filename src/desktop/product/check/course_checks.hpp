#pragma once
// The product check's scenarios on the check course after the class's board scenarios: the
// course's members view removes the test student and restores him, each change confirmed first,
// the removal takes the student's live class away, an invitation by e-mail completes; then a
// lesson another client schedules reaches the product window's lessons by its own refresh.
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr std::string_view kMembersLine =
    "MEMBERS_UI_OK course_roster=true remove=true restore=true classroom_revoked=true "
    "invitation=true actual_render=true";
inline constexpr std::string_view kCatalogRefreshLine =
    "CATALOG_REFRESH_OK lesson_from_elsewhere=true";

// Ends with the members view closed; the student's room has lost the class.
gui::Task<void> run_members_check(gui::App& app, gui::AnyWindowHandle window,
                                  gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                  const RoomPair& pair);
// Ends with no class shown and the lesson listed.
gui::Task<void> run_catalog_refresh_check(gui::App& app, gui::AnyWindowHandle window,
                                          gui::Entity<ProductRoot> root,
                                          check_support::Waits& waits);

}  // namespace product::check
