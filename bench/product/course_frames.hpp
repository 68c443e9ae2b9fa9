#pragma once
// The course and schedule pages' frames at 1300 x 900.
#include "desktop/gui/gui.hpp"

namespace product_bench {

// A course page of 300 lessons with the date picker open: GOAL course_page_frame_ms.
void course_page_frames(gui::App& app);
// The staff's schedule page listing 2,000 lessons, sorted at every frame:
// GOAL schedule_frame_ms.
void schedule_frames(gui::App& app);

}  // namespace product_bench
