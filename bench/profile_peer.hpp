/*
 * Reads a Profile from JSON through simdjson's DOM and throws Refused for input that breaks the
 * expected shape. Control starts in profile(), which parses the text and passes the root down.
 * Each object reader gives fields() its key list, a bit mask of required keys and a callback that
 * picks the member by the key's index. Leaf readers check an element's type before converting it,
 * and list() and optional() wrap other readers for arrays and nullable values. Elements point into
 * the parser's memory, so the values are copied out before the profile is returned.
 */
#pragma once
// The peer of the strict Profile reader: simdjson's DOM parse, then the same structs filled with
// the same checks (required keys, repeated keys, enum words, integer ranges, null only where a
// field is optional). Object forms only, which is all the generated profile uses.
#include <simdjson.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/service/profile.hpp"

namespace bench::peer {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;
namespace ms = model::service;
namespace st = model::study;

// Thrown by all readers here, so a caller catches one type for malformed JSON and for a wrong
// shape. A throw abandons the whole profile; no partly filled one is returned.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes an owned copy, because simdjson's view points into the parser's buffer and ends with the
// next parse. Testing the type first means that a mismatch raises Refused and not simdjson's own
// error.
inline std::string text(element e) {
  if (e.type() != element_type::STRING) throw Refused("expected a string");
  return std::string(std::string_view(e));
}
// simdjson marks an integer INT64 whenever it fits the signed range and UINT64 only above it. So
// 9223372036854775808 is refused here by its type, and so is 1.0, which is a double.
inline std::int64_t i64(element e) {
  if (e.type() != element_type::INT64) throw Refused("expected i64");
  return std::int64_t(e);
}
// Accepts both integer types of simdjson, then applies the caller's limit. With max 255, -1 fails
// as negative, 256 as out of range and 5.0 as not an integer. The sign is tested before the cast,
// which would otherwise turn -1 into a huge value.
inline std::uint64_t unsigned_at_most(element e, std::uint64_t max) {
  std::uint64_t v = 0;
  if (e.type() == element_type::INT64) {
    const std::int64_t s = std::int64_t(e);
    if (s < 0) throw Refused("negative");
    v = static_cast<std::uint64_t>(s);
  } else if (e.type() == element_type::UINT64) {
    v = std::uint64_t(e);
  } else {
    throw Refused("expected an integer");
  }
  if (v > max) throw Refused("out of range");
  return v;
}
// The limit is the largest 32-bit value, so the narrowing cast cannot lose bits.
inline std::uint32_t u32(element e) {
  return static_cast<std::uint32_t>(unsigned_at_most(e, 0xffffffffu));
}
// Checks the range on the 64-bit value before narrowing; 2147483648 is refused instead of wrapping
// to a negative number.
inline std::int32_t i32(element e) {
  const std::int64_t v = i64(e);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw Refused("out of range");
  return static_cast<std::int32_t>(v);
}
// Only true and false pass; 0, 1 and null are refused.
inline bool boolean(element e) {
  if (e.type() != element_type::BOOL) throw Refused("expected bool");
  return bool(e);
}
inline bool is_null(element e) {
  return e.type() == element_type::NULL_VALUE;
}
// Turns a word into the enum value equal to its position in the list, so the list must follow the
// enum's numbering from 0 without gaps. With {"open", "submitted", "reviewed", "returned"},
// "reviewed" gives 2. The match is exact, including case.
template <class E>
E word(element e, std::initializer_list<std::string_view> words) {
  if (e.type() != element_type::STRING) throw Refused("expected a string");
  const std::string_view w(e);
  int i = 0;
  for (const auto candidate : words) {
    if (candidate == w) return static_cast<E>(i);
    ++i;
  }
  throw Refused("unknown variant");
}

// Calls `field(index, value)` for each known key of the object; a repeated key, a missing
// required key (bit i of `required`) or a value that is not an object refuses.
template <class F>
void fields(element e, std::initializer_list<std::string_view> keys, std::uint64_t required,
            F&& field) {
  if (e.type() != element_type::OBJECT) throw Refused("expected an object");
  // One bit for each key in the list, which limits a list to 64 keys.
  std::uint64_t seen = 0;
  for (auto [key, value] : object(e)) {
    // Finds the key's index by a linear search. The index doubles as the bit number and as the
    // callback's argument, so the order of a key list, its mask and its callback must change
    // together.
    int i = 0;
    for (const auto candidate : keys) {
      if (candidate == key) break;
      ++i;
    }
    // An index equal to the list's size means the key is not known. It is skipped with its value
    // unread, and may even occur twice.
    if (i == static_cast<int>(keys.size())) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    // The DOM keeps repeated keys as separate entries, so the second one shows up here. It is
    // refused before its value can overwrite the first.
    if (seen & bit) throw Refused("duplicate field");
    seen |= bit;
    field(i, value);
  }
  // Tests that the required bits are a subset of those seen. With required 0b0111 and seen 0b1011
  // the overlap is 0b0011, so key 2 is missing. Extra bits in seen are optional keys and do no
  // harm.
  if ((seen & required) != required) throw Refused("missing field");
}

// Keeps the order of the array and reads each entry with `item`; an entry that refuses ends the
// whole list. An empty array gives an empty vector, while null is refused.
template <class T, class F>
std::vector<T> list(element e, F&& item) {
  if (e.type() != element_type::ARRAY) throw Refused("expected a list");
  std::vector<T> out;
  for (element value : e.get_array()) out.push_back(item(value));
  return out;
}
inline std::vector<std::string> texts(element e) {
  return list<std::string>(e, [](element v) { return text(v); });
}
// Null becomes an empty optional and any other value must satisfy `read`. This covers only a key
// that is present with null; whether the key may be absent is decided by the mask given to
// fields().
template <class T, class F>
std::optional<T> optional(element e, F&& read) {
  if (is_null(e)) return std::nullopt;
  return read(e);
}

// Both keys are required. In this and the other masks the rightmost bit stands for the first key
// in the list.
inline ms::Person person(element e) {
  ms::Person p;
  fields(e, {"userId", "displayName"}, 0b11, [&](int i, element v) {
    if (i == 0)
      p.user_id = text(v);
    else
      p.display_name = text(v);
  });
  return p;
}

// All three keys are required, but the list of teachers may be empty.
inline ms::StudyCourse course(element e) {
  ms::StudyCourse c;
  fields(e, {"id", "title", "teachers"}, 0b111, [&](int i, element v) {
    if (i == 0)
      c.id = text(v);
    else if (i == 1)
      c.title = text(v);
    else
      c.teachers = list<ms::Person>(v, person);
  });
  return c;
}

// Only url may be left out or null. A recording's end must be an integer, unlike the end of a held
// class below.
inline ms::Recording recording(element e) {
  ms::Recording r;
  fields(e, {"recordingId", "startedAt", "endedAt", "url"}, 0b0111, [&](int i, element v) {
    if (i == 0)
      r.recording_id = text(v);
    else if (i == 1)
      r.started_at = i64(v);
    else if (i == 2)
      r.ended_at = i64(v);
    else
      r.url = optional<std::string>(v, text);
  });
  return r;
}

// The two zero bits in the mask are courseId (bit 1) and endedAt (bit 5). They differ when
// present: endedAt accepts null, while courseId must be a string.
inline ms::HeldClass held_class(element e) {
  ms::HeldClass h;
  fields(e,
         {"lessonId", "courseId", "title", "sessionId", "startedAt", "endedAt", "attended",
          "recordings"},
         0b11011101, [&](int i, element v) {
           switch (i) {
             case 0:
               h.lesson_id = text(v);
               break;
             case 1:
               h.course_id = text(v);
               break;
             case 2:
               h.title = text(v);
               break;
             case 3:
               h.session_id = text(v);
               break;
             case 4:
               h.started_at = i64(v);
               break;
             case 5:
               h.ended_at = optional<std::int64_t>(v, i64);
               break;
             case 6:
               h.attended = boolean(v);
               break;
             default:
               h.recordings = list<ms::Recording>(v, recording);
               break;
           }
         });
  return h;
}

// An empty object passes, as the mask requires nothing; a null in place of the object does not.
inline ms::Reviewer reviewer(element e) {
  ms::Reviewer r;
  fields(e, {"displayName"}, 0,
         [&](int, element v) { r.display_name = optional<std::string>(v, text); });
  return r;
}

// Only `correct` is required. hanzi may be absent, but null is refused because it is read with
// text.
inline ms::ReviewMark mark(element e) {
  ms::ReviewMark m;
  fields(e, {"hanzi", "correct"}, 0b10, [&](int i, element v) {
    if (i == 0)
      m.hanzi = text(v);
    else
      m.correct = boolean(v);
  });
  return m;
}

// Requires stars, notes and marks, bits 0, 4 and 5. reviewer and reviewedAt may be absent but not
// null; comment may be either.
inline ms::Review review(element e) {
  ms::Review r;
  fields(e, {"stars", "comment", "reviewer", "reviewedAt", "notes", "marks"}, 0b110001,
         [&](int i, element v) {
           switch (i) {
             case 0:
               // The limit of 255 comes before the cast to 8 bits; otherwise 256 would become 0
               // stars.
               r.stars = static_cast<std::uint8_t>(unsigned_at_most(v, 255));
               break;
             case 1:
               r.comment = optional<std::string>(v, text);
               break;
             case 2:
               r.reviewer = reviewer(v);
               break;
             case 3:
               r.reviewed_at = i64(v);
               break;
             case 4:
               if (v.type() != element_type::ARRAY) throw Refused("expected a list");
               // r.notes takes the number of entries, so the array is counted and its entries are
               // not read.
               r.notes = v.get_array().size();
               break;
             default:
               r.marks = list<ms::ReviewMark>(v, mark);
               break;
           }
         });
  return r;
}

// source and durationMs are required. The review is nullable, and when present it goes through the
// full review reader with its own required keys.
inline ms::Submission submission(element e) {
  ms::Submission s;
  fields(e, {"source", "durationMs", "submittedAt", "review"}, 0b0011, [&](int i, element v) {
    if (i == 0)
      s.source = text(v);
    else if (i == 1)
      s.duration_ms = i64(v);
    else if (i == 2)
      s.submitted_at = optional<std::int64_t>(v, i64);
    else
      s.review = optional<ms::Review>(v, review);
  });
  return s;
}

// Fills a different struct from review(): there are no notes or marks here, and stars is the only
// required key.
inline ms::WorkReview work_review(element e) {
  ms::WorkReview r;
  fields(e, {"stars", "comment", "reviewer", "reviewedAt"}, 0b0001, [&](int i, element v) {
    if (i == 0)
      r.stars = static_cast<std::uint8_t>(unsigned_at_most(v, 255));
    else if (i == 1)
      r.comment = optional<std::string>(v, text);
    else if (i == 2)
      r.reviewer = reviewer(v);
    else
      r.reviewed_at = i64(v);
  });
  return r;
}

// Only `answered` is required; an absent or null review leaves the work without one.
inline ms::Work work(element e) {
  ms::Work w;
  fields(e, {"finishedAt", "answered", "review"}, 0b010, [&](int i, element v) {
    if (i == 0)
      w.finished_at = optional<std::int64_t>(v, i64);
    else if (i == 1)
      w.answered = u32(v);
    else
      w.review = optional<ms::WorkReview>(v, work_review);
  });
  return w;
}

// The mask's set bits are 0, 3, 4, 6 and 10: id, kind, title, chars and status. Of the keys that
// may be absent, instructions, createdAt and createdBy still refuse null, since they are not read
// through optional().
inline ms::Homework homework(element e) {
  ms::Homework h;
  fields(
      e,
      {"id", "courseId", "lessonId", "kind", "title", "instructions", "chars", "dueAt", "createdAt",
       "createdBy", "status", "latest", "example", "package", "work"},
      0b000010001011001, [&](int i, element v) {
        switch (i) {
          case 0:
            h.id = text(v);
            break;
          case 1:
            h.course_id = optional<std::string>(v, text);
            break;
          case 2:
            h.lesson_id = optional<std::string>(v, text);
            break;
          case 3:
            // A new kind has to be added here at the position of its enum value; inserting it
            // elsewhere would silently shift the kinds after it.
            h.kind = word<st::HomeworkKind>(v, {"read", "write", "speak", "free", "interactive"});
            break;
          case 4:
            h.title = text(v);
            break;
          case 5:
            h.instructions = text(v);
            break;
          case 6:
            h.chars = texts(v);
            break;
          case 7:
            h.due_at = optional<std::int64_t>(v, i64);
            break;
          case 8:
            h.created_at = i64(v);
            break;
          case 9:
            h.created_by = person(v);
            break;
          case 10:
            h.status = word<st::HomeworkStatus>(v, {"open", "submitted", "reviewed", "returned"});
            break;
          case 11:
            h.latest = optional<ms::Submission>(v, submission);
            break;
          case 12:
            // Null gives no example, but an object must hold durationMs, so {} is refused.
            h.example = optional<ms::Example>(v, [](element x) {
              ms::Example ex;
              fields(x, {"durationMs"}, 1, [&](int, element d) { ex.duration_ms = i64(d); });
              return ex;
            });
            break;
          case 13:
            h.package = optional<std::string>(v, text);
            break;
          default:
            h.work = optional<ms::Work>(v, work);
            break;
        }
      });
  return h;
}

// The position rule of word() applies: "stable" is value 0 and "untested" is value 5.
inline st::LiteracyStatus status(element e) {
  return word<st::LiteracyStatus>(e, {"stable", "new", "due", "failed", "lost", "untested"});
}

inline st::LiteracyDetail literacy(element e) {
  st::LiteracyDetail d;
  // The JSON is flat where the structs are nested: medianRightMs, chars, review and tests go to d,
  // the other keys to the inner record through this reference.
  st::Literacy& l = d.literacy;
  // Only tests and bankId, bits 3 and 4, may be absent. Neither accepts null when present.
  fields(e,
         {"medianRightMs", "chars", "review", "tests", "bankId", "bankTitle", "size", "tested",
          "counts", "stableGainedSince", "testsSince"},
         0b11111100111, [&](int i, element v) {
           switch (i) {
             case 0:
               d.median_right_ms = u32(v);
               break;
             case 1:
               d.chars = list<st::Char>(v, [](element c) {
                 st::Char ch;
                 fields(c, {"z", "status"}, 0b11, [&](int k, element x) {
                   if (k == 0)
                     ch.z = text(x);
                   else
                     ch.status = status(x);
                 });
                 return ch;
               });
               break;
             case 2:
               d.review = texts(v);
               break;
             case 3:
               d.tests = list<st::LiteracyTest>(v, [](element t) {
                 st::LiteracyTest test;
                 // Bit 2 is clear, so a test may come without its source; the other four keys are
                 // required.
                 fields(t, {"testId", "at", "source", "tested", "right"}, 0b11011,
                        [&](int k, element x) {
                          if (k == 0)
                            test.test_id = text(x);
                          else if (k == 1)
                            test.at = i64(x);
                          else if (k == 2)
                            test.source = text(x);
                          else if (k == 3)
                            test.tested = u32(x);
                          else
                            test.right = u32(x);
                        });
                 return test;
               });
               break;
             case 4:
               l.bank_id = text(v);
               break;
             case 5:
               l.bank_title = text(v);
               break;
             case 6:
               l.size = u32(v);
               break;
             case 7:
               l.tested = u32(v);
               break;
             case 8: {
               // The pointers stand in the same order as the key list below, so index k picks the
               // counter: "new" is 1 and writes new_. Reordering one without the other would store
               // counts under the wrong status without an error.
               std::uint32_t* counts[] = {&l.counts.stable, &l.counts.new_, &l.counts.due,
                                          &l.counts.failed, &l.counts.lost, &l.counts.untested};
               fields(v, {"stable", "new", "due", "failed", "lost", "untested"}, 0b111111,
                      [&](int k, element x) { *counts[k] = u32(x); });
               break;
             }
             case 9:
               // Signed, since the change can be a loss: -2 is valid here, while the counts around
               // it refuse negative numbers.
               l.stable_gained_since = i32(v);
               break;
             default:
               l.tests_since = u32(v);
               break;
           }
         });
  return d;
}

// No key is required, so {} gives a file with its default values. Null is a separate matter:
// interests, status, timeline and books refuse it, and the remaining keys take it as empty.
inline ms::StudentFile student_file(element e) {
  ms::StudentFile f;
  fields(e,
         {"englishName", "birthDate", "country", "interests", "status", "statusNote", "startedOn",
          "entryLevel", "plan", "timeline", "books", "package", "updatedAt"},
         0, [&](int i, element v) {
           switch (i) {
             case 0:
               f.english_name = optional<std::string>(v, text);
               break;
             case 1:
               f.birth_date = optional<std::string>(v, text);
               break;
             case 2:
               f.country = optional<std::string>(v, text);
               break;
             case 3:
               f.interests = texts(v);
               break;
             case 4:
               f.status = text(v);
               break;
             case 5:
               f.status_note = optional<std::string>(v, text);
               break;
             case 6:
               f.started_on = optional<std::string>(v, text);
               break;
             case 7:
               f.entry_level = optional<std::string>(v, text);
               break;
             case 8:
               // The outer null check decides whether there is a plan at all; {} therefore gives a
               // plan with default members, which is not the same as null.
               f.plan = optional<ms::Plan>(v, [](element p) {
                 ms::Plan plan;
                 fields(p, {"confirmedOn", "needs", "goal"}, 0, [&](int k, element x) {
                   if (k == 0)
                     plan.confirmed_on = optional<std::string>(x, text);
                   else if (k == 1)
                     plan.needs = texts(x);
                   else
                     plan.goal = optional<std::string>(x, text);
                 });
                 return plan;
               });
               break;
             case 9:
               f.timeline = list<ms::TimelineEntry>(v, [](element t) {
                 ms::TimelineEntry entry;
                 // Keys may be absent, but of the four only detail may be null.
                 fields(t, {"when", "kind", "title", "detail"}, 0, [&](int k, element x) {
                   if (k == 0)
                     entry.when = text(x);
                   else if (k == 1)
                     entry.kind = text(x);
                   else if (k == 2)
                     entry.title = text(x);
                   else
                     entry.detail = optional<std::string>(x, text);
                 });
                 return entry;
               });
               break;
             case 10:
               f.books = list<ms::Book>(v, [](element b) {
                 ms::Book book;
                 fields(b, {"title", "detail", "state", "lessons", "lessonsDone", "note"}, 0,
                        [&](int k, element x) {
                          switch (k) {
                            case 0:
                              book.title = text(x);
                              break;
                            case 1:
                              book.detail = optional<std::string>(x, text);
                              break;
                            case 2:
                              book.state = text(x);
                              break;
                            case 3:
                              // Null stays apart from 0 for both lesson counts: a book with no
                              // known count is empty, one not yet begun holds 0.
                              book.lessons = optional<std::uint32_t>(x, u32);
                              break;
                            case 4:
                              book.lessons_done = optional<std::uint32_t>(x, u32);
                              break;
                            default:
                              book.note = optional<std::string>(x, text);
                              break;
                          }
                        });
                 return book;
               });
               break;
             case 11:
               f.package = optional<ms::Package>(v, [](element p) {
                 ms::Package pkg;
                 // Each number is checked on its own for the 32-bit range; the reader does not
                 // compare lessons with used plus left.
                 fields(p, {"lessons", "from", "used", "left"}, 0, [&](int k, element x) {
                   if (k == 0)
                     pkg.lessons = u32(x);
                   else if (k == 1)
                     pkg.from = text(x);
                   else if (k == 2)
                     pkg.used = u32(x);
                   else
                     pkg.left = u32(x);
                 });
                 return pkg;
               });
               break;
             default:
               f.updated_at = optional<std::int64_t>(v, i64);
               break;
           }
         });
  return f;
}

// The caller owns the parser and can use it again for the next text, which lets simdjson reuse its
// buffers. The returned profile holds its own copies, so it outlives both the parser and the JSON.
// simdjson reads in blocks beyond the end of the text, hence the padded string.
inline ms::Profile profile(simdjson::dom::parser& parser, const simdjson::padded_string& json) {
  element root;
  // Uses the error code instead of simdjson's exception, so any parse failure arrives as Refused.
  if (parser.parse(json).get(root)) throw Refused("not JSON");
  ms::Profile p;
  // The first five keys are required, though their lists may be empty. literacy and file may be
  // absent or null, with the same result.
  fields(root, {"student", "courses", "lessons", "homework", "stars", "literacy", "file"},
         0b0011111, [&](int i, element v) {
           switch (i) {
             case 0:
               p.student = person(v);
               break;
             case 1:
               p.courses = list<ms::StudyCourse>(v, course);
               break;
             case 2:
               p.lessons = list<ms::HeldClass>(v, held_class);
               break;
             case 3:
               p.homework = list<ms::Homework>(v, homework);
               break;
             case 4:
               // A signed 64-bit total, not bound by the 0 to 255 range of a review's stars.
               p.stars = i64(v);
               break;
             case 5:
               p.literacy = optional<st::LiteracyDetail>(v, literacy);
               break;
             default:
               p.file = optional<ms::StudentFile>(v, student_file);
               break;
           }
         });
  return p;
}

}  // namespace bench::peer
