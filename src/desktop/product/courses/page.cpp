/*
 * Builds a page in one step from its key, its lesson form's schedule and three empty text inputs,
 * each a new entity, so no typed text passes from one page to the next.
 */
#include "desktop/product/courses/page.hpp"

namespace product::courses {

namespace {

using workspace::input::TextInput;

CoursesPage::Input input(CoursesPage::Cx& cx, const char* placeholder) {
  return cx.new_entity<TextInput>([&](TextInput::Cx& c) {
    return TextInput::with_text(c, "", gui::SharedString(placeholder));
  });
}

}  // namespace

CoursesPage CoursesPage::make(std::string key, ScheduleForm form, Cx& cx) {
  CoursesPage page;
  page.key_ = std::move(key);
  page.new_course_title_input = input(cx, "例如：小明的中文课");
  page.course_title_input = input(cx, "课程名称");
  page.lesson_title_input = input(cx, "本节课主题");
  page.schedule_form = form;
  return page;
}

}  // namespace product::courses
