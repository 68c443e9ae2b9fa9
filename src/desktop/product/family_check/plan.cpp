/*
 * Decides what the family check will do without touching the window: which class to replay, which
 * homework shots to take, whether a sign-in is a teacher's and how long to watch the menu. The
 * answers are computed from the arguments alone, and missing data gives an empty choice or a
 * "none" shot, not a failure.
 */
#include "desktop/product/family_check/plan.hpp"

#include <algorithm>
#include <charconv>

namespace product::family_check {

std::size_t addressed_recordings(const HeldClass& held) {
  return static_cast<std::size_t>(std::ranges::count_if(
      held.recordings, [](const model::service::Recording& r) { return r.url.has_value(); }));
}

ReplayChoice choose_replay(const std::vector<HeldClass>& held) {
  ReplayChoice choice;
  const auto found =
      std::ranges::find_if(held, [](const HeldClass& h) { return addressed_recordings(h) > 1; });
  // With classes holding 1 and 2 addressed recordings, the second is chosen along with its course;
  // with 1 and 1 nothing is chosen and the course is the first class's.
  if (found != held.end()) {
    choice.chosen = *found;
    choice.press_on_lessons = found->session_id == held.front().session_id;
    choice.course_id = found->course_id;
  } else if (!held.empty()) {
    choice.course_id = held.front().course_id;
  }
  return choice;
}

bool is_to_do(const Homework& item) {
  return item.status == model::study::HomeworkStatus::open ||
         item.status == model::study::HomeworkStatus::returned;
}

std::vector<HomeworkShot> homework_shots(const std::vector<Homework>& items) {
  std::vector<HomeworkShot> shots;
  for (const std::uint8_t tab : {std::uint8_t{0}, std::uint8_t{1}}) {
    const std::string name = tab == 0 ? "todo" : "done";
    const std::string prefix = tab == 0 ? "07" : "08";
    std::size_t number = 0;
    for (const Homework& item : items) {
      if (is_to_do(item) != (tab == 0)) continue;
      ++number;
      shots.push_back({tab, item.id, prefix + "-homework-" + name + "-" + std::to_string(number)});
    }
    if (number == 0) shots.push_back({tab, std::nullopt, "07-homework-" + name + "-none"});
  }
  return shots;
}

bool is_teacher_sign_in(std::string_view display_name, std::string_view student_name,
                        std::string_view role) {
  return display_name != student_name && role != "student";
}

std::optional<std::uint64_t> watch_seconds(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // from_chars takes no plus sign, so one is removed: "+30" gives 30, while "++30", "-5", "3s", a
  // lone "+" and a number too large for 64 bits give none.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace product::family_check
