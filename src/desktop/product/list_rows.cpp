/*
 * Builds list rows and the short texts inside them. The done, lesson and info rows start from
 * row_frame, which draws the rule between neighbours from the row's index, so callers must number
 * each list from 0. Times are converted to local time first, and a time that cannot be converted
 * leaves its part of the row blank instead of failing. Detail texts go through join_with_dots,
 * which drops empty parts.
 */
#include "desktop/product/list_rows.hpp"

#include <fmt/format.h>

#include <vector>

#include "desktop/product/lesson_times.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {
namespace {

namespace ui = workspace::ui;
namespace palette = ui::palette;
using gui::px;

constexpr std::uint32_t kRule = 0xEEF2F6;

gui::Div row_frame(std::size_t index) {
  gui::Div row = ui::row().gap(px(12)).padding_y(px(12));
  if (index > 0) row.border_t(1).border_color(ui::color(kRule));
  return row;
}

}  // namespace

// Sunday is index 0 here, as in tm, unlike weekday_name with its Monday first. A value outside 0
// to 6 gives an empty string.
std::string weekday_label(int tm_wday) {
  static constexpr const char* kDays[] = {"日", "一", "二", "三", "四", "五", "六"};
  return tm_wday >= 0 && tm_wday < 7 ? fmt::format("周{}", kDays[tm_wday]) : std::string();
}

std::string lesson_details(const HistoryLesson& lesson) {
  std::vector<std::string> parts;
  if (auto start = local_time_of_ms(lesson.starts_at)) {
    char clock[16];
    // The buffer is filled while the arguments are evaluated, before the string is built from
    // pointer and length. A length of 0 makes an empty part, which the join leaves out.
    parts.emplace_back(clock, std::strftime(clock, sizeof clock, "%H:%M", &start->fields));
  }
  if (lesson.ends_at) {
    // Rounded to the nearest minute, and never "0 分钟".
    const std::int64_t minutes = (*lesson.ends_at - lesson.starts_at + 30'000) / 60'000;
    // 44 min 30 s is 2,670,000 ms; with the added 30,000 it divides to 45. The lower bound also
    // covers an end that lies before the start.
    parts.push_back(fmt::format("{} 分钟", std::max<std::int64_t>(minutes, 1)));
  }
  if (!lesson.attended) parts.emplace_back("没有参加");
  return join_with_dots(parts);
}

gui::Div done_row(const DoneItem& item, std::size_t index) {
  // Zero basis and zero minimum width let the text take what the check mark leaves and shrink
  // below its natural width.
  return row_frame(index)
      .child(ui::text_string(join_with_dots(item.title, item.detail), 14, palette::kInk)
                 .flex_grow()
                 .flex_shrink()
                 .flex_basis(gui::relative(0))
                 .min_w(px(0)))
      .child(ui::icon("check").size(px(16)).text_color(ui::color(palette::kAccent)));
}

gui::Div lesson_row(const HistoryLesson& lesson, std::size_t index,
                    std::optional<gui::AnyElement> play,
                    std::optional<gui::AnyElement> recordings) {
  const auto start = local_time_of_ms(lesson.starts_at);
  std::string title = lesson.title;
  // Without a title and without a convertible start, the title stays empty.
  if (title.empty() && start)
    title = fmt::format("{}月{}日", start->fields.tm_mon + 1, start->fields.tm_mday);
  gui::Div row =
      row_frame(index)
          .child(date_badge(start ? static_cast<unsigned>(start->fields.tm_mday) : 0,
                            start ? weekday_label(start->fields.tm_wday) : std::string(), false))
          .child(
              ui::column()
                  .items_start()
                  .gap(px(2))
                  .flex_grow()
                  .min_w(px(0))
                  .child(ui::text_string(std::move(title), 14, palette::kInk).truncate())
                  .child(ui::text_string(lesson_details(lesson), 12, palette::kMuted).truncate()));
  // Both optional elements are moved out, so each can be placed only once.
  if (play)
    row.child(gui::div().flex().items_center().child(std::move(*play)));
  else
    row.child(ui::text("无录像", 12, palette::kMuted));
  // Without a panel the row is returned as it is; otherwise row and panel are stacked in a
  // stretched column, and the frame's rule stays above the pair.
  if (!recordings) return row;
  return ui::column().items_stretch().child(std::move(row)).child(std::move(*recordings));
}

gui::Div info_row(const InfoPair& pair, std::size_t index) {
  return row_frame(index)
      .items_start()
      .child(ui::text_string(pair.label, 13, palette::kMuted).w(px(84)).flex_shrink_0())
      .child(ui::text_string(pair.value, 14, palette::kInk).flex_grow().min_w(px(0)));
}

// Steps count from 1. With `done` at 3, steps 1 to 3 are filled, step 4 is white with an accent
// border, and step 5 onward is muted with a border the colour of its background.
gui::Div progress_step(std::uint64_t number, std::uint64_t done) {
  std::uint32_t background = 0xF4F7FB, border = 0xF4F7FB, ink = palette::kMuted;
  if (number <= done) {
    background = border = palette::kAccent;
    ink = palette::kWhite;
  } else if (number == done + 1) {
    background = palette::kWhite;
    border = palette::kAccent;
    ink = palette::kAccentDark;
  }
  return gui::div()
      .flex()
      .items_center()
      .justify_center()
      .h(px(34))
      .min_w(px(0))
      .rounded(gui::rems(0.375f))
      .border(1.5f)
      .border_color(ui::color(border))
      .bg(ui::color(background))
      .child(ui::text_string(std::to_string(number), 13, ink).font_weight(ui::kSemibold));
}

}  // namespace product
