#pragma once
// The product check's first scenarios with a second participant: the teacher's side panels open
// and close, the test student joins the same class as a second room view in this process, linked
// to the teacher's, a press outside the student's device list closes it, and with a picture folder
// the device pictures, one reward counted once on both sides and the imports picture.
#include <optional>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr std::string_view kClassroomChromeLine =
    "CLASSROOM_CHROME_OK members=true chat=true close=true";
inline constexpr std::string_view kDeviceListLine = "DEVICE_LIST_PRESS_OK";
inline constexpr std::string_view kRewardSyncLine = "REWARD_SYNC_OK teacher=1 student=1";

// The two room views of the class that every later scenario compares.
struct RoomPair {
  gui::Entity<ClassView> teacher;
  gui::Entity<ClassView> student;
};

// Runs with the check lesson's class open in the window; leaves the teacher's room shown and the
// pair in `pair`.
gui::Task<void> run_student_room_checks(gui::App& app, gui::AnyWindowHandle window,
                                        gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                        std::optional<RoomPair>& pair);

// Neither room's end of the pair carried a send above its message limit.
void require_no_oversized_sends(const gui::App& app, const RoomPair& pair);

}  // namespace product::check
