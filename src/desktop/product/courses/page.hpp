#pragma once
// The courses and schedule pages of one sign-in: the course list's filter and create form, the
// course and lesson inputs, the lesson form with the lesson it moves, the recordings a lesson
// row lists and the measured lesson rows. The window makes a new page whenever the signed-in
// user or the studio changes, so that what a task of the old sign-in answers finds a page that
// is gone.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/account_data.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/courses/filter.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace product::courses {

// Which of the lesson form's pickers is open.
enum class FormPicker : std::uint8_t { Date, Time, None };

// The lesson form's schedule: the day, the month the calendar shows, the start as minutes after
// midnight, the length in minutes.
struct ScheduleForm {
  std::chrono::year_month_day date{};
  std::chrono::year_month_day shown_month{};
  int start_minute = 0;
  int duration_minutes = 45;
  int weeks = 2;
  FormPicker open_picker = FormPicker::None;
};

struct LessonRecordings {
  std::string lesson_id;
  std::vector<base::json::Json> recordings;
};

class CoursesPage {
 public:
  using Cx = gui::Context<CoursesPage>;
  using Input = gui::Entity<workspace::input::TextInput>;

  // The page of `key` ("{user}/{studio}", empty while signed out), its lesson form at `form`.
  static CoursesPage make(std::string key, ScheduleForm form, Cx& cx);
  const std::string& key() const { return key_; }

  CourseFilter filter = CourseFilter::All;
  bool filter_open = false;
  bool create_open = false;
  Input new_course_title_input;
  Input course_title_input;
  Input lesson_title_input;
  ScheduleForm schedule_form;
  std::optional<control::Lesson> editing_lesson;  // the lesson the form moves; none: a new one
  std::optional<LessonRecordings> lesson_recordings;
  // Heights of the lesson rows that the course and schedule pages have measured.
  std::shared_ptr<gui::ListHeights> lesson_row_heights = std::make_shared<gui::ListHeights>(90);

 private:
  std::string key_;
};

// Changes the page and redraws what shows it.
template <class C, class F>
void change(C& cx, const gui::Entity<CoursesPage>& page, F&& f) {
  cx.update(page, [&](CoursesPage& p, CoursesPage::Cx& c) {
    f(p);
    c.notify();
  });
}

}  // namespace product::courses
