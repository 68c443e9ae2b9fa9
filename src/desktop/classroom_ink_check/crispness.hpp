#pragma once
// Whether a finished stroke looks as it did while drawn: two pictures of the same rectangle
// compared by where their ink lies, how much of it there is and how soft its edge is.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/classroom_ink_check/window_pixels.hpp"

namespace classroom_ink_check {

struct StrokeLook {
  double shift_x = 0, shift_y = 0;  // device pixels between the two ink centres
  double ink_ratio = 0;             // total ink finished ÷ total ink live
  std::uint64_t soft_live = 0, soft_finished = 0;
};

// The rectangle's width in device pixels at the window's scale: ⌊340 · s⌋.
std::uint64_t row_length(float scale);

// Both pictures measured against the background, the first pixel of `live`; pixel i lies in
// column i mod `row` and row i ÷ `row`.
StrokeLook compare_looks(const std::vector<Rgb>& live, const std::vector<Rgb>& finished,
                         std::uint64_t row);

// Centres within a quarter pixel, ink within 5 %, soft edge at most 1.5 × live + 10; any NaN
// fails.
bool finished_as_drawn(const StrokeLook& look);

// "INK_CRISP_OK zoom=… shift=…,… ink=… soft_edge=…/… tiled=true"
std::string crisp_line(int zoom, const StrokeLook& look);
// The sentence a stroke that changed when finished ends the run with.
std::string changed_sentence(const StrokeLook& look);

}  // namespace classroom_ink_check
