#pragma once
// The students page's course filter: a drop-down under its anchor's right edge, drawn over the
// page, one entry per course.
#include <string>
#include <vector>

#include "desktop/workspace/ui/ui.hpp"

namespace product::students {

struct CourseFilterItem {
  std::string id;  // the course's
  std::string name;
  bool selected = false;
};

// The students page's drop-down panel: a white column `width` px wide with its shadow, over what
// is under it; a press outside runs close(view, window, cx) and goes no further, so that what
// lies under it is not pressed too.
template <class V, class Close>
gui::Div drop_down_panel(gui::ElementId id, float width, gui::Context<V>& cx, Close close) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  auto run_close = ui::detail::activation(cx, std::move(close));
  return ui::column()
      .id(std::move(id))
      .occlude()
      .w(px(width))
      .padding_y(rems(0.25f))
      .bg(ui::color(ui::palette::kWhite))
      .border(1)
      .border_color(ui::color(ui::palette::kLine))
      .rounded(rems(0.5f))
      .shadow({{{0, 10}, 15, -3, gui::rgba(0x0000001A)}, {{0, 4}, 6, -4, gui::rgba(0x0000001A)}})
      .on_mouse_down_out([run_close](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
        run_close(w, a);
        w.stop_propagation();
      });
}

// A drop-down panel's entry: the button as a full-width line 34 px high holding its label.
inline gui::Div drop_down_entry(gui::Div button, std::string label, bool selected) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  return std::move(button)
      .w_full()
      .h(px(34))
      .padding_x(rems(0.75f))
      .padding_y(px(0))
      .flex_row()
      .items_center()
      .rounded(px(0))
      .child(
          ui::text_string(std::move(label), 13, selected ? ui::palette::kAccent : ui::palette::kInk)
              .min_w(px(0))
              .overflow_hidden()
              .truncate());
}

// 150 px wide when `narrow`, else 220, 36 px below the anchor's top (the anchor is positioned).
// An entry "students-menu-{id}" runs select(view, id, window, cx); a press outside runs
// close(view, window, cx) and goes no further, so that what lies under it is not pressed too;
// while busy the entries are dimmed and do nothing.
template <class V, class Select, class Close>
gui::Div course_filter_menu(const std::vector<CourseFilterItem>& items, bool narrow, bool busy,
                            gui::Context<V>& cx, Select select, Close close) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  const float width = narrow ? 150 : 220;
  gui::Div menu = drop_down_panel("students-course-menu", width, cx, std::move(close));
  for (const CourseFilterItem& item : items) {
    gui::Div entry = drop_down_entry(
        ui::text_button("students-menu-" + item.id, "", false, cx,
                        [busy, select, id = item.id](V& v, gui::Window& w, gui::Context<V>& c) {
                          if (!busy) select(v, id, w, c);
                        }),
        item.name, item.selected);
    if (busy) entry.opacity(0.45f).cursor(gui::Cursor::Arrow);
    menu.child(std::move(entry));
  }
  return gui::div().absolute().top(px(36)).right(px(0)).w(px(width)).child(
      gui::deferred(std::move(menu)).with_priority(1));
}

}  // namespace product::students
