#pragma once
// A lesson's row on its course page: title, start time and state, the buttons its status, start
// and the user's role allow, and under the opened lesson its recordings.
#include "desktop/product/product_root.hpp"

namespace product::schedule {

// Held: the teacher ended its class, which no one enters again.
bool lesson_held(const control::Lesson& lesson);
// Held, or scheduled and begun: a start that parses and lies before now (UTC seconds).
bool lesson_started(const control::Lesson& lesson, std::int64_t now_unix_seconds);
// "已排课", "已下课" for a held lesson, "已取消" for any other status.
const char* lesson_state_text(const control::Lesson& lesson);
// The signed-in user is among the teachers of the lesson's course.
bool teaches_course(const ProductRoot& root, const std::string& course_id);

gui::Div lesson_row(ProductRoot& root, const control::Lesson& lesson, ProductRoot::Cx& cx);
// "replay-{lesson}-{i}", "第 {i+1} 段 · {start}–{end}": one per recording of the opened lesson.
std::vector<gui::AnyElement> recording_buttons(ProductRoot& root, const LessonRecordings& opened,
                                               ProductRoot::Cx& cx);

}  // namespace product::schedule
