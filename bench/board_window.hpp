#pragma once
// What the board benchmarks share: a board alone in a 1300 × 900 window, and the thread's CPU
// time (what the UI thread itself spends, whatever else the shared machine runs meanwhile).
#include <ctime>

#include "desktop/app/assets.hpp"
#include "desktop/gui/window/window.hpp"
#include "desktop/scene/board.hpp"

namespace board_bench {

inline double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Opens the window with a new board in `board`, once the app has settled.
inline gui::WindowHandle<scene::Board> open_board_window(gui::App& app,
                                                         gui::Entity<scene::Board>& board) {
  app.set_assets(::app::assets());  // the cursors and icons, as the program installs them
  gui::WindowOptions o;
  o.size = {1300, 900};
  auto handle = app.open_window<scene::Board>(o, [&board](gui::Window&, gui::App& a) {
    board = a.new_entity<scene::Board>([](scene::Board::Cx& cx) { return scene::Board(cx); });
    return board;
  });
  app.run_until_parked();
  return handle;
}

}  // namespace board_bench
