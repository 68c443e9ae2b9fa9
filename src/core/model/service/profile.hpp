#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/service/account.hpp"
#include "core/model/service/homework.hpp"
#include "core/model/service/roster.hpp"
#include "core/model/study.hpp"
#include "core/model/wire/front_end.hpp"

// GET "study/students/{}?since={}" under the tenant's path: one student's study record, with the
// classes held, the homework, the literacy detail and the file the teacher keeps. Ids, dates,
// states and kinds stay the text sent; times are milliseconds since the Unix epoch.
namespace model::service {

struct Recording : wire::Readable<Recording> {
  std::string recording_id;
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
  std::optional<std::string> url;  // none: not offered for playback

  static const wire::Schema& schema();
  bool operator==(const Recording&) const = default;
};

struct HeldClass : wire::Readable<HeldClass> {
  std::string lesson_id;
  std::string course_id;  // empty: the class belongs to no course
  std::string title;
  std::string session_id;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
  bool attended = false;
  std::vector<Recording> recordings;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const HeldClass&) const = default;
};

// The class's length in whole minutes, at least 1; none without an end. The times are the
// service's full 64-bit range, so the difference is taken without overflow.
std::optional<std::int64_t> class_minutes(const HeldClass& held);
// Whether any of its recordings has an address to play.
bool has_playable_recording(const HeldClass& held);

// Every field of the file records is defaulted: {} and [] read as a record of defaults.
struct Plan : wire::Readable<Plan> {
  std::optional<std::string> confirmed_on;  // "%Y-%m-%d" text, not checked
  std::vector<std::string> needs;
  std::optional<std::string> goal;

  static const wire::Schema& schema();
  bool operator==(const Plan&) const = default;
};

struct TimelineEntry : wire::Readable<TimelineEntry> {
  std::string when;  // as the service writes it
  std::string kind;  // "start" or a follow-up
  std::string title;
  std::optional<std::string> detail;

  static const wire::Schema& schema();
  bool operator==(const TimelineEntry&) const = default;
};

struct Book : wire::Readable<Book> {
  std::string title;
  std::optional<std::string> detail;
  std::string state;  // "current", "next", "done" or another word
  std::optional<std::uint32_t> lessons;
  std::optional<std::uint32_t> lessons_done;
  std::optional<std::string> note;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Book&) const = default;
};

struct Package : wire::Readable<Package> {
  std::uint32_t lessons = 0;
  std::string from;
  std::uint32_t used = 0;
  std::uint32_t left = 0;

  static const wire::Schema& schema();
  bool operator==(const Package&) const = default;
};

struct StudentFile : wire::Readable<StudentFile> {
  std::optional<std::string> english_name;
  std::optional<std::string> birth_date;  // "%Y-%m-%d" text, not checked
  std::optional<std::string> country;
  std::vector<std::string> interests;
  std::string status;  // "paused", "ended"; any other text means studying
  std::optional<std::string> status_note;
  std::optional<std::string> started_on;
  std::optional<std::string> entry_level;
  std::optional<Plan> plan;
  std::vector<TimelineEntry> timeline;
  std::vector<Book> books;
  std::optional<Package> package;
  std::optional<std::int64_t> updated_at;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const StudentFile&) const = default;
};

struct Profile : wire::Readable<Profile> {
  Person student;
  std::vector<StudyCourse> courses;
  std::vector<HeldClass> lessons;
  std::vector<Homework> homework;
  std::int64_t stars = 0;
  std::optional<study::LiteracyDetail> literacy;
  std::optional<StudentFile> file;  // may also be left off the array form

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Profile&) const = default;
};

}  // namespace model::service
