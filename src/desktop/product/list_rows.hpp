#pragma once
// Rows the product and family pages map their lists through: a finished item of a study plan, a
// lesson of a lesson history, a label and its value, and a course's numbered progress steps.
// Every row but the first of its list has a top rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/gui/gui.hpp"

namespace product {

struct DoneItem {
  std::string title;
  std::optional<std::string> detail;
};

struct HistoryLesson {
  std::int64_t starts_at = 0;  // ms since the epoch
  std::optional<std::int64_t> ends_at;
  bool attended = false;
  std::string title;  // the date stands in for an empty one
};

struct InfoPair {
  std::string label;
  std::string value;
};

gui::Div done_row(const DoneItem& item, std::size_t index);
// `play`: the students pages' recording button when some recording plays, else "无录像" shows;
// `recordings`: the lesson's recordings panel, placed under the row.
gui::Div lesson_row(const HistoryLesson& lesson, std::size_t index,
                    std::optional<gui::AnyElement> play, std::optional<gui::AnyElement> recordings);
gui::Div info_row(const InfoPair& pair, std::size_t index);
// Step `number` of a course with `done` steps completed: filled, next or later.
gui::Div progress_step(std::uint64_t number, std::uint64_t done);

// The lesson row's detail line: "%H:%M", the whole minutes (rounded, at least 1) when the end is
// known, and "没有参加" when missed.
std::string lesson_details(const HistoryLesson& lesson);
// "周一" … "周日" of a local date's weekday (0 Sunday).
std::string weekday_label(int tm_wday);

}  // namespace product
