/*
 * Draws a back button above the course's title. The button only reaches close, which emits the
 * closed event and changes nothing here, so dropping the view is left to its listener.
 */
#include "desktop/product/members_view.hpp"

#include "desktop/workspace/ui/ui.hpp"

namespace product {

gui::AnyElement MembersView::render(gui::Window&, Cx& cx) {
  namespace ui = workspace::ui;
  return gui::into_element(
      ui::column()
          .id("members-view")
          .size_full()
          .p(gui::rems(1.5f))
          .gap(gui::rems(1))
          .items_start()
          .bg(ui::color(ui::palette::kWhite))
          .child(ui::text_button("members-close", "‹ 返回", false, cx,
                                 [](MembersView& v, gui::Window&, Cx& c) { v.close(c); }))
          .child(ui::page_title(course.title, "课程成员")));
}

}  // namespace product
