#pragma once
// Small layout blocks the product pages share: the padded card, the two-column layout, the date
// badge, the star row and the home page's week-strip day.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/control/account_data.hpp"
#include "desktop/gui/gui.hpp"

namespace product {

// The card surface on the element, 1.25 rem inside.
gui::Div padded_card(gui::Div element);
// Wide: the main element growing beside a side column (`side_width` px and never shrinking
// when `fixed_width`, else growing too); narrow: one column. 1.25 rem apart.
gui::Div two_column_layout(bool wide, gui::AnyElement main, std::vector<gui::AnyElement> side,
                           bool fixed_width, float side_width);
// A 16 px semibold title growing beside its 12 px muted caption, on one baseline.
gui::Div title_with_caption(const char* title, std::optional<std::string> caption);
// 40 px wide: the day number (accent when highlighted) over the label.
gui::Div date_badge(unsigned day, std::string label, bool highlight);

namespace family_study {

// One "star" per position of [first, last), gold below `earned`, grey from it.
std::vector<gui::AnyElement> star_icons(int earned, int first, int last, float size);

}  // namespace family_study

namespace home {

// The day `position` (0 to 6) after the Monday `week_start`: its weekday, day of month and a dot
// when one of the lessons starts that day; filled accent when it is today.
gui::Div week_day_cell(std::chrono::year_month_day week_start, int position,
                       std::chrono::year_month_day today,
                       std::span<const control::Lesson* const> lessons);

}  // namespace home

}  // namespace product
