/*
 * Lists the JSON keys of a course, all required, and looks a key up in that same list.
 */
#include "core/model/service/course.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& Course::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Course::id>("id"),
      wire::required<&Course::title>("title"),
      wire::required<&Course::teacher_ids>("teacherIds"),
      wire::required<&Course::status>("status"),
      wire::required<&Course::version>("version"),
  };
  static constexpr wire::Schema schema{"struct Course", fields};
  return schema;
}

// The lookup takes its keys from schema(), so a field added there needs no second list here.
std::optional<std::size_t> Course::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

}  // namespace model::service
