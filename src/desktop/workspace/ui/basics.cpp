/*
 * Builds the small styled elements that the workspace's views are made of. Text helpers funnel
 * into text_shared, and badges, headings and titles are layered on top of them. The surface
 * helpers take an element by value, style it and hand it back, so they add no wrapper. Nothing is
 * kept between calls.
 */
#include "desktop/workspace/ui/basics.hpp"

namespace workspace::ui {

using gui::px;
using gui::rems;

gui::Div row() {
  return gui::div().flex_row().items_center();
}

gui::Div column() {
  return gui::div().flex_col();
}

// The colour is a plain RGB number that color() converts, so palette constants can be passed
// directly.
gui::Div text_shared(gui::SharedString shared, float size_px, std::uint32_t rgb) {
  return gui::div().text_size(size_px).text_color(color(rgb)).child(std::move(shared));
}

gui::Div text(const char* literal, float size_px, std::uint32_t rgb) {
  return text_shared(gui::SharedString(literal), size_px, rgb);
}

gui::Div text_string(std::string owned, float size_px, std::uint32_t rgb) {
  return text_shared(gui::SharedString(std::move(owned)), size_px, rgb);
}

namespace {
// Both badge variants share this, so a literal and an owned string get the same look.
gui::Div as_badge(gui::Div label) {
  return std::move(label)
      .padding_x(rems(0.5f))
      .padding_y(rems(0.25f))
      .bg(color(palette::kPale))
      .rounded(rems(0.375f));
}
gui::Div page_title_of(gui::SharedString title, gui::SharedString subtitle) {
  return column()
      .mb(rems(1.5f))
      .child(text_shared(std::move(title), 24, palette::kInk).font_weight(kSemibold))
      .child(text_shared(std::move(subtitle), 13, palette::kMuted).mt(rems(0.5f)));
}
}  // namespace

gui::Div badge(const char* literal) {
  return as_badge(text(literal, 11, palette::kAccent));
}

gui::Div badge_string(std::string owned) {
  return as_badge(text_string(std::move(owned), 11, palette::kAccent));
}

gui::Div heading(const char* literal) {
  return text(literal, 24, palette::kInk).font_weight(kSemibold);
}

// The overloads differ only in which argument is an owned string; all of them end in
// page_title_of. Two owned strings match none of them.
gui::Div page_title(std::string title, const char* subtitle) {
  return page_title_of(std::move(title), subtitle);
}
gui::Div page_title(const char* title, const char* subtitle) {
  return page_title_of(title, subtitle);
}
gui::Div page_title(const char* title, std::string subtitle) {
  return page_title_of(title, std::move(subtitle));
}

// The row's gap also separates whatever controls the caller appends after the spacer.
gui::Div section_header(const char* title) {
  return row()
      .mt(rems(1.5f))
      .mb(rems(1))
      .gap(rems(0.75f))
      .child(text(title, 17, palette::kInk).font_weight(kSemibold))
      .child(gui::div().flex_1());
}

// The name comes without its extension: "pen" loads "pen.svg". Size and colour are defaults that a
// caller can override, as tinted_icon_button does with 17 px.
gui::Svg icon(std::string_view name) {
  return gui::svg()
      .path(std::string(name) + ".svg")
      .size(px(18))
      .text_color(color(palette::kInk))
      .flex_shrink_0();
}

gui::Div vertical_divider(bool dark) {
  return gui::div()
      .w(px(1))
      .h(px(18))
      .mx(rems(0.25f))
      .flex_shrink_0()
      .bg(color(dark ? palette::kDarkDivider : palette::kLine));
}

// These styles are applied after the caller's, so they replace a background, border or corner
// radius set earlier. Padding is left to the caller.
gui::Div card(gui::Div element) {
  return std::move(element)
      .bg(color(palette::kWhite))
      .border(1)
      .border_color(color(palette::kLine))
      .rounded(rems(0.5f));
}

// Unlike card, this brings its own padding and gap.
gui::Div notice_panel(gui::Div element) {
  return std::move(element)
      .p(rems(1.25f))
      .gap(rems(1))
      .rounded(rems(0.5f))
      .bg(color(palette::kPale))
      .border(1)
      .border_color(color(palette::kNoticeBorder));
}

// The border and padding are on the left edge only, which suits a panel placed to the right of the
// main content.
gui::Div side_panel(gui::Div element) {
  return std::move(element)
      .w(px(220))
      .flex_shrink_0()
      .pl(rems(1.25f))
      .border_l(1)
      .border_color(color(palette::kLine));
}

}  // namespace workspace::ui
