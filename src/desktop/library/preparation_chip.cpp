/*
 * Builds one tab button whose colours show whether its preparation is the open one and whose click
 * asks the view to open it, with the busy flag read both when drawing and when clicked.
 */
#include "desktop/library/preparation_chip.hpp"

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/screen_parts.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace library {

gui::Div preparation_chip(LibraryView& view, const model::service::Summary& summary,
                          LibraryView::Cx& cx) {
  namespace ui = workspace::ui;
  using gui::px;
  const bool open = view.editor.draft && view.editor.draft->id == summary.id;
  return ui::text_button(gui::ElementId("prep-" + summary.id), "", false, cx,
                         [id = summary.id](LibraryView& v, gui::Window&, LibraryView::Cx& c) {
                           // Read when the click arrives, because a task may have started since
                           // the chip was drawn.
                           if (!v.task.busy) v.choose_preparation(id, c);
                         })
      .h(px(30))
      .padding_x(px(10))
      .padding_y(px(0))
      .flex()
      .items_center()
      .whitespace_nowrap()
      .bg(ui::color(open ? palette::kPale : palette::kScreen))
      .text_color(ui::color(open ? palette::kAccent : palette::kMuted))
      .opacity(view.task.busy ? 0.5f : 1.0f)
      .child(gui::SharedString(summary.title));
}

}  // namespace library
