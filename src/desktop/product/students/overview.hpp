#pragma once
// The students page's upper half as figures: who has homework waiting for review, and the
// week's homework and literacy sums over the whole roster (filters and search do not apply).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/model/service/roster.hpp"

namespace product::students {

// (name, homework to review) of the students with some, most first, equal counts in roster order.
std::vector<std::pair<std::string, std::uint32_t>> review_queue(
    const model::service::Roster& roster);
// The first three as "{} {} 份" joined by " · ", with " 等" when more wait.
std::string review_queue_labels(const std::vector<std::pair<std::string, std::uint32_t>>& queue);

// Sums in 64 bits: a studio's unsigned 32-bit counts may add past 32 bits.
struct WeekFigures {
  std::int64_t to_review = 0;
  std::int64_t overdue = 0;
  std::int64_t given = 0;
  std::int64_t handed_in = 0;
  std::int64_t new_stable = 0;  // positive gains only
  std::int64_t tests = 0;
  std::int64_t tested_students = 0;
};
WeekFigures week_figures(const model::service::Roster& roster);

// The homework card's detail line: "没交 {} 份" (never below 0, also when more is handed in than
// given) or "这周还没有布置作业", then "逾期 {} 份" when any, joined by " · ".
std::string homework_detail(const WeekFigures& figures);
// "测了 {} 次，{} 名学生" or "这周还没有识字测试".
std::string literacy_detail(const WeekFigures& figures);

}  // namespace product::students
