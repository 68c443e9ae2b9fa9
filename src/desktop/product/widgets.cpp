/*
 * Builds interface pieces that the product's screens share, from form field and overlay to record
 * tabs and timetable link. The builders keep no state: what they draw comes from their arguments
 * and, for the tabs, from the family pages entity that the root holds. Clicks go back through the
 * root, which either runs the action or has its family pages changed and is then redrawn.
 */
#include "desktop/product/widgets.hpp"

#include "desktop/product/product_root.hpp"

namespace product {

gui::Div labeled_field(const char* label, const gui::Entity<workspace::input::TextInput>& input) {
  namespace ui = workspace::ui;
  return ui::column()
      .gap(gui::rems(0.5f))
      .child(ui::text(label, 12, ui::palette::kMuted))
      .child(input);
}

gui::Div window_overlay(gui::ElementId id, gui::Div dialog) {
  // Zero insets on an absolute box stretch it over its containing box, and the flex centring then
  // puts the dialog in the middle.
  return gui::div()
      .id(std::move(id))
      .absolute()
      .inset(gui::px(0))
      .bg(gui::rgba(0x1F2A3366))
      .flex()
      .items_center()
      .justify_center()
      .child(std::move(dialog));
}

gui::Div overlay_dialog(float width) {
  namespace ui = workspace::ui;
  return ui::column()
      .w(gui::px(width))
      .p(gui::rems(1.5f))
      .gap(gui::rems(0.75f))
      .bg(ui::color(ui::palette::kWhite))
      .rounded(gui::rems(0.5f))
      .shadow({{{0, 10}, 15, -3, gui::rgba(0x0000001A)}, {{0, 4}, 6, -4, gui::rgba(0x0000001A)}});
}

gui::Div check_updates_button(bool busy, gui::Context<ProductRoot>& cx) {
  namespace ui = workspace::ui;
  gui::Div button = ui::text_button(
      "check-updates", "检查更新", false, cx,
      [](ProductRoot& r, gui::Window&, gui::Context<ProductRoot>& c) { r.check_updates(c); });
  if (busy) button.opacity(home::kDisabledOpacity).cursor(gui::Cursor::Arrow);
  return ui::row()
      .id("version-row")
      .gap(gui::rems(0.75f))
      .child(ui::text("PeluClass · 佩露中文 0.36.4", 12, ui::palette::kMuted))
      .child(std::move(button));
}

std::vector<gui::AnyElement> family_record_tabs(const ProductRoot& root,
                                                gui::Context<ProductRoot>& cx) {
  namespace ui = workspace::ui;
  using gui::px;
  std::vector<gui::AnyElement> tabs;
  for (std::uint8_t i = 0; i < std::size(kFamilyRecordTabs); ++i) {
    // The pages keep only an index, so the current tab is worked out again at each draw; with 2
    // stored, the third tab is marked and the other three are muted.
    const bool current = cx.read(root.family_pages).record_tab == i;
    gui::Div label =
        ui::text(kFamilyRecordTabs[i], 14, current ? ui::palette::kInk : ui::palette::kMuted);
    if (current) label.font_weight(ui::kSemibold);
    // The busy state is captured as it is at this draw, so a change reaches the click only after
    // another draw. Each tab has the 2 px bottom border, transparent unless current, so that
    // switching does not move the labels.
    tabs.push_back(gui::into_element(
        busy_aware_button(root.busy, std::string("family-record-") + kFamilyRecordTabs[i], cx,
                          [i](ProductRoot& r, gui::Window&, gui::Context<ProductRoot>& c) {
                            c.update(r.family_pages,
                                     [i](family::FamilyPages& p, family::FamilyPages::Cx& pc) {
                                       p.record_tab = i;
                                       pc.notify();
                                     });
                            // The inner notify is for the family pages, this one for the root,
                            // which is a separate entity.
                            c.notify();
                          })
            .h(px(40))
            .padding_x(px(14))
            .padding_y(px(0))
            .flex_row()
            .items_center()
            .border(0)
            .border_b(2)
            .rounded(px(0))
            .border_color(current ? ui::color(ui::palette::kAccent) : gui::transparent_black())
            .child(std::move(label))));
  }
  return tabs;
}

gui::Div family_timetable_button(bool busy, gui::Context<ProductRoot>& cx) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  // The button comes without a label, so icon and text are added together as one row.
  return busy_aware_button(busy, "family-timetable", cx,
                           [](ProductRoot& r, gui::Window&, gui::Context<ProductRoot>& c) {
                             r.open_schedule_this_month(c);
                           })
      .padding_x(rems(0.5f))
      .padding_y(rems(0.25f))
      .child(
          ui::row()
              .gap(rems(0.25f))
              .child(ui::icon("calendar").size(px(14)).text_color(ui::color(ui::palette::kAccent)))
              .child(ui::text("查看课表", 12, ui::palette::kAccent)));
}

}  // namespace product
