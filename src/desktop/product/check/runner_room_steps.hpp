#pragma once
// The runner's small steps on the product window's menus and its two live room views of one
// class: the menus shown and closed, the device check and reward pictures, a reward, the board's
// applied sequence, and what the minimise and text checks read of a room. Each runs inside one
// update of the window ("window not found" once it is gone).
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/room_checks/minimize_check.hpp"
#include "desktop/room_checks/text_check.hpp"

namespace product::check {

using RoomHandle = gui::Entity<ClassView>;
template <class R>
using Answer = std::expected<R, std::string>;

// The courses page's filter and the lesson form's picker as the menu checks set them.
Answer<void> show_menu_state(gui::App& app, gui::AnyWindowHandle window,
                             const gui::Entity<ProductRoot>& root, ProductRoute page,
                             bool filter_open, FormPicker picker);
bool menus_closed(const ProductRoot& root, const gui::App& app);
// Both menus closed; the root redraws even when they were.
Answer<void> close_menus(gui::App& app, gui::AnyWindowHandle window,
                         const gui::Entity<ProductRoot>& root);

// The student's room shown in the window with its device check up.
Answer<void> show_device_check(gui::App& app, gui::AnyWindowHandle window,
                               const gui::Entity<ProductRoot>& root, const RoomHandle& student);
// The student's device check down, the teacher's room back with its members panel toggled and a
// reward sent to the first present student.
Answer<void> start_reward_sync(gui::App& app, gui::AnyWindowHandle window,
                               const gui::Entity<ProductRoot>& root, const RoomHandle& teacher,
                               const RoomHandle& student);
// The student's reward total, read after the teacher's reward was sent.
Answer<std::uint64_t> reward_student(gui::App& app, gui::AnyWindowHandle window,
                                     const RoomHandle& teacher, const RoomHandle& student);
// The highest shared-document revision the room's board has applied.
Answer<std::uint64_t> scene_sequence(gui::App& app, gui::AnyWindowHandle window,
                                     const RoomHandle& room);

// The room's board as the minimise check reads it, and its texts in id order.
bool room_minimized(const gui::App& app, const room_checks::MinimizeTarget& target,
                    const RoomHandle& room);
std::vector<room_checks::BoardTextItem> room_text_items(const gui::App& app,
                                                        const RoomHandle& room);

}  // namespace product::check
