#pragma once
// What a student's lessons and course pages share: the active courses, the cover picture a
// course gets, the "进入课堂" button, a course's card with its progress fact, and the month
// groups of its held classes.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/product/product_root.hpp"

namespace product {

// The courses whose status is exactly "active", in list order.
std::vector<const control::Course*> active_courses(std::span<const control::Course> courses);

// "reading", "garden" or "space": the position of the course among the active ones, mod 3;
// "reading" for a course that is not active or not listed.
const char* cover_name(std::span<const control::Course> courses, std::string_view course_id);

// "进入课堂" under `id`, filled, 36 high; dimmed and inert while busy. It enters the lesson as a
// student, whatever the user's roles in it.
gui::Div enter_classroom_button(bool busy, gui::ElementId id, const control::Lesson& lesson,
                                ProductRoot::Cx& cx);

namespace family {

// The display texts of the teachers, " 老师" added unless the name already ends so; empty
// names give empty texts.
std::vector<std::string> course_teacher_names(const std::vector<model::service::Person>& teachers);

// "已上 {} 节课", else "{}月{}日开课" of the course's first upcoming lesson, else "还没有排课".
std::string progress_fact(const model::service::Profile* profile, std::string_view course_id,
                          std::span<const control::Lesson* const> upcoming);

// "family-course-{id}": the cover, the title and the teachers with the progress fact; a click
// (not while busy) opens the course's page and reloads the own study data.
gui::Div course_card(ProductRoot& root, const control::Course& course,
                     const model::service::Profile* profile,
                     std::span<const control::Lesson* const> upcoming, ProductRoot::Cx& cx);

// Per month group: the heading "{}年{}月" and the card of its held-class rows, each with its
// recordings button when one plays and, while unfolded, its parts.
std::vector<gui::AnyElement> held_lessons_by_month(
    ProductRoot& root,
    const std::vector<
        std::pair<std::chrono::year_month_day, std::vector<model::service::HeldClass>>>& groups,
    ProductRoot::Cx& cx);

}  // namespace family
}  // namespace product
