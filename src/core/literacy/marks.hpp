#pragma once
// The operations on the literacy marks file: recording a page's mark, counting, removing what
// an upload settled, reading a page's mark message and choosing whose marks a class's are.
// Each read-modify-write takes the file's lock and writes the file, so callers keep them off
// the UI thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/literacy/marks_file.hpp"

namespace literacy {

using model::service::Mark;

// Ten tests' worth of marks: beyond this a new mark is refused (and reported), so a page that
// never stops cannot grow the file without bound.
inline constexpr std::size_t kMaxEntries = 50'000;

// What a page's mark message yields.
struct PageMark {
  std::int64_t started_at = 0;
  bool shuffled = false;
  Mark mark;

  bool operator==(const PageMark&) const = default;
};

// The list; a missing, unreadable or damaged file gives an empty one.
std::vector<Pending> load_marks(const MarksFile& file);
std::expected<void, std::string> save_marks(const MarksFile& file,
                                            const std::vector<Pending>& list);
// Appends the mark unless one of the same tenant, student, test start and seq is there; the
// number of entries afterwards. A new mark beyond kMaxEntries gives "无法保存识字记录".
std::expected<std::size_t, std::string> record_mark(const MarksFile& file, const Pending& entry);
// Entries whose tenant is exactly `tenant`.
std::size_t pending_count(const MarksFile& file, std::string_view tenant);
// `list` without the entries whose identity is that of an entry of `settled`, order kept.
std::vector<Pending> remove_marks(const std::vector<Pending>& list,
                                  const std::vector<Pending>& settled);
bool same_mark(const Pending& a, const Pending& b);

// A page's mark message, refused whole unless every field keeps its rules.
std::optional<PageMark> mark_from_page_json(const base::json::Json& message);
// Whether a kept entry still keeps the page-mark rules (a file edited by hand may not).
bool valid_entry(const Pending& entry);

// Whose marks the class's are: the "userId" of the student granted board writing and material
// editing, else of the one student present; nothing otherwise (a teacher alone records none).
std::optional<std::string> marks_student(std::span<const base::json::Json> participants);

}  // namespace literacy
