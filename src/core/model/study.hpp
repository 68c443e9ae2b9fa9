#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/wire/front_end.hpp"

// The wire vocabulary of the study records: their enumerations, the key tables of their field
// sets, and the records read through a kept copy of their object (a guest's entry answer).
namespace model::study {

enum class LiteracyStatus { stable, new_, due, failed, lost, untested };
enum class HomeworkKind { read, write, speak, free, interactive };
enum class HomeworkStatus { open, submitted, reviewed, returned };
const wire::EnumWords& enum_words(LiteracyStatus);
const wire::EnumWords& enum_words(HomeworkKind);
const wire::EnumWords& enum_words(HomeworkStatus);
std::string_view word(LiteracyStatus value);
std::string_view word(HomeworkKind value);
std::string_view word(HomeworkStatus value);

// A record's keys in declaration order, for matching a key to its field.
struct KeyTable {
  std::string_view record;
  std::span<const std::string_view> keys;
  // The key's position in declaration order, or nothing for a key the record does not have.
  std::optional<std::size_t> field_from_str(std::string_view key) const;
};
extern const KeyTable kLiteracy;
extern const KeyTable kCounts;
extern const KeyTable kEntry;
extern const KeyTable kLesson;
extern const KeyTable kLiteracyDetail;  // its own keys; the Literacy keys stand beside them
extern const KeyTable kGuestEntry;      // its own keys; the Entry keys stand beside them

// Characters of a student's bank per status.
struct Counts : wire::Readable<Counts> {
  std::uint32_t stable = 0;
  std::uint32_t new_ = 0;
  std::uint32_t due = 0;
  std::uint32_t failed = 0;
  std::uint32_t lost = 0;
  std::uint32_t untested = 0;

  static const wire::Schema& schema();
  bool operator==(const Counts&) const = default;
};

// A student's literacy summary; without a bank id the id is the empty text, also where the
// summary's keys stand in a profile's literacy section.
struct Literacy : wire::Readable<Literacy> {
  std::string bank_id;
  std::string bank_title;
  std::uint32_t size = 0;
  std::uint32_t tested = 0;
  Counts counts;
  std::int32_t stable_gained_since = 0;
  std::uint32_t tests_since = 0;

  static const wire::Schema& schema();
  bool operator==(const Literacy&) const = default;
};

// One character of a bank with its learning status.
struct Char : wire::Readable<Char> {
  std::string z;
  LiteracyStatus status = LiteracyStatus::untested;

  static const wire::Schema& schema();
  bool operator==(const Char&) const = default;
};

struct LiteracyTest : wire::Readable<LiteracyTest> {
  std::string test_id;
  std::int64_t at = 0;  // milliseconds since the Unix epoch
  std::string source;   // empty when the answer has none
  std::uint32_t tested = 0;
  std::uint32_t right = 0;

  static const wire::Schema& schema();
  bool operator==(const LiteracyTest&) const = default;
};

// The literacy part of a profile page: its own keys, with the Literacy keys at the same level.
// Object form only.
struct LiteracyDetail : wire::Readable<LiteracyDetail> {
  std::uint32_t median_right_ms = 0;
  std::vector<Char> chars;
  std::vector<std::string> review;
  std::vector<LiteracyTest> tests;  // empty when the answer has none
  Literacy literacy;

  static const wire::Schema& schema();
  bool operator==(const LiteracyDetail&) const = default;
};

// A lesson: eight texts, none parsed while reading.
struct Lesson : wire::Readable<Lesson> {
  std::string id;
  std::string course_id;
  std::string title;
  std::string starts_at;
  std::string ends_at;
  std::string time_zone;
  std::string status;
  std::string version;

  static const wire::Schema& schema();
  bool operator==(const Lesson&) const = default;
};

// A studio, the role held in it, and a lesson.
struct Entry : wire::Readable<Entry> {
  std::string tenant_id;
  std::string role;
  Lesson lesson;

  static const wire::Schema& schema();
  bool operator==(const Entry&) const = default;
};

// A guest's entry answer: its own keys, with the Entry keys at the same level. Object form only.
struct GuestEntry : wire::Readable<GuestEntry> {
  std::string access_token;
  std::string expires_at;
  Entry entry;

  static const wire::Schema& schema();
  bool operator==(const GuestEntry&) const = default;
};

}  // namespace model::study
