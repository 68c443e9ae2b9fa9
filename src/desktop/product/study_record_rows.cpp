/*
 * Builds two kinds of list row from plain values, a numbered note and a literacy test record, with
 * no state of its own.
 */
#include "desktop/product/study_record_rows.hpp"

#include <fmt/format.h>

#include "desktop/product/lesson_times.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {
namespace {
namespace ui = workspace::ui;
namespace palette = ui::palette;
using gui::px;
using gui::rems;
}  // namespace

// The number and the text share a line height and align at the top, so the number stays level with
// the first line when the text wraps.
gui::Div notes_line(const std::string& text, std::size_t position) {
  return ui::row()
      .items_start()
      .gap(rems(0.25f))
      .child(ui::text_string(fmt::format("{}.", position), 14, palette::kInk)
                 .w(px(20))
                 .flex_shrink_0()
                 .line_height(px(23)))
      .child(ui::text_string(text, 14, palette::kInk).line_height(px(23)).flex_grow().min_w(px(0)));
}

std::string literacy_date_text(std::int64_t taken_at) {
  const auto local = local_time_of_ms(taken_at);
  if (!local) return {};
  // tm_mon counts months from 0, hence the 1 added: tm_mon 2 with tm_mday 5 gives "3月5日".
  return fmt::format("{}月{}日", local->fields.tm_mon + 1, local->fields.tm_mday);
}

gui::Div literacy_test_row(const LiteracyTest& test, std::size_t index) {
  // The gap separates the date column, which grows, from the count of correct characters, which is
  // thereby pushed to the right edge.
  gui::Div row = ui::row().padding_y(rems(0.75f)).gap(rems(0.75f));
  if (index > 0) row.border_t(1).border_color(ui::color(0xEEF2F6));
  return std::move(row)
      .child(
          ui::column()
              .items_start()
              .gap(px(2))
              .flex_grow()
              .min_w(px(0))
              .child(ui::text_string(literacy_date_text(test.taken_at), 14, palette::kInk))
              .child(ui::text_string(fmt::format("测了 {} 字", test.tested), 12, palette::kMuted)))
      .child(ui::text_string(fmt::format("认对 {}", test.correct), 14, palette::kAccentDark)
                 .font_weight(ui::kSemibold));
}

}  // namespace product::family_study
