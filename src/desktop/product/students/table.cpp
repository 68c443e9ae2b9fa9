/*
 * Picks, orders and counts the students of a roster for the table. Names and the typed text go
 * through the same fold_case, so the search itself is a plain substring test. shown_students and
 * chip_count share takes_course and matches_filter, so a chip's count agrees with the rows it
 * would show while no search is typed. The rows are pointers into the roster, which must outlive
 * them and stay unchanged.
 */
#include "desktop/product/students/table.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

#include "core/base/utf8.hpp"
#include "desktop/product/students/case_fold.hpp"

namespace product::students {

std::string search_key(std::string_view typed) {
  return fold_case(base::utf8::trim_white_space(typed));
}

// A course is known by its id: when several students carry the same one, the title met first is
// kept.
std::vector<std::pair<std::string, std::string>> course_choices(const Roster& roster) {
  std::vector<std::pair<std::string, std::string>> choices;
  for (const RosterStudent& s : roster.students)
    for (const auto& course : s.courses)
      if (std::ranges::find(choices, course.id, &std::pair<std::string, std::string>::first) ==
          choices.end())
        choices.emplace_back(course.id, course.title);
  std::ranges::sort(choices, [](const auto& a, const auto& b) {
    return std::tie(a.second, a.first) < std::tie(b.second, b.first);
  });
  return choices;
}

bool takes_course(const RosterStudent& student, const std::string& course_id) {
  return std::ranges::any_of(student.courses, [&](const auto& c) { return c.id == course_id; });
}

// Each date is held against one end of the window only. The end is exclusive: a lesson starting
// exactly at week.end does not count.
bool has_class_in(const RosterStudent& student, const WeekWindow& week) {
  return (student.last_class && student.last_class->started_at >= week.start) ||
         (student.next_lesson && student.next_lesson->starts_at < week.end);
}

bool matches_filter(const RosterStudent& student, StudentFilter filter, const WeekWindow& week) {
  switch (filter) {
    case StudentFilter::All:
      return true;
    case StudentFilter::ToReview:
      return student.homework.to_review > 0;
    case StudentFilter::NotHandedIn:
      return student.homework.open > 0;
    case StudentFilter::ClassThisWeek:
      return has_class_in(student, week);
  }
  // Reached only by a value outside the enumerators, which then filters nothing, like All.
  return true;
}

// The reference points at the memo itself, so the next call may change what it shows. A renamed
// student under the same version and count goes unnoticed: the caller must change the version with
// the roster.
const std::vector<std::string>& FoldedNames::of(const Roster& roster, const std::string& version) {
  if (version != version_ || names_.size() != roster.students.size()) {
    names_.clear();
    names_.reserve(roster.students.size());
    for (const RosterStudent& s : roster.students) names_.push_back(fold_case(s.display_name));
    version_ = version;
  }
  return names_;
}

// The course and chip tests run before the name test, so without a folded list only the names of
// students who passed both are folded. query.search must be folded already: a raw "ANNA" is not
// found in "anna".
std::vector<const RosterStudent*> shown_students(const Roster& roster, const TableQuery& query,
                                                 const WeekWindow& week,
                                                 const std::vector<std::string>* folded) {
  std::vector<const RosterStudent*> shown;
  // Names are matched to students by index, so a list of another length cannot be used; it is
  // ignored and names are folded here.
  if (folded && folded->size() != roster.students.size()) folded = nullptr;
  for (std::size_t i = 0; i < roster.students.size(); ++i) {
    const RosterStudent& s = roster.students[i];
    if (query.course_id && !takes_course(s, *query.course_id)) continue;
    if (!matches_filter(s, query.filter, week)) continue;
    if (!query.search.empty() &&
        (folded ? (*folded)[i] : fold_case(s.display_name)).find(query.search) == std::string::npos)
      continue;
    shown.push_back(&s);
  }
  if (query.sort == StudentSort::Name) {
    std::ranges::stable_sort(shown, [](const RosterStudent* a, const RosterStudent* b) {
      return std::tie(a->display_name, a->user_id) < std::tie(b->display_name, b->user_id);
    });
  } else {
    const auto start = [](const RosterStudent* s) {
      // A student without a next lesson gets the largest time and so comes after those who have
      // one; among such students the name, then the id, decides.
      return s->next_lesson ? s->next_lesson->starts_at : std::numeric_limits<std::int64_t>::max();
    };
    std::ranges::stable_sort(shown, [&](const RosterStudent* a, const RosterStudent* b) {
      // start returns a temporary, which std::tie cannot bind; the forwarded references last until
      // the comparison ends.
      return std::forward_as_tuple(start(a), a->display_name, a->user_id) <
             std::forward_as_tuple(start(b), b->display_name, b->user_id);
    });
  }
  return shown;
}

std::size_t chip_count(const Roster& roster, const std::optional<std::string>& course_id,
                       StudentFilter chip, const WeekWindow& week) {
  return static_cast<std::size_t>(std::ranges::count_if(roster.students, [&](const auto& s) {
    return (!course_id || takes_course(s, *course_id)) && matches_filter(s, chip, week);
  }));
}

// The number of students is the caller's and is not checked against the courses; only the number
// of courses is worked out here.
std::string students_subtitle(std::string_view role, std::span<const control::Course> courses,
                              std::string_view user_id, std::size_t students) {
  if (role != "teacher") return "工作室里有 " + std::to_string(students) + " 名学生";
  const auto taught = std::ranges::count_if(courses, [&](const control::Course& c) {
    return c.status == "active" && std::ranges::find(c.teacher_ids, user_id) != c.teacher_ids.end();
  });
  return "我教的 " + std::to_string(taught) + " 门课里有 " + std::to_string(students) + " 名学生";
}

}  // namespace product::students
