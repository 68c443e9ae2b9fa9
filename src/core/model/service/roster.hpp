#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/service/account.hpp"
#include "core/model/study.hpp"
#include "core/model/wire/front_end.hpp"

// GET "study/students?since={}" under the tenant's path: the students a teacher looks after,
// with the class counts of the period that begins at "since". Times are milliseconds since the
// Unix epoch; none of these records has a default, so every array place must be there.
namespace model::service {

struct Week : wire::Readable<Week> {
  std::uint32_t classes = 0;
  std::uint32_t attended = 0;  // attendances, one per student and class
  std::uint32_t missed = 0;

  static const wire::Schema& schema();
  bool operator==(const Week&) const = default;
};

// A course as a student sees it; also the course list of a profile.
struct StudyCourse : wire::Readable<StudyCourse> {
  std::string id;
  std::string title;
  std::vector<Person> teachers;

  static const wire::Schema& schema();
  bool operator==(const StudyCourse&) const = default;
};

struct NextLesson : wire::Readable<NextLesson> {
  std::string lesson_id;
  std::string title;
  std::int64_t starts_at = 0;

  static const wire::Schema& schema();
  bool operator==(const NextLesson&) const = default;
};

struct LastClass : wire::Readable<LastClass> {
  std::int64_t started_at = 0;
  bool attended = false;

  static const wire::Schema& schema();
  bool operator==(const LastClass&) const = default;
};

struct HomeworkCounts : wire::Readable<HomeworkCounts> {
  std::uint32_t to_review = 0;
  std::uint32_t open = 0;  // overdue homework included
  std::uint32_t overdue = 0;
  std::uint32_t given_since = 0;
  std::uint32_t given_since_handed_in = 0;

  static const wire::Schema& schema();
  bool operator==(const HomeworkCounts&) const = default;
};

struct RosterStudent : wire::Readable<RosterStudent> {
  std::string user_id;
  std::string display_name;
  std::vector<StudyCourse> courses;
  std::optional<NextLesson> next_lesson;
  std::optional<LastClass> last_class;
  HomeworkCounts homework;
  std::int64_t stars = 0;
  std::optional<study::Literacy> literacy;  // none: the student has no character bank

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const RosterStudent&) const = default;
};

struct Roster : wire::Readable<Roster> {
  std::int64_t since = 0;
  Week week;
  std::vector<RosterStudent> students;

  static const wire::Schema& schema();
  bool operator==(const Roster&) const = default;
};

}  // namespace model::service
