/*
 * Turns plain values into ready-made gui elements for product pages to place; nothing here keeps
 * state between calls or registers a handler. Elements and strings handed in are moved into the
 * result, so a caller gives them up. Most functions only choose sizes and palette colours, while
 * week_day_cell also works out a date and searches the lessons for it.
 */
#include "desktop/product/row_blocks.hpp"

#include "desktop/product/lesson_times.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {
// Used both as the fill of a day that isn't today and, through that fill, as the colour of a dot
// that should not be seen.
constexpr std::uint32_t kPageBackground = 0xF4F7FB;
}

gui::Div padded_card(gui::Div element) {
  return ui::card(std::move(element).p(rems(1.25f)));
}

gui::Div two_column_layout(bool wide, gui::AnyElement main, std::vector<gui::AnyElement> side,
                           bool fixed_width, float side_width) {
  // The narrow layout ignores `fixed_width` and `side_width`: the main element comes first and the
  // side elements follow it in the same column.
  if (!wide) return ui::column().gap(rems(1.25f)).child(std::move(main)).children(std::move(side));
  gui::Div side_column = ui::column().gap(rems(1.25f)).children(std::move(side));
  if (fixed_width)
    side_column.w(px(side_width)).flex_shrink_0();
  else
    side_column.flex_1().min_w(px(0));
  // Flex children normally refuse to shrink below their content, so the zero minimum width lets a
  // long line in the main part give way instead of pushing the side column out.
  return ui::row()
      .items_start()
      .gap(rems(1.25f))
      .child(gui::div().flex_1().min_w(px(0)).child(std::move(main)))
      .child(std::move(side_column));
}

gui::Div title_with_caption(const char* title, std::optional<std::string> caption) {
  gui::Div row =
      ui::row()
          .items_baseline()
          .gap(rems(0.75f))
          .child(ui::text(title, 16, ui::palette::kInk).font_weight(ui::kSemibold).min_w(px(0)));
  if (caption) row.child(ui::text_string(std::move(*caption), 12, ui::palette::kMuted));
  return row;
}

gui::Div date_badge(unsigned day, std::string label, bool highlight) {
  return ui::column()
      .w(px(40))
      .flex_shrink_0()
      .items_center()
      .child(ui::text_string(std::to_string(day), 17,
                             highlight ? ui::palette::kAccent : ui::palette::kInk)
                 .font_weight(ui::kSemibold))
      .child(ui::text_string(std::move(label), 11, ui::palette::kMuted));
}

namespace family_study {

std::vector<gui::AnyElement> star_icons(int earned, int first, int last, float size) {
  std::vector<gui::AnyElement> stars;
  // Positions count across the whole scale, not from `first`, so a row can be built in parts:
  // earned 7 with the range 5 to 10 gives gold at 5 and 6 and grey at 7, 8 and 9. A range with
  // first >= last gives no stars.
  for (int i = first; i < last; ++i)
    stars.push_back(gui::into_element(
        ui::icon("star").size(px(size)).text_color(ui::color(i < earned ? 0xD9A21B : 0xD3DBE4))));
  return stars;
}

}  // namespace family_study

namespace home {

gui::Div week_day_cell(std::chrono::year_month_day week_start, int position,
                       std::chrono::year_month_day today,
                       std::span<const control::Lesson* const> lessons) {
  // Adding to a day count instead of the day field carries over month and year ends: January 30
  // plus 3 is February 2.
  const std::chrono::year_month_day date{std::chrono::sys_days(week_start) +
                                         std::chrono::days{position}};
  const bool is_today = date == today;
  bool has_lesson = false;
  for (const control::Lesson* lesson : lessons) {
    const auto start = parse_local_time(lesson->starts_at);
    // A start time that did not parse is skipped, so that lesson marks no day.
    if (start && start->date() == date) {
      has_lesson = true;
      break;
    }
  }
  const std::uint32_t fill = is_today ? ui::palette::kAccent : kPageBackground;
  // Without a lesson the dot is painted in the cell's own fill. It still takes its 4 px, which
  // keeps cells with and without lessons the same height.
  const std::uint32_t dot =
      has_lesson ? (is_today ? ui::palette::kWhite : ui::palette::kAccent) : fill;
  return ui::column()
      .id(gui::ElementId("week-day", position))
      .w(px(28))
      .items_center()
      .padding_y(rems(0.5f))
      .gap(rems(0.25f))
      .rounded(rems(0.375f))
      .bg(ui::color(fill))
      .child(ui::text_string(std::string(weekday_name(date)), 10,
                             is_today ? ui::palette::kWhite : ui::palette::kMuted))
      .child(ui::text_string(std::to_string(static_cast<unsigned>(date.day())), 13,
                             is_today ? ui::palette::kWhite : ui::palette::kInk))
      .child(gui::div().size(px(4)).rounded_full().bg(ui::color(dot)));
}

}  // namespace home

}  // namespace product
