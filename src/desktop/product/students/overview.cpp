/*
 * Reduces a roster to the figures and lines of text of the page's upper half. The queue and the
 * week's sums are worked out from the roster first; the label and detail functions then format
 * those results without looking at the roster again.
 */
#include "desktop/product/students/overview.hpp"

#include <algorithm>

namespace product::students {

std::vector<std::pair<std::string, std::uint32_t>> review_queue(
    const model::service::Roster& roster) {
  std::vector<std::pair<std::string, std::uint32_t>> queue;
  for (const auto& s : roster.students)
    if (s.homework.to_review > 0) queue.emplace_back(s.display_name, s.homework.to_review);
  // Stable, because a plain sort could swap students with equal counts.
  std::ranges::stable_sort(queue, [](const auto& a, const auto& b) { return a.second > b.second; });
  return queue;
}

// Expects the queue already sorted, as it takes the first three entries: counts 5, 3, 2 and 1 give
// three labels and the closing " 等".
std::string review_queue_labels(const std::vector<std::pair<std::string, std::uint32_t>>& queue) {
  std::string text;
  for (std::size_t i = 0; i < queue.size() && i < 3; ++i) {
    if (i > 0) text += " · ";
    text += queue[i].first + " " + std::to_string(queue[i].second) + " 份";
  }
  if (queue.size() > 3) text += " 等";
  return text;
}

WeekFigures week_figures(const model::service::Roster& roster) {
  WeekFigures f;
  for (const auto& s : roster.students) {
    f.to_review += s.homework.to_review;
    f.overdue += s.homework.overdue;
    f.given += s.homework.given_since;
    f.handed_in += s.homework.given_since_handed_in;
    // The homework sums come before this line, so a student without literacy figures still counts
    // there.
    if (!s.literacy) continue;
    // Gains of 3 and -2 add up to 3, not 1: one student's loss does not hide another's progress.
    if (s.literacy->stable_gained_since > 0) f.new_stable += s.literacy->stable_gained_since;
    f.tests += s.literacy->tests_since;
    if (s.literacy->tests_since != 0) ++f.tested_students;
  }
  return f;
}

// With 10 given, 7 handed in and 2 overdue this reads "没交 3 份 · 逾期 2 份". The overdue part does not
// depend on this week's homework, so it can also follow the text for none given.
std::string homework_detail(const WeekFigures& figures) {
  std::string text =
      figures.given > 0
          ? "没交 " + std::to_string(std::max<std::int64_t>(figures.given - figures.handed_in, 0)) +
                " 份"
          : std::string("这周还没有布置作业");
  if (figures.overdue > 0) text += " · 逾期 " + std::to_string(figures.overdue) + " 份";
  return text;
}

std::string literacy_detail(const WeekFigures& figures) {
  if (figures.tests <= 0) return "这周还没有识字测试";
  return "测了 " + std::to_string(figures.tests) + " 次，" +
         std::to_string(figures.tested_students) + " 名学生";
}

}  // namespace product::students
