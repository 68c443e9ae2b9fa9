/*
 * Checks the marks a test page reports, keeps them in a file as pending entries until they are
 * settled, and decides which student they belong to. mark_from_page_json turns a page message into
 * a PageMark, record_mark stores a Pending entry once, and remove_marks drops the settled ones
 * from a list. same_mark defines identity for both storing and removing, and valid_entry applies
 * to entries the same limits as the page parser.
 */
#include "core/literacy/marks.hpp"

#include <algorithm>
#include <limits>

#include "core/base/utf8.hpp"

namespace literacy {
namespace {

using base::json::Json;

// A mark may be dated from one minute before the start of its test to 24 hours after it, both ends
// included.
constexpr std::int64_t kBeforeStartMs = 60'000;
constexpr std::int64_t kAfterStartMs = 86'400'000;
constexpr std::uint32_t kMaxSeq = 5'000;
constexpr std::uint32_t kMaxMs = 600'000;
constexpr std::uint32_t kMaxAttempt = 99;

// The ranges are whole blocks, so code points in them that have no character assigned pass too.
bool hanzi_code_point(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F) ||
         (c >= 0x30000 && c <= 0x323AF);
}

bool one_hanzi(std::string_view text) {
  if (text.empty()) return false;
  const auto decoded = base::utf8::decode(text, 0);
  // The decoded length must cover the whole text, so a second character or a trailing variation
  // selector is refused.
  return decoded.code_point && decoded.length == text.size() &&
         hanzi_code_point(*decoded.code_point);
}

// A JSON integer that fits 64 signed bits; a fraction or exponent form is no whole number.
std::optional<std::int64_t> whole(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // is_number_integer is true for unsigned values as well, so these are range-checked first; 2^63
  // would otherwise turn negative in the cast.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  return value->get<std::int64_t>();
}

std::optional<std::uint32_t> whole_in(const Json* value, std::int64_t low, std::int64_t high) {
  auto n = whole(value);
  if (!n || *n < low || *n > high) return std::nullopt;
  // The cast loses nothing as long as low is at least 0 and high fits 32 bits, which each caller
  // must keep to.
  return static_cast<std::uint32_t>(*n);
}

bool within_test(std::int64_t at, std::int64_t started_at) {
  // Compared as at - start without forming the bounds, which could wrap near the range's ends.
  if (at >= started_at)
    return static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(started_at) <=
           static_cast<std::uint64_t>(kAfterStartMs);
  return static_cast<std::uint64_t>(started_at) - static_cast<std::uint64_t>(at) <=
         static_cast<std::uint64_t>(kBeforeStartMs);
}

// A missing or non-boolean flag counts as false and does not reject the message, unlike "correct",
// which must be a boolean.
bool flag(const Json& message, std::string_view key) {
  const Json* value = base::json::member(message, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool text_is(const Json& object, std::string_view key, std::string_view expected) {
  const Json* value = base::json::member(object, key);
  return value != nullptr && value->is_string() && value->get<std::string>() == expected;
}

bool is_true(const Json& object, std::string_view key) {
  const Json* value = base::json::member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<std::string> user_id(const Json& participant) {
  const Json* value = base::json::member(participant, "userId");
  if (value == nullptr || !value->is_string() || value->get<std::string>().empty())
    return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

// Tenant, student, test start and sequence number identify a mark. Its answer data is not
// compared, so a resend with other values is still the same mark.
bool same_mark(const Pending& a, const Pending& b) {
  return a.tenant == b.tenant && a.student == b.student && a.started_at == b.started_at &&
         a.mark.seq == b.mark.seq;
}

std::vector<Pending> load_marks(const MarksFile& file) {
  // A failed read gives an empty list, which callers cannot tell from having no marks.
  auto list = file.read();
  return list ? std::move(*list) : std::vector<Pending>{};
}

std::expected<void, std::string> save_marks(const MarksFile& file,
                                            const std::vector<Pending>& list) {
  return file.replace(list);
}

std::expected<std::size_t, std::string> record_mark(const MarksFile& file, const Pending& entry) {
  std::size_t count = 0;
  bool full = false;
  auto done = file.update_if([&](std::vector<Pending>& list) {
    count = list.size();
    // The duplicate test comes before the capacity test, so resending a stored mark succeeds even
    // when the list is full.
    if (std::ranges::any_of(list, [&](const Pending& p) { return same_mark(p, entry); }))
      return false;
    if (list.size() >= kMaxEntries) {
      full = true;
      return false;
    }
    list.push_back(entry);
    count = list.size();
    return true;
  });
  if (!done) return std::unexpected(done.error());
  // `full` separates a refused mark from a duplicate: both leave the list alone, but only the
  // refusal is reported and returned as an error.
  if (full) {
    Json data = Json::object();
    data["entries"] = count;
    data["seq"] = entry.mark.seq;
    file.report("literacy-marks-full", std::move(data));
    return std::unexpected(std::string(kSaveFailedText));
  }
  return count;
}

// Counts one tenant's marks, whereas record_mark returns the count over all tenants.
std::size_t pending_count(const MarksFile& file, std::string_view tenant) {
  const auto list = load_marks(file);
  return static_cast<std::size_t>(
      std::ranges::count_if(list, [&](const Pending& p) { return p.tenant == tenant; }));
}

// Works on the given lists only and keeps the order; the caller has to save the result.
std::vector<Pending> remove_marks(const std::vector<Pending>& list,
                                  const std::vector<Pending>& settled) {
  std::vector<Pending> kept;
  kept.reserve(list.size());
  for (const auto& entry : list) {
    const bool gone =
        std::ranges::any_of(settled, [&](const Pending& s) { return same_mark(s, entry); });
    if (!gone) kept.push_back(entry);
  }
  return kept;
}

std::optional<PageMark> mark_from_page_json(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  const Json* hanzi = base::json::member(message, "hanzi");
  if (hanzi == nullptr || !hanzi->is_string() || !one_hanzi(hanzi->get<std::string>()))
    return std::nullopt;
  // The start is checked first because the window for "at" is measured from it.
  const auto t0 = whole(base::json::member(message, "t0"));
  if (!t0 || *t0 <= 0) return std::nullopt;
  const auto at = whole(base::json::member(message, "at"));
  if (!at || !within_test(*at, *t0)) return std::nullopt;
  const auto seq = whole_in(base::json::member(message, "seq"), 1, kMaxSeq);
  if (!seq) return std::nullopt;
  const Json* correct = base::json::member(message, "correct");
  if (correct == nullptr || !correct->is_boolean()) return std::nullopt;
  const auto ms = whole_in(base::json::member(message, "ms"), 0, kMaxMs);
  if (!ms) return std::nullopt;
  const auto attempt = whole_in(base::json::member(message, "attempt"), 1, kMaxAttempt);
  if (!attempt) return std::nullopt;
  PageMark page;
  page.started_at = *t0;
  page.shuffled = flag(message, "shuffled");
  page.mark.seq = *seq;
  page.mark.hanzi = hanzi->get<std::string>();
  page.mark.correct = correct->get<bool>();
  page.mark.ms = *ms;
  page.mark.attempt = *attempt;
  page.mark.flipped = flag(message, "flipped");
  page.mark.at = *at;
  return page;
}

// The limits match those in mark_from_page_json and must change with them, or marks accepted from
// a page would fail here.
bool valid_entry(const Pending& entry) {
  const Mark& m = entry.mark;
  return one_hanzi(m.hanzi) && entry.started_at > 0 && within_test(m.at, entry.started_at) &&
         m.seq >= 1 && m.seq <= kMaxSeq && m.ms <= kMaxMs && m.attempt >= 1 &&
         m.attempt <= kMaxAttempt;
}

std::optional<std::string> marks_student(std::span<const Json> participants) {
  std::vector<const Json*> present;
  for (const Json& participant : participants) {
    if (!text_is(participant, "role", "student")) continue;
    const bool here = text_is(participant, "status", "present");
    // A present student with both rights wins at once, whoever else is present. If that entry has
    // no usable userId the result is nothing, with no fallback to another student.
    if (here && is_true(participant, "canWriteBoard") && is_true(participant, "canEditMaterials"))
      return user_id(participant);
    if (here) present.push_back(&participant);
  }
  // Without such a student, the mark is assigned only when there is no doubt: one present student
  // is taken, while none or two give nothing.
  if (present.size() == 1) return user_id(*present.front());
  return std::nullopt;
}

}  // namespace literacy
