#pragma once
// Small builders that several product screens share: a labelled form field, the buttons that
// are dimmed while a task runs, the home page's section header with its action button.
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

class ProductRoot;

// The label in 12 px muted text above the input, 0.5 rem apart.
gui::Div labeled_field(const char* label, const gui::Entity<workspace::input::TextInput>& input);

// A window overlay: the scrim over the whole window, the dialog centred on it.
gui::Div window_overlay(gui::ElementId id, gui::Div dialog);
// The overlays' dialog: a white column `width` px wide, 1.5 rem inside and 0.75 rem apart,
// rounded, with a large soft shadow.
gui::Div overlay_dialog(float width);

// The product and its version, then "check-updates" ("检查更新"), dimmed and inert while busy;
// a click runs the root's update check.
gui::Div check_updates_button(bool busy, gui::Context<ProductRoot>& cx);

// A label-less text button for the caller to refine: dimmed with the arrow cursor while `busy`,
// and then a click does nothing.
template <class V, class F>
gui::Div busy_aware_button(bool busy, gui::ElementId id, gui::Context<V>& cx, F handler) {
  gui::Div b = workspace::ui::text_button(
      std::move(id), "", false, cx,
      [busy, handler = std::move(handler)](V& v, gui::Window& w, gui::Context<V>& c) mutable {
        if (!busy) handler(v, w, c);
      });
  if (busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

// A text button of a view with a `busy` flag (the product root): dimmed with the arrow cursor
// while a task runs, and a click then does nothing; otherwise action(view, window, cx) and a
// redraw.
template <class V, class F>
gui::Div gated_text_button(const V& view, gui::ElementId id, const char* label, bool filled,
                           gui::Context<V>& cx, F action) {
  gui::Div b = workspace::ui::text_button(
      std::move(id), label, filled, cx,
      [action = std::move(action)](V& v, gui::Window& w, gui::Context<V>& c) mutable {
        if (v.busy) return;
        action(v, w, c);
        c.notify();
      });
  if (view.busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

// The home page's pale pill: 28 px high, the label in 12 px dark accent; dimmed and inert while
// busy.
template <class V, class F>
gui::Div pale_pill_button(bool busy, gui::ElementId id, const char* label, gui::Context<V>& cx,
                          F handler) {
  namespace ui = workspace::ui;
  using gui::px;
  return busy_aware_button(busy, std::move(id), cx, std::move(handler))
      .h(px(28))
      .padding_x(px(10))
      .padding_y(px(0))
      .flex_row()
      .items_center()
      .bg(ui::color(ui::palette::kPale))
      .hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kPaleDark)); })
      .child(ui::text(label, 12, ui::palette::kAccentDark).whitespace_nowrap());
}

// The schedule page's choice chip: 32 px high, at least 40 px wide; filled accent when
// selected; dimmed and inert while busy.
template <class V, class F>
gui::Div choice_chip(bool busy, gui::ElementId id, std::string label, bool selected,
                     gui::Context<V>& cx, F handler) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  return busy_aware_button(busy, std::move(id), cx, std::move(handler))
      .h(px(32))
      .min_w(px(40))
      .padding_x(rems(0.5f))
      .padding_y(px(0))
      .flex_row()
      .items_center()
      .justify_center()
      .border_color(ui::color(selected ? ui::palette::kAccent : ui::palette::kLine))
      .bg(selected ? ui::color(ui::palette::kAccent) : gui::transparent_black())
      .hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kPale)); })
      .child(ui::text_string(std::move(label), 13,
                             selected ? ui::palette::kWhite : ui::palette::kInk));
}

// The tabs of a student's record page, in their order; the current one is the root's
// the family pages' `record_tab`.
inline constexpr const char* kFamilyRecordTabs[4] = {"学习概览", "学习计划", "教材进度",
                                                     "识字记录"};

// "family-record-{label}" per tab, 40 px high; the current tab in semibold ink over a 2 px
// accent line. A click (not while busy) makes the tab current.
std::vector<gui::AnyElement> family_record_tabs(const ProductRoot& root,
                                                gui::Context<ProductRoot>& cx);

// "family-timetable": a calendar icon and "查看课表" in accent; a click (not while busy) opens
// the schedule at this month.
gui::Div family_timetable_button(bool busy, gui::Context<ProductRoot>& cx);

namespace home {

inline constexpr float kDisabledOpacity = 0.45f;

// The section header with `title` and a plain accent button "home-{label}" at its end, drawn at
// 45 % opacity while `disabled`.
template <class V, class F>
gui::Div action_button(bool disabled, gui::Context<V>& listener, const char* title,
                       const char* label, F on_click) {
  namespace ui = workspace::ui;
  gui::Div button = ui::button_shell(std::string("home-") + label, listener, std::move(on_click))
                        .border_color(gui::transparent_black())
                        .text_color(ui::color(ui::palette::kAccent))
                        .child(label);
  if (disabled) button.opacity(kDisabledOpacity);
  return ui::section_header(title).child(std::move(button));
}

}  // namespace home

}  // namespace product
