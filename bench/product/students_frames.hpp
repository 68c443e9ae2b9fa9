#pragma once
// The students page's frames at 1300 x 900 over a roster of 500.
#include "desktop/gui/gui.hpp"

namespace product_bench {

// The page laid out and painted, filter, sort, chips and sums recomputed:
// GOAL students_page_frame_ms; one keystroke in the search box to the drawn frame:
// GOAL students_search_keystroke_ms.
void students_page_frames(gui::App& app);
// A student with 300 held lessons and 300 homework, each tab laid out and painted:
// GOAL student_record_frame_ms (the worst tab); a tab switch to the drawn frame:
// GOAL student_tab_switch_ms.
void student_record_frames(gui::App& app);
// The student's own homework page with 300 homework, both tabs, the selected one with 20
// characters and an example: GOAL family_homework_frame_ms (the worse tab).
void family_homework_frames(gui::App& app);
// The student's own lessons page with 12 active courses and 200 held classes:
// GOAL family_lessons_frame_ms.
void family_lessons_frames(gui::App& app);

}  // namespace product_bench
