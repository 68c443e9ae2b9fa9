/*
 * Holds the words and keys of the study records once and builds everything else from them: the
 * enum tables, the key tables for lookups, and the schemas the record reader follows. Positions
 * tie these together, since a word's index is its enumerator's value and a schema picks its keys
 * by index, so a reordering in one place must be made in the others. Two records also take in a
 * second record whose keys stand at their own level; a callback reads that one from a kept text.
 */
#include "core/model/study.hpp"

namespace model::study {

using wire::FieldDesc;

namespace {

// Same order as the enumerators: word() indexes this array with the enumerator's value, and the
// enum codec casts the index of a matched word back. LiteracyStatus::due is 2 and so is "due"
// here; swapping two words would silently swap their meanings in both directions.
constexpr std::string_view kLiteracyStatusWords[] = {"stable", "new",  "due",
                                                     "failed", "lost", "untested"};
constexpr std::string_view kHomeworkKindWords[] = {"read", "write", "speak", "free", "interactive"};
constexpr std::string_view kHomeworkStatusWords[] = {"open", "submitted", "reviewed", "returned"};
constexpr wire::EnumWords kLiteracyStatusEnum{"enum LiteracyStatus", kLiteracyStatusWords};
constexpr wire::EnumWords kHomeworkKindEnum{"enum HomeworkKind", kHomeworkKindWords};
constexpr wire::EnumWords kHomeworkStatusEnum{"enum HomeworkStatus", kHomeworkStatusWords};

// Shared by kLiteracy, by Literacy::schema() and by the embedding in LiteracyDetail, so a key
// added here needs a matching descriptor in the schema.
constexpr std::string_view kLiteracyKeys[] = {"bankId", "bankTitle",         "size",      "tested",
                                              "counts", "stableGainedSince", "testsSince"};
constexpr std::string_view kCountsKeys[] = {"stable", "new", "due", "failed", "lost", "untested"};
constexpr std::string_view kEntryKeys[] = {"tenantId", "role", "lesson"};
constexpr std::string_view kLessonKeys[] = {"id",     "courseId", "title",  "startsAt",
                                            "endsAt", "timeZone", "status", "version"};
constexpr std::string_view kLiteracyDetailKeys[] = {"medianRightMs", "chars", "review", "tests"};
constexpr std::string_view kGuestEntryKeys[] = {"accessToken", "expiresAt"};

// Reads the kept text with a reader of its own that starts at the given depth, and fills only the
// entry member. The record pointer arrives untyped and must point to a GuestEntry, so this
// callback belongs in GuestEntry's schema alone.
void read_embedded_entry(std::string_view kept, int depth, void* record) {
  wire::Reader reader(kept, depth);
  wire::read_record(reader, Entry::schema(), &static_cast<GuestEntry*>(record)->entry);
}
constexpr wire::Embedded kGuestEntryEmbedded{kEntryKeys, &read_embedded_entry};

// Counterpart of read_embedded_entry; here the untyped pointer must be a LiteracyDetail, and its
// own four members are left untouched.
void read_embedded_literacy(std::string_view kept, int depth, void* record) {
  wire::Reader reader(kept, depth);
  wire::read_record(reader, Literacy::schema(), &static_cast<LiteracyDetail*>(record)->literacy);
}
constexpr wire::Embedded kLiteracyDetailEmbedded{kLiteracyKeys, &read_embedded_literacy};

}  // namespace

// The argument only selects the overload and its value is not used; the enum codec passes a
// value-initialised one.
const wire::EnumWords& enum_words(LiteracyStatus) {
  return kLiteracyStatusEnum;
}
const wire::EnumWords& enum_words(HomeworkKind) {
  return kHomeworkKindEnum;
}
const wire::EnumWords& enum_words(HomeworkStatus) {
  return kHomeworkStatusEnum;
}
// The index is not checked, so the value must be one of the declared enumerators; a number cast
// from elsewhere has to be checked before it gets here.
std::string_view word(LiteracyStatus value) {
  return kLiteracyStatusWords[static_cast<std::size_t>(value)];
}
std::string_view word(HomeworkKind value) {
  return kHomeworkKindWords[static_cast<std::size_t>(value)];
}
std::string_view word(HomeworkStatus value) {
  return kHomeworkStatusWords[static_cast<std::size_t>(value)];
}

// Compares exactly, case included, and stops at the first match: in kLesson "title" gives 2, while
// "Title" gives nothing. Position 0 is a valid answer, so callers must test the optional and not
// the number.
std::optional<std::size_t> KeyTable::field_from_str(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  return std::nullopt;
}

// These tables only view the key arrays above, which live as long as the program. The extern
// declarations in the header give the constants external linkage; without them a const at
// namespace scope would stay private to this source.
const KeyTable kLiteracy{"Literacy", kLiteracyKeys};
const KeyTable kCounts{"Counts", kCountsKeys};
const KeyTable kEntry{"Entry", kEntryKeys};
const KeyTable kLesson{"Lesson", kLessonKeys};
const KeyTable kLiteracyDetail{"LiteracyDetail", kLiteracyDetailKeys};
const KeyTable kGuestEntry{"GuestEntry", kGuestEntryKeys};

// The third word of a pair can differ from the member: "new" is a C++ keyword, so that key fills
// new_.
const wire::Schema& Counts::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Counts::stable>(kCountsKeys[0]),
      wire::required<&Counts::new_>(kCountsKeys[1]),
      wire::required<&Counts::due>(kCountsKeys[2]),
      wire::required<&Counts::failed>(kCountsKeys[3]),
      wire::required<&Counts::lost>(kCountsKeys[4]),
      wire::required<&Counts::untested>(kCountsKeys[5]),
  };
  static constexpr wire::Schema schema{"struct Counts", fields};
  return schema;
}

// A missing bankId leaves the member's initial empty text. stableGainedSince is the one signed
// number: -3 is taken there, but refused as a negative integer for testsSince.
const wire::Schema& Literacy::schema() {
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&Literacy::bank_id>(kLiteracyKeys[0]),
      wire::required<&Literacy::bank_title>(kLiteracyKeys[1]),
      wire::required<&Literacy::size>(kLiteracyKeys[2]),
      wire::required<&Literacy::tested>(kLiteracyKeys[3]),
      wire::required<&Literacy::counts>(kLiteracyKeys[4]),
      wire::required<&Literacy::stable_gained_since>(kLiteracyKeys[5]),
      wire::required<&Literacy::tests_since>(kLiteracyKeys[6]),
  };
  static constexpr wire::Schema schema{"struct Literacy", fields};
  return schema;
}

// The status is read through the LiteracyStatus words, so its text has to be one of
// kLiteracyStatusWords.
const wire::Schema& Char::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Char::z>("z"),
      wire::required<&Char::status>("status"),
  };
  static constexpr wire::Schema schema{"struct Char", fields};
  return schema;
}

const wire::Schema& LiteracyTest::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&LiteracyTest::test_id>("testId"),
      wire::required<&LiteracyTest::at>("at"),
      wire::defaulted<&LiteracyTest::source>("source"),
      wire::required<&LiteracyTest::tested>("tested"),
      wire::required<&LiteracyTest::right>("right"),
  };
  static constexpr wire::Schema schema{"struct LiteracyTest", fields};
  return schema;
}

// Lists only the record's own keys. The literacy member has no descriptor because its keys lie
// beside these and reach it through kLiteracyDetailEmbedded.
const wire::Schema& LiteracyDetail::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&LiteracyDetail::median_right_ms>(kLiteracyDetailKeys[0]),
      wire::required<&LiteracyDetail::chars>(kLiteracyDetailKeys[1]),
      wire::required<&LiteracyDetail::review>(kLiteracyDetailKeys[2]),
      wire::defaulted<&LiteracyDetail::tests>(kLiteracyDetailKeys[3]),
  };
  static constexpr wire::Schema schema{"struct LiteracyDetail", fields, &kLiteracyDetailEmbedded,
                                       true};
  return schema;
}

const wire::Schema& Lesson::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Lesson::id>(kLessonKeys[0]),
      wire::required<&Lesson::course_id>(kLessonKeys[1]),
      wire::required<&Lesson::title>(kLessonKeys[2]),
      wire::required<&Lesson::starts_at>(kLessonKeys[3]),
      wire::required<&Lesson::ends_at>(kLessonKeys[4]),
      wire::required<&Lesson::time_zone>(kLessonKeys[5]),
      wire::required<&Lesson::status>(kLessonKeys[6]),
      wire::required<&Lesson::version>(kLessonKeys[7]),
  };
  static constexpr wire::Schema schema{"struct Lesson", fields};
  return schema;
}

// The lesson is a nested object with its own schema, so one refused lesson field refuses the whole
// entry.
const wire::Schema& Entry::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Entry::tenant_id>(kEntryKeys[0]),
      wire::required<&Entry::role>(kEntryKeys[1]),
      wire::required<&Entry::lesson>(kEntryKeys[2]),
  };
  static constexpr wire::Schema schema{"struct Entry", fields};
  return schema;
}

// In an answer with accessToken, expiresAt, tenantId, role and lesson side by side, the first two
// are filled from here and the other three by read_embedded_entry.
const wire::Schema& GuestEntry::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&GuestEntry::access_token>(kGuestEntryKeys[0]),
      wire::required<&GuestEntry::expires_at>(kGuestEntryKeys[1]),
  };
  static constexpr wire::Schema schema{"struct GuestEntry", fields, &kGuestEntryEmbedded, true};
  return schema;
}

}  // namespace model::study
