#pragma once
// Which of a roster's students the students table shows and in what order, the four status
// chips' counts and the page head's subtitle. Pure functions of the roster and the settings.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/control/account_data.hpp"
#include "core/model/service/roster.hpp"
#include "desktop/product/students/settings.hpp"
#include "desktop/product/students/week.hpp"

namespace product::students {

using model::service::Roster;
using model::service::RosterStudent;

// The search box's text as the table matches it: trimmed, case-folded (full mappings).
std::string search_key(std::string_view typed);

// Every distinct course of the roster's students as (id, title), by title, then id (bytes).
std::vector<std::pair<std::string, std::string>> course_choices(const Roster& roster);

bool takes_course(const RosterStudent& student, const std::string& course_id);
// A last class started at or after the week's start, or a next lesson before its end.
bool has_class_in(const RosterStudent& student, const WeekWindow& week);
bool matches_filter(const RosterStudent& student, StudentFilter filter, const WeekWindow& week);

struct TableQuery {
  std::optional<std::string> course_id;
  StudentFilter filter = StudentFilter::All;
  std::string search;  // a search_key
  StudentSort sort = StudentSort::NextLesson;
};

// The roster's names case-folded once per loaded roster (a keystroke then only compares).
class FoldedNames {
 public:
  // The folded names of `roster`, made again when `version` (the slot's key and generation)
  // differs from the last one's.
  const std::vector<std::string>& of(const Roster& roster, const std::string& version);

 private:
  std::string version_;
  std::vector<std::string> names_;
};

// The table's students: course, chip, then name search, sorted (stable). `folded` holds the
// roster's names case-folded, in roster order; without it they are folded here.
std::vector<const RosterStudent*> shown_students(const Roster& roster, const TableQuery& query,
                                                 const WeekWindow& week,
                                                 const std::vector<std::string>* folded = nullptr);
// A chip's count: the course filter applies, the search does not.
std::size_t chip_count(const Roster& roster, const std::optional<std::string>& course_id,
                       StudentFilter chip, const WeekWindow& week);

// "我教的 {} 门课里有 {} 名学生" for a teacher (their active courses), else "工作室里有 {} 名学生".
std::string students_subtitle(std::string_view role, std::span<const control::Course> courses,
                              std::string_view user_id, std::size_t students);

}  // namespace product::students
