/*
 * Builds the preparation tray from a snapshot: versions and items become rows, which go with eight
 * sync actions into the sync problem panel. Clicks come back as calls on ClassroomView, which pins
 * a version, inserts an item or runs a sync action; the code here changes no lesson state itself.
 * An item can also be dragged, with its text as the payload and a badge as the view under the
 * pointer.
 */
#include "desktop/classroom/prep_tray.hpp"

#include <fmt/format.h>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ClassroomView::Cx;

namespace {

constexpr std::uint32_t kAccent = 0x4D7396;

// Binds one enum value into a handler, so all eight buttons end in run_sync_action.
ui::SyncPanelActions<ClassroomView>::Run action(SyncAction which) {
  return [which](ClassroomView& v, Cx& cx) { v.run_sync_action(which, cx); };
}

}  // namespace

std::string version_label(const PreparationVersion& version) {
  return fmt::format("{} · {} 项 · v{}", version.title, version.item_count, version.id);
}

gui::AnyElement MaterialDragBadge::render(gui::Window&, gui::Context<MaterialDragBadge>&) {
  return gui::into_element(ui::badge_string("＋ " + text).p(rems(0.75f)));
}

gui::Div version_row(const PreparationVersion& version, std::size_t index, Cx& cx) {
  // Copied because the click handler runs later, when the tray this reference points into may be
  // gone.
  const std::string id = version.id;
  const std::string label = version_label(version);
  // The element id comes from the row's position, so two versions with equal ids still get
  // distinct buttons. The button's own label stays empty and the text is a child, which lets it
  // refuse wrapping.
  return ui::text_button(
             gui::ElementId("cloud-prep" + std::to_string(index)), "", false, cx,
             [id](ClassroomView& v, gui::Window&, Cx& vcx) { v.pin_preparation_version(id, vcx); })
      .text_color(ui::color(kAccent))
      .child(ui::text_string(label, 12, kAccent).whitespace_nowrap());
}

// Click and drag both carry the item's text, not its index, so a list that changes in between
// can't make them pick a neighbouring item.
gui::Div item_row(const std::string& text, std::size_t index, Cx& cx) {
  return ui::text_button(
             gui::ElementId("cloud-item" + std::to_string(index)), "", false, cx,
             [text](ClassroomView& v, gui::Window&, Cx& vcx) { v.insert_prepared_item(text, vcx); })
      .w(px(144))
      .h(px(108))
      .p(rems(0.75f))
      .bg(ui::color(0xFFFFFF))
      .border_color(ui::color(0xDDE5EE))
      .flex_col()
      .gap(rems(0.5f))
      .on_drag<MaterialDrag>(
          MaterialDrag{text},
          [](const MaterialDrag& drag, gui::Point, gui::Window&, gui::App& app) -> gui::AnyView {
            return app.new_entity<MaterialDragBadge>(MaterialDragBadge{drag.text});
          })
      .child(ui::icon("file").size(px(28)).text_color(ui::color(kAccent)))
      .child(ui::text_string(text, 12, 0x26374B).w_full().min_w(px(0)).truncate())
      .child(ui::text("点击或拖入白板", 10, 0x718195));
}

gui::Div preparation_tray(const PreparationTray& tray, Cx& cx) {
  std::vector<gui::Div> versions, items;
  for (std::size_t i = 0; i < tray.versions.size(); ++i)
    versions.push_back(version_row(tray.versions[i], i, cx));
  for (std::size_t i = 0; i < tray.items.size(); ++i)
    items.push_back(item_row(tray.items[i], i, cx));
  // Matched to the panel's fields by position. All eight values have the same type, so swapping a
  // retry with a discard would still compile.
  const ui::SyncPanelActions<ClassroomView> actions{
      action(SyncAction::RefreshPreparation), action(SyncAction::RetryInk),
      action(SyncAction::DiscardInk),         action(SyncAction::RetryText),
      action(SyncAction::DiscardText),        action(SyncAction::RetryScene),
      action(SyncAction::DiscardScene),       action(SyncAction::RetryImages)};
  // Content beyond the maximum height scrolls inside the panel. A press outside closes the popover
  // through a weak handle, so the handler doesn't keep the view alive.
  return ui::column()
      .id("prep-tray")
      .occlude()
      .absolute()
      .left(rems(1))
      .bottom(rems(0.75f))
      .w(px(580))
      .max_h(px(380))
      .overflow_y_scroll()
      .p(px(14))
      .rounded(px(8))
      .bg(ui::color(0xFFFFFF))
      .shadow({{{0, 10}, 24, -4, gui::rgba(0x00000040)}})
      .child(ui::sync_problem_panel(tray.panel, actions, std::move(versions), std::move(items), cx))
      .on_mouse_down_out(
          [weak = cx.weak_entity()](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
            (void)weak.update(a, [](ClassroomView& v, Cx& vcx) { (void)v.close_popover(vcx); });
          });
}

}  // namespace classroom
