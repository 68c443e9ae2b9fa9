#pragma once
// The product check's steps on its second participant: the test student's room view of the
// teacher's class, built in this process without a window of its own, linked to the teacher's
// over an in-process pair, shown in the product window when a step needs it drawn, and the
// reward both rooms must count. Each runs inside one update of the window ("window not found"
// once it is gone).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/control/room/room_client.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr const char* kStudentRoomTitle = "学生同步验证";

// What the student's join needs of the teacher's class, read from the window.
struct StudentJoin {
  std::string studio;
  std::string course;
  std::string lesson;
  std::string device;
};
// The lesson titled "真实课堂界面" with the root's studio and device.
std::expected<StudentJoin, std::string> student_join(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root);

// A room view over the student's joined room, the class's course id and the window's media
// session; not shown. The joined room is dropped when the window is gone.
std::expected<gui::Entity<ClassView>, std::string> open_student_room(
    gui::App& app, gui::AnyWindowHandle window, control::room::RoomClient joined,
    const std::string& course_id, const gui::Entity<ProductRoot>& root,
    std::string_view title = kStudentRoomTitle);
// Both rooms' realtime traffic over one in-process pair, teacher's end first.
std::expected<void, std::string> link_rooms(gui::App& app, gui::AnyWindowHandle window,
                                            const gui::Entity<ClassView>& teacher,
                                            const gui::Entity<ClassView>& student);
// Sends above the pair's message limit on both rooms' ends; 0 for rooms linked otherwise.
std::size_t oversized_sends(const gui::App& app, const gui::Entity<ClassView>& teacher,
                            const gui::Entity<ClassView>& student);

// The room becomes the window's class (a new handle of it) and the root redraws.
std::expected<void, std::string> show_room(gui::App& app, gui::AnyWindowHandle window,
                                           const gui::Entity<ProductRoot>& root,
                                           const gui::Entity<ClassView>& room);

// The student's room shown with its device check up, the sample devices given and one list open.
std::expected<void, std::string> open_device_list(gui::App& app, gui::AnyWindowHandle window,
                                                  const gui::Entity<ProductRoot>& root,
                                                  const gui::Entity<ClassView>& student);
// The sample devices given again, no list open and the device check down.
std::expected<void, std::string> reset_device_list(gui::App& app, gui::AnyWindowHandle window,
                                                   const gui::Entity<ClassView>& student);
// No device list is open in the room.
bool device_list_closed(const ClassView& room);
std::expected<bool, std::string> device_list_closed(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ClassView>& room);

// The sample devices with each kind's second device picked.
std::expected<void, std::string> pick_next_devices(gui::App& app, gui::AnyWindowHandle window,
                                                   const gui::Entity<ClassView>& student);

// Draws the window; the teacher's board has settled and both rooms count exactly one reward.
// A room showing an error or a failed board sync ends the check.
std::expected<bool, std::string> reward_reached_both(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ClassView>& teacher,
                                                     const gui::Entity<ClassView>& student);
// Room action 101 on the teacher's room, then the teacher's room shown again.
std::expected<void, std::string> back_to_teacher_room(gui::App& app, gui::AnyWindowHandle window,
                                                      const gui::Entity<ProductRoot>& root,
                                                      const gui::Entity<ClassView>& teacher);

}  // namespace product::check
