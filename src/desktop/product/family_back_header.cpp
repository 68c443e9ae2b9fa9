/*
 * Builds the family pages' back link from the root's sidebar title; the click works on the root it
 * is handed, not on the reference used for drawing.
 */
#include "desktop/product/family_back_header.hpp"

#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family {

gui::Div back_header(ProductRoot& root, ProductRoot::Cx& cx) {
  namespace ui = workspace::ui;
  const std::string label = "‹ " + root.section_title(sidebar::SidebarSection::Lessons, "课程");
  return busy_aware_button(root.busy, "family-back", cx,
                           [](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                             r.selected_lesson.reset();
                             // The route changes before the study data is asked for, and the
                             // notify comes last to cover the whole change.
                             r.route = ProductRoute{ProductRoute::Page::Lessons, ""};
                             r.load_own_study_data(c);
                             c.notify();
                           })
      .self_start()
      .padding_x(gui::rems(0.25f))
      .text_color(ui::color(ui::palette::kAccent))
      .child(ui::text_string(label, 13, ui::palette::kAccent));
}

}  // namespace product::family
