/*
 * Holds the tables for one student's study record and two small calculations on a held class.
 * Profile is the root: its table leads to the held classes with their recordings, to the homework,
 * and to the teacher's file with its plan, timeline, books and package. The classes are mostly
 * made of required fields, while the file and its parts accept any field missing. The calculations
 * work on a HeldClass that has already been read and change nothing.
 */
#include "core/model/service/profile.hpp"

#include <algorithm>

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

// The end is required here but optional in HeldClass, so a recording without an end is refused
// while a class without one is accepted.
const wire::Schema& Recording::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Recording::recording_id>("recordingId"),
      wire::required<&Recording::started_at>("startedAt"),
      wire::required<&Recording::ended_at>("endedAt"),
      wire::optional<&Recording::url>("url"),
  };
  static constexpr wire::Schema schema{"struct Recording", fields};
  return schema;
}

// A missing "courseId" becomes the empty text, not an absent value, so code that asks whether the
// class has a course must test for empty.
const wire::Schema& HeldClass::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&HeldClass::lesson_id>("lessonId"),
      wire::defaulted<&HeldClass::course_id>("courseId"),
      wire::required<&HeldClass::title>("title"),
      wire::required<&HeldClass::session_id>("sessionId"),
      wire::required<&HeldClass::started_at>("startedAt"),
      wire::optional<&HeldClass::ended_at>("endedAt"),
      wire::required<&HeldClass::attended>("attended"),
      wire::required<&HeldClass::recordings>("recordings"),
  };
  static constexpr wire::Schema schema{"struct HeldClass", fields};
  return schema;
}

std::optional<std::size_t> HeldClass::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

// Stops at the first recording that has a url. A class without recordings gives false.
bool has_playable_recording(const HeldClass& held) {
  return std::ranges::any_of(held.recordings, [](const auto& r) { return r.url.has_value(); });
}

std::optional<std::int64_t> class_minutes(const HeldClass& held) {
  if (!held.ended_at) return std::nullopt;
  const std::int64_t end = *held.ended_at;
  // An end at or before the start counts as the minimum of one minute. This test also protects the
  // unsigned subtraction below, where an end 1 ms before the start would wrap to 2^64 - 1.
  if (end <= held.started_at) return 1;
  // Both times span the whole 64-bit range: a forward difference may pass INT64_MAX but always
  // fits 64 unsigned bits, and its minutes fit the signed result.
  const std::uint64_t elapsed =
      static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(held.started_at);
  // The division rounds down: 150,000 ms gives 2, and 59,999 ms gives 0, which is raised to 1. The
  // largest possible difference gives about 3.07 * 10^14 minutes, far inside the signed range.
  return std::max<std::int64_t>(static_cast<std::int64_t>(elapsed / 60000), 1);
}

// A missing "needs" reads as an empty list, while a missing date or goal stays without a value.
const wire::Schema& Plan::schema() {
  static constexpr FieldDesc fields[] = {
      wire::optional_trailing<&Plan::confirmed_on>("confirmedOn"),
      wire::defaulted<&Plan::needs>("needs"),
      wire::optional_trailing<&Plan::goal>("goal"),
  };
  static constexpr wire::Schema schema{"struct Plan", fields};
  return schema;
}

const wire::Schema& TimelineEntry::schema() {
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&TimelineEntry::when>("when"),
      wire::defaulted<&TimelineEntry::kind>("kind"),
      wire::defaulted<&TimelineEntry::title>("title"),
      wire::optional_trailing<&TimelineEntry::detail>("detail"),
  };
  static constexpr wire::Schema schema{"struct TimelineEntry", fields};
  return schema;
}

// The lesson counts are optional, so a count that was not sent can be told from a sent 0.
const wire::Schema& Book::schema() {
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&Book::title>("title"),
      wire::optional_trailing<&Book::detail>("detail"),
      wire::defaulted<&Book::state>("state"),
      wire::optional_trailing<&Book::lessons>("lessons"),
      wire::optional_trailing<&Book::lessons_done>("lessonsDone"),
      wire::optional_trailing<&Book::note>("note"),
  };
  static constexpr wire::Schema schema{"struct Book", fields};
  return schema;
}

std::optional<std::size_t> Book::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

// Unlike the counts in Book, these fall back to 0, so a missing number and a sent 0 look the same
// afterwards.
const wire::Schema& Package::schema() {
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&Package::lessons>("lessons"),
      wire::defaulted<&Package::from>("from"),
      wire::defaulted<&Package::used>("used"),
      wire::defaulted<&Package::left>("left"),
  };
  static constexpr wire::Schema schema{"struct Package", fields};
  return schema;
}

// No field is required, so an array may stop anywhere: [null, null, "France"] sets only the
// country and leaves the rest at their defaults. A new field belongs at the end, since one put in
// between would shift the places of those after it.
const wire::Schema& StudentFile::schema() {
  static constexpr FieldDesc fields[] = {
      wire::optional_trailing<&StudentFile::english_name>("englishName"),
      wire::optional_trailing<&StudentFile::birth_date>("birthDate"),
      wire::optional_trailing<&StudentFile::country>("country"),
      wire::defaulted<&StudentFile::interests>("interests"),
      wire::defaulted<&StudentFile::status>("status"),
      wire::optional_trailing<&StudentFile::status_note>("statusNote"),
      wire::optional_trailing<&StudentFile::started_on>("startedOn"),
      wire::optional_trailing<&StudentFile::entry_level>("entryLevel"),
      wire::optional_trailing<&StudentFile::plan>("plan"),
      wire::defaulted<&StudentFile::timeline>("timeline"),
      wire::defaulted<&StudentFile::books>("books"),
      wire::optional_trailing<&StudentFile::package>("package"),
      wire::optional_trailing<&StudentFile::updated_at>("updatedAt"),
  };
  static constexpr wire::Schema schema{"struct StudentFile", fields};
  return schema;
}

std::optional<std::size_t> StudentFile::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

// "literacy" and "file" differ in the array form: the place of "literacy" must be there, with null
// for none, while "file" may be left off. Six places are therefore enough, and five are not.
const wire::Schema& Profile::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Profile::student>("student"),
      wire::required<&Profile::courses>("courses"),
      wire::required<&Profile::lessons>("lessons"),
      wire::required<&Profile::homework>("homework"),
      wire::required<&Profile::stars>("stars"),
      wire::optional<&Profile::literacy>("literacy"),
      wire::optional_trailing<&Profile::file>("file"),
  };
  static constexpr wire::Schema schema{"struct Profile", fields};
  return schema;
}

// Finds only the profile's own keys: "file" gives 6, but "books", a key inside the file, gives
// nothing.
std::optional<std::size_t> Profile::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

}  // namespace model::service
