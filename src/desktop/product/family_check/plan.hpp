#pragma once
// The family check's choices made from the student's data alone: which held class shows its
// recording parts, which course opens next, the homework shots in order, and how long the menu
// watch runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/service/profile.hpp"

namespace product::family_check {

using model::service::HeldClass;
using model::service::Homework;

// The recordings a held class's button counts: those with an address.
std::size_t addressed_recordings(const HeldClass& held);

struct ReplayChoice {
  std::optional<HeldClass> chosen;       // the first class with more than one addressed recording
  bool press_on_lessons = false;         // the chosen class is the first held class
  std::optional<std::string> course_id;  // the chosen class's, else the first class's
};
ReplayChoice choose_replay(const std::vector<HeldClass>& held);

// Open and returned items are to do; submitted and reviewed ones are done.
bool is_to_do(const Homework& item);

// One homework shot: the tab (0 to do, 1 done), the item opened (none for an empty tab) and the
// shot's name ("07-homework-todo-1", "08-homework-done-1", "07-homework-done-none").
struct HomeworkShot {
  std::uint8_t tab = 0;
  std::optional<std::string> item;
  std::string name;
};
std::vector<HomeworkShot> homework_shots(const std::vector<Homework>& items);

// The teacher's sign-in has replaced the student's: another display name, and a role in the
// studio other than "student" (none at all passes too).
bool is_teacher_sign_in(std::string_view display_name, std::string_view student_name,
                        std::string_view role);

// Decimal digits after at most one "+", within 64 bits; none for anything else.
std::optional<std::uint64_t> watch_seconds(std::optional<std::string_view> text);

}  // namespace product::family_check
