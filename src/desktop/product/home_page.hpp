#pragma once
// The home page: the greeting, the next lesson to prepare or enter, the user's courses, the
// materials added lately and, on a wide window, this week. Built afresh at every render from a
// `HomeSummary` of the root.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/product/product_root.hpp"

namespace product::home {

struct NextLessonCard {
  control::Lesson lesson;
  std::string course_title;  // empty when the course is not the studio's
  std::string heading;
  std::int64_t minutes = 0;  // from start to end, 0 when either does not read
  bool teaches = false;
};

struct HomeCourseCard {
  control::Course course;
  std::optional<std::string> next_time;  // of its first upcoming lesson
  std::size_t scheduled_count = 0;       // its lessons still "scheduled", past ones too
  bool teaches = false;
};

struct HomeSummary {
  std::vector<HomeCourseCard> course_cards;   // at most 3
  std::vector<control::Lesson> week_lessons;  // at most 5
  std::optional<NextLessonCard> next_lesson;
  std::chrono::year_month_day week_start;
};

// The first `limit` courses as cards: whether `user_id` teaches each, its lessons still
// "scheduled" and the time text of its next lesson when `next_lessons` names one.
std::vector<HomeCourseCard> course_rows(
    std::span<const control::Course* const> courses, std::size_t limit, std::string_view user_id,
    std::span<const control::Lesson> lessons,
    const std::unordered_map<std::string_view, const control::Lesson*>& next_lessons,
    std::int64_t now_unix_ms);

// None while signed out.
std::optional<HomeSummary> render_home(const ProductRoot& root);

// "上午好" from 05:00, "下午好" from 12:00, "晚上好" from 18:00 until 05:00.
const char* greeting(int hour);

// The page body; the week panel beside it only when the viewport is wider than 1160 px.
gui::Div render_home_page(ProductRoot& root, float viewport_width, ProductRoot::Cx& cx);

gui::Div course_card(ProductRoot& root, const HomeCourseCard& card, std::size_t position,
                     ProductRoot::Cx& cx);
gui::Div material_row(ProductRoot& root, const control::materials::CourseAsset& entry,
                      ProductRoot::Cx& cx);
gui::Div week_row(ProductRoot& root, const control::Lesson& lesson, ProductRoot::Cx& cx);

}  // namespace product::home
