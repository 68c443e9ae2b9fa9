#pragma once
// The card that stands for one course on the courses page: a coloured cover with the title's
// first character on a tile, the title, a line about the next lesson and the user's role in it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/product/product_root.hpp"

namespace product::presentation {

// A cover's gradient (from, to, at 135 degrees) and its tile's colour.
struct CourseColours {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t tile = 0;
  bool operator==(const CourseColours&) const = default;
};

inline constexpr std::array<CourseColours, 6> course_palette{{
    {0xF5A3C0, 0x8DB5F0, 0x6B7FD6},
    {0xF9D29D, 0xF08AA0, 0xD9607A},
    {0x9FE3C9, 0x6AA6DC, 0x3F86B5},
    {0xC7B4F3, 0x8CC8FB, 0x7A6FD8},
    {0xFFD56F, 0xF4977A, 0xE0794F},
    {0x82CDBB, 0x3F80A8, 0x2F7A78},
}};
inline constexpr CourseColours kArchivedColours{0xD9DEE5, 0xB7C0CC, 0x8A96A6};
inline constexpr std::uint32_t kTeacherBadge = 0x2FB36B;

// Grey for an archived course, else the palette row of the id's hash.
CourseColours course_colours(const control::Course& course);
// The title's first character that is not Unicode white space, unchanged; "课" when none.
std::string monogram(std::string_view title);
// "已归档", "下一节 · {start}" or "暂无排课".
std::string next_lesson_line(const control::Course& course, const control::Lesson* next);
// The signed-in user is among the course's teachers.
bool teaches(const ProductRoot& root, const control::Course& course);

// The hover look of a card: a darker border and a soft shadow.
gui::Div card_frame(gui::Div card);

// "course-{id}", 244 × 292; a click (not while busy) opens the course page.
gui::Div course_card(ProductRoot& root, const control::Course& course, const control::Lesson* next,
                     ProductRoot::Cx& cx);

}  // namespace product::presentation
