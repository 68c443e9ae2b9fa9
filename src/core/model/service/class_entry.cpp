/*
 * Describes the JSON keys of a quick class, its student, the preview of a class link and the stage
 * of a class session, from which the wire reader fills the structs.
 */
#include "core/model/service/class_entry.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& Student::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Student::display_name>("displayName"),
      wire::required<&Student::temporary>("temporary"),
  };
  static constexpr wire::Schema schema{"struct Student", fields};
  return schema;
}

const wire::Schema& QuickClass::schema() {
  // Only the student may be absent; a free seat is then std::nullopt, not a Student with an empty
  // name.
  static constexpr FieldDesc fields[] = {
      wire::required<&QuickClass::link>("link"),
      wire::required<&QuickClass::lesson>("lesson"),
      wire::optional<&QuickClass::student>("student"),
  };
  static constexpr wire::Schema schema{"struct QuickClass", fields};
  return schema;
}

const wire::Schema& About::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&About::teacher_name>("teacherName"),
      wire::required<&About::open>("open"),
      wire::required<&About::taken>("taken"),
  };
  static constexpr wire::Schema schema{"struct About", fields};
  return schema;
}

const wire::Schema& ClassStage::schema() {
  // The stage is read as a LessonStage, whose words come from kStageWords; both times stay text.
  static constexpr FieldDesc fields[] = {
      wire::required<&ClassStage::stage>("stage"),
      wire::required<&ClassStage::started_at>("startedAt"),
      wire::required<&ClassStage::server_now>("serverNow"),
  };
  static constexpr wire::Schema schema{"struct ClassStage", fields};
  return schema;
}

}  // namespace model::service
