#pragma once
#include <optional>
#include <string>

#include "core/model/preparation.hpp"
#include "core/model/study.hpp"
#include "core/model/wire/front_end.hpp"

// The answers that take a user into a class: a teacher's quick class, what a class link leads
// to, the entry of a signed-in user or a guest, and the lesson stage of a class session. Ids,
// roles, links and times are kept as sent.
namespace model::service {

using Lesson = study::Lesson;
// POST "v1/quick-classes/{}/join"; `role` is the teacher's only when exactly "teacher".
using Entry = study::Entry;
// POST "v1/quick-classes/{}/guest": the guest's own access with the Entry keys beside it;
// object form only. The access token is a secret.
using GuestEntry = study::GuestEntry;

// The student of a quick class.
struct Student : wire::Readable<Student> {
  std::string display_name;
  bool temporary = false;  // a guest who came by name, without an account

  static const wire::Schema& schema();
  bool operator==(const Student&) const = default;
};

// POST "v1/tenants/{}/quick-class". The array form needs all three places; the third may be null.
struct QuickClass : wire::Readable<QuickClass> {
  std::string link;
  Lesson lesson;
  std::optional<Student> student;  // none while nobody holds the seat

  static const wire::Schema& schema();
  bool operator==(const QuickClass&) const = default;
};

// GET "v1/quick-classes/{}": what a class link leads to, asked before joining.
struct About : wire::Readable<About> {
  std::string teacher_name;
  bool open = false;
  bool taken = false;

  static const wire::Schema& schema();
  bool operator==(const About&) const = default;
};

// GET and POST "sessions/{}/stage" under the tenant's path.
struct ClassStage : wire::Readable<ClassStage> {
  preparation::LessonStage stage = preparation::LessonStage::warmup;
  std::string started_at;  // time text
  std::string server_now;  // time text

  static const wire::Schema& schema();
  bool operator==(const ClassStage&) const = default;
};

}  // namespace model::service
