#pragma once
// One camera, microphone or speaker of a device menu: the row every device menu draws (the
// classroom's and the room's), so that their ids and looks stay one.
#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/ui/buttons.hpp"
#include "desktop/workspace/ui/device_label.hpp"

namespace workspace::room {

using ui::DeviceKind;

// The two sizes menus use: 32 px high with 12 px text, or 28 px high with 11 px text.
enum class DeviceRowSize { regular, compact };

// "camera-device", "microphone-device" or "speaker-device": the menu's list of that kind; a row's
// id is this combined with its position.
inline const char* device_list_id(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::camera:
      return "camera-device";
    case DeviceKind::microphone:
      return "microphone-device";
    case DeviceKind::speaker:
      return "speaker-device";
  }
  return "";
}

// "✓ {name}" for the chosen device, "   {name}" (three spaces) for the others.
inline std::string device_choice_label(std::string_view name, bool chosen) {
  return std::string(chosen ? "✓" : "  ") + " " + std::string(name);
}

// A full-width button in the light text colour; `on_choose` (the owning menu's) applies the choice.
template <class V, class F>
gui::Div device_choice_row(std::string_view name, bool chosen, DeviceKind kind,
                           std::size_t position, DeviceRowSize size, gui::Context<V>& cx,
                           F on_choose) {
  const bool regular = size == DeviceRowSize::regular;
  return ui::toggle_button(gui::ElementId(device_list_id(kind), position), "", chosen, cx,
                           std::move(on_choose))
      .w_full()
      .flex_row()
      .items_center()
      .h(gui::px(regular ? 32 : 28))
      .padding_x(gui::rems(0.5f))
      .padding_y(gui::px(0))
      .child(ui::text_string(device_choice_label(name, chosen), regular ? 12 : 11, 0xC5D4E3)
                 .flex_1()
                 .min_w(gui::px(0))
                 .truncate());
}

}  // namespace workspace::room
