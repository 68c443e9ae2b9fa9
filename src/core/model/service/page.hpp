#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/model/assets.hpp"
#include "core/model/service/account.hpp"
#include "core/model/service/course.hpp"
#include "core/model/wire/front_end.hpp"

namespace model::service {

// One page of a cursor-paged list. No "nextCursor" (absent or null) marks the last page; any
// text, the empty one included, is a cursor. The array form needs both places.
template <class T>
struct Page : wire::Readable<Page<T>> {
  std::vector<T> items;
  std::optional<std::string> next_cursor;

  static const wire::Schema& schema() {
    static constexpr wire::FieldDesc fields[] = {
        wire::required<&Page::items>("items"),
        wire::optional<&Page::next_cursor>("nextCursor"),
    };
    static constexpr wire::Schema schema{"struct Page", fields};
    return schema;
  }
  bool operator==(const Page&) const = default;
};

using CoursePage = Page<Course>;
using LessonPage = Page<Lesson>;
using CourseMemberPage = Page<CourseMember>;
using AssetPage = Page<assets::Asset>;

}  // namespace model::service
