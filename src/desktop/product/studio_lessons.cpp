/*
 * Orders lessons by the instant their start text stands for, not by the text itself. The result
 * holds pointers into the caller's span, so those lessons must outlive it and stay in place.
 */
#include "desktop/product/studio_lessons.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/base/rfc3339.hpp"

namespace product::schedule {

std::vector<const control::Lesson*> lessons_by_start(std::span<const control::Lesson> lessons) {
  // Each start read once: the page sorts again at every frame.
  using Key = std::optional<std::pair<std::int64_t, std::uint32_t>>;
  std::vector<std::pair<Key, const control::Lesson*>> keyed;
  keyed.reserve(lessons.size());
  for (const control::Lesson& l : lessons) {
    Key key;
    if (const auto at = base::rfc3339::parse(l.starts_at)) key.emplace(at->seconds, at->nanos);
    keyed.emplace_back(key, &l);
  }
  // An empty key compares less than a parsed one, and the stable sort leaves equal keys as they
  // came.
  std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const control::Lesson*> out;
  out.reserve(keyed.size());
  for (const auto& [key, lesson] : keyed) out.push_back(lesson);
  return out;
}

}  // namespace product::schedule
