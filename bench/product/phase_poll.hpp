#pragma once
// One poll of the live-class check's phase comparison: two boards of 200 objects (four of them
// PDFs with their views) and 2,000 strokes, each drawn in its window, read and compared.
#include "desktop/gui/gui.hpp"

namespace product_bench {

// GOAL cloud_phase_poll_ms.
void phase_poll(gui::App& app);

}  // namespace product_bench
