#pragma once
// The UI thread's longest turn while a large PDF and a large photo load, cache and attach on a
// board that keeps drawing.
#include "desktop/gui/gui.hpp"

namespace cloud_bench {

struct StallFigures {
  double longest_ms = 0;    // the longest UI-thread turn (its own time) while the materials arrived
  double median_ms = 0;     // a turn of the same loop once they are attached
  double load_ms = 0;       // until both were attached
  double on_thread_ms = 0;  // both loaded straight on the UI thread (its own time)
};

StallFigures material_load_stall(gui::App& app);

}  // namespace cloud_bench
