/*
 * Gives each homework record a constant table that ties its members to the keys of the JSON
 * answer, in the order of the array form. Each schema() hands out its record's table, where every
 * field carries a rule for what happens when it is missing: refused, left without a value, or set
 * to a default. Records nest through their members, for example from Homework to Submission,
 * Review and ReviewMark. The field_from_str methods search the same tables, so a key's index and
 * its place in the array form stay in step.
 */
#include "core/model/service/homework.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {
namespace {

using wire::FieldDesc;

// A JSON array of any values, held as their number.
struct ValueCount {
  // Counts elements without decoding them, so they may be of mixed types: [1, "a", null] gives 3
  // and [] gives 0.
  static void read(wire::Reader& r, std::size_t& out) {
    // Checked by looking ahead, before anything is consumed, so that an object, a string or null
    // is reported as the wrong type.
    if (r.peek() != '[') r.fail_type("a sequence");
    r.begin_array();
    out = 0;
    bool first = true;
    while (r.next_element(first)) {
      // The element must be consumed even though its value is not wanted, or the reader would
      // still stand on it at the next round.
      r.skip_value();
      ++out;
    }
  }
};

}  // namespace

const wire::Schema& Reviewer::schema() {
  // Static, like the schema built from it, because the caller receives a reference that has to
  // outlive this call.
  static constexpr FieldDesc fields[] = {
      wire::optional_trailing<&Reviewer::display_name>("displayName"),
  };
  static constexpr wire::Schema schema{"struct Reviewer", fields};
  return schema;
}

const wire::Schema& ReviewMark::schema() {
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&ReviewMark::hanzi>("hanzi"),
      wire::required<&ReviewMark::correct>("correct"),
  };
  static constexpr wire::Schema schema{"struct Mark", fields};
  return schema;
}

// "notes" goes through ValueCount because the JSON holds an array while the member is a number.
// The key is required, so a review without remarks has to send [], which gives 0.
const wire::Schema& Review::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Review::stars>("stars"),
      wire::optional<&Review::comment>("comment"),
      wire::defaulted<&Review::reviewer>("reviewer"),
      wire::defaulted<&Review::reviewed_at>("reviewedAt"),
      wire::required<&Review::notes, ValueCount>("notes"),
      wire::required<&Review::marks>("marks"),
  };
  static constexpr wire::Schema schema{"struct Review", fields};
  return schema;
}

// The service:: prefix is needed: inside the class the plain name finds this one-argument member
// and hides the free function. "stars" gives 0 and "marks" gives 5.
std::optional<std::size_t> Review::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

const wire::Schema& Submission::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Submission::source>("source"),
      wire::required<&Submission::duration_ms>("durationMs"),
      wire::optional<&Submission::submitted_at>("submittedAt"),
      wire::optional<&Submission::review>("review"),
  };
  static constexpr wire::Schema schema{"struct Submission", fields};
  return schema;
}

const wire::Schema& Example::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Example::duration_ms>("durationMs"),
  };
  static constexpr wire::Schema schema{"struct Example", fields};
  return schema;
}

// The keys, order and rules equal the first four of Review, so a change to one table usually
// concerns the other.
const wire::Schema& WorkReview::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&WorkReview::stars>("stars"),
      wire::optional<&WorkReview::comment>("comment"),
      wire::defaulted<&WorkReview::reviewer>("reviewer"),
      wire::defaulted<&WorkReview::reviewed_at>("reviewedAt"),
  };
  static constexpr wire::Schema schema{"struct WorkReview", fields};
  return schema;
}

const wire::Schema& Work::schema() {
  static constexpr FieldDesc fields[] = {
      wire::optional<&Work::finished_at>("finishedAt"),
      wire::required<&Work::answered>("answered"),
      wire::optional<&Work::review>("review"),
  };
  static constexpr wire::Schema schema{"struct Work", fields};
  return schema;
}

// "courseId", "example" and "package" take their default where an array form has ended; the
// other optional places must be there (null for none).
const wire::Schema& Homework::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Homework::id>("id"),
      wire::optional_trailing<&Homework::course_id>("courseId"),
      wire::optional<&Homework::lesson_id>("lessonId"),
      wire::required<&Homework::kind>("kind"),
      wire::required<&Homework::title>("title"),
      wire::defaulted<&Homework::instructions>("instructions"),
      wire::required<&Homework::chars>("chars"),
      wire::optional<&Homework::due_at>("dueAt"),
      wire::defaulted<&Homework::created_at>("createdAt"),
      wire::defaulted<&Homework::created_by>("createdBy"),
      wire::required<&Homework::status>("status"),
      wire::optional<&Homework::latest>("latest"),
      wire::optional_trailing<&Homework::example>("example"),
      wire::optional_trailing<&Homework::package>("package"),
      wire::optional<&Homework::work>("work"),
  };
  static constexpr wire::Schema schema{"struct Homework", fields};
  return schema;
}

// The index counts from 0 in table order, so "id" gives 0 and "work" gives 14; inserting a field
// shifts the index of every later one.
std::optional<std::size_t> Homework::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

}  // namespace model::service
