#pragma once
// The sidebar's navigation buttons: which entries a role sees, and the button of one entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/product/product_root.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::sidebar {

// Sections 0 to 3 (lessons, homework, record, personal) for students only, 11 and 12 (students,
// quick class) for teachers, admins and owners only; every other entry and every link for all.
bool nav_visible(std::optional<int> section, std::string_view role);

// A full-width label-less button: the entry's icon at 18 px and its title at 12 px; pale with
// accent text when selected; dimmed and inert while a task runs.
template <class F>
gui::Div nav_button(const ProductRoot& root, std::string id, std::string_view icon_asset,
                    std::string title, bool selected, ProductRoot::Cx& cx, F handler) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  const std::uint32_t text = selected ? ui::palette::kAccent : ui::palette::kMuted;
  const gui::Color back = ui::color(selected ? ui::palette::kPale : ui::palette::kWhite);
  gui::Div b =
      ui::text_button(std::move(id), "", false, cx,
                      [handler = std::move(handler)](ProductRoot& r, gui::Window& w,
                                                     ProductRoot::Cx& c) mutable {
                        if (!r.busy) handler(r, w, c);
                      })
          .w_full()
          .padding_y(rems(0.75f))
          .bg(back)
          .border_color(back)
          .text_color(ui::color(text))
          .child(
              ui::row()
                  .gap(rems(0.75f))
                  .child(ui::icon(icon_asset).size(px(18)).text_color(ui::color(ui::palette::kInk)))
                  .child(ui::text_string(std::move(title), 12, text)));
  if (root.busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

// The buttons of the entries of one group ("more" or not) that the role sees, in order. An
// entry has `id`, `title`, `icon` (the asset's name), `section` (none for links) and `more`;
// `is_current` tells the entry of the current route; a click calls select(root, entry, cx).
template <class Entry, class Current, class Select>
std::vector<gui::AnyElement> nav_buttons(const std::vector<Entry>& entries, bool more,
                                         std::string_view role, ProductRoot& root,
                                         ProductRoot::Cx& cx, Current is_current, Select select) {
  std::vector<gui::AnyElement> out;
  for (const Entry& entry : entries) {
    if (entry.more != more || !nav_visible(entry.section, role)) continue;
    out.push_back(gui::into_element(
        nav_button(root, "nav-" + entry.id, entry.icon, entry.title, is_current(root, entry), cx,
                   [entry, select](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                     select(r, entry, c);
                   })));
  }
  return out;
}

}  // namespace product::sidebar
