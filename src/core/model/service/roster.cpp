/*
 * Holds the tables for the list of students a teacher looks after. Roster is the root and contains
 * the period's counts and the students; each student in turn contains courses, homework counts
 * and, where present, a next lesson and a last class. A field is either required or optional here,
 * never defaulted, so a missing count is refused and not read as 0.
 */
#include "core/model/service/roster.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& Week::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Week::classes>("classes"),
      wire::required<&Week::attended>("attended"),
      wire::required<&Week::missed>("missed"),
  };
  static constexpr wire::Schema schema{"struct Week", fields};
  return schema;
}

// Both RosterStudent and Profile hold lists of this record, so a changed rule here affects the
// reading of both answers.
const wire::Schema& StudyCourse::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&StudyCourse::id>("id"),
      wire::required<&StudyCourse::title>("title"),
      wire::required<&StudyCourse::teachers>("teachers"),
  };
  static constexpr wire::Schema schema{"struct StudyCourse", fields};
  return schema;
}

const wire::Schema& NextLesson::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&NextLesson::lesson_id>("lessonId"),
      wire::required<&NextLesson::title>("title"),
      wire::required<&NextLesson::starts_at>("startsAt"),
  };
  static constexpr wire::Schema schema{"struct NextLesson", fields};
  return schema;
}

// Neither field is optional: a student without a last class is expressed by leaving out the whole
// record in RosterStudent, not by leaving its fields empty.
const wire::Schema& LastClass::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&LastClass::started_at>("startedAt"),
      wire::required<&LastClass::attended>("attended"),
  };
  static constexpr wire::Schema schema{"struct LastClass", fields};
  return schema;
}

// The five places are all unsigned numbers, so swapping two lines would still read an array
// without an error but put the counts in the wrong members. [2, 5, 1, 4, 3] means 2 to review, 5
// open, 1 overdue, and 3 handed in of the 4 given.
const wire::Schema& HomeworkCounts::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&HomeworkCounts::to_review>("toReview"),
      wire::required<&HomeworkCounts::open>("open"),
      wire::required<&HomeworkCounts::overdue>("overdue"),
      wire::required<&HomeworkCounts::given_since>("givenSince"),
      wire::required<&HomeworkCounts::given_since_handed_in>("givenSinceHandedIn"),
  };
  static constexpr wire::Schema schema{"struct HomeworkCounts", fields};
  return schema;
}

// The three optional records keep their places in the array form, with null for none, because the
// required "homework" and "stars" come after the first two and "literacy" closes the row.
const wire::Schema& RosterStudent::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&RosterStudent::user_id>("userId"),
      wire::required<&RosterStudent::display_name>("displayName"),
      wire::required<&RosterStudent::courses>("courses"),
      wire::optional<&RosterStudent::next_lesson>("nextLesson"),
      wire::optional<&RosterStudent::last_class>("lastClass"),
      wire::required<&RosterStudent::homework>("homework"),
      wire::required<&RosterStudent::stars>("stars"),
      wire::optional<&RosterStudent::literacy>("literacy"),
  };
  static constexpr wire::Schema schema{"struct RosterStudent", fields};
  return schema;
}

// Covers the student's own keys only: "homework" gives 5, while "overdue", which lies inside it,
// gives nothing.
std::optional<std::size_t> RosterStudent::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

// "students" is required, so a teacher without students needs an empty list in the answer, not a
// missing key.
const wire::Schema& Roster::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Roster::since>("since"),
      wire::required<&Roster::week>("week"),
      wire::required<&Roster::students>("students"),
  };
  static constexpr wire::Schema schema{"struct Roster", fields};
  return schema;
}

}  // namespace model::service
