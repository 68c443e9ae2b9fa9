// The unattended "--smoke" run over the test board: sixteen steps that draw, move, zoom, undo,
// page through the PDF and stress the page, each waiting for the picture of the page it stands
// on, then checks of what the run must have shown.
#include <fmt/format.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "desktop/studio/board.hpp"

namespace studio {

namespace {

// Writes the failed condition and flushes it before the abort, which runs no destructors and need
// not flush stdio.
[[noreturn]] void fail(const char* condition) {
  std::fprintf(stderr, "smoke check failed: %s\n", condition);
  std::fflush(stderr);
  std::abort();
}

// The do/while shell makes the check a single statement, so it can stand in an unbraced if. Unlike
// assert, it stays active when NDEBUG is defined.
#define SMOKE_CHECK(condition)          \
  do {                                  \
    if (!(condition)) fail(#condition); \
  } while (false)

}  // namespace

// False means the step has not run, because no PDF is open or the current page's picture is not
// cached yet, so the same step can be offered again.
bool Board::run_smoke_step(std::uint8_t step, gui::App& app, Cx& cx) {
  if (!pdf || !page_cached(model.page)) return false;
  smoke_step_action(step, cx);
  if (step == kLastSmokeStep) {
    SMOKE_CHECK(draws >= 10);
    SMOKE_CHECK(pdf_paints >= 10);
    const std::size_t strokes = model.doc().strokes.size();
    // The stroke drawn in step 1 is back after the undo and redo of steps 5 and 6, which leaves
    // 100 for the stress strokes of step 9.
    if (strokes != 101) {
      std::fprintf(stderr, "smoke check failed: strokes == 101 (strokes = %zu)\n", strokes);
      std::abort();
    }
    SMOKE_CHECK(pdf && pdf->cache.size() <= kCachedPages);
    const std::string line = fmt::format(
        "SMOKE_OK frames={} pdf_paints={} strokes={} cached_pages={} cpu_paint_ms={:.2f}\n", draws,
        pdf_paints, strokes, pdf->cache.size(), paint_ms);
    if (write_line) write_line(line);
    // Not from inside the window's own update, where its close cannot run.
    app.foreground().post([&app] { app.quit(); });
  }
  return true;
}

void Board::smoke_step_action(std::uint8_t step, Cx& cx) {
  SMOKE_CHECK(!model.doc().cards.empty());
  // Page to screen: scale by the zoom, then add the pan. With corner.x 100, zoom 1.2 and pan.x 50,
  // sx is 130 * 1.2 + 50 = 206. It is worked out anew at each step because fitting and zooming
  // move the card on screen.
  const scene::Vec2 corner = model.doc().cards.front().position;
  const float sx = (corner.x + 30) * model.zoom + model.pan.x;
  const float sy = (corner.y + 60) * model.zoom + model.pan.y;
  switch (step) {
    case 0:
      fit_view(cx);
      break;
    case 1:
      model.pointer_down(sx, sy);
      // One long wave: x runs 240 units to the right while the sine passes through 24 radians,
      // nearly four periods, 30 units up and down.
      for (int i = 1; i <= 600; ++i) {
        const float fi = static_cast<float>(i);
        model.pointer_move(sx + 0.4f * fi, sy + 30 * std::sin(0.04f * fi));
      }
      break;
    case 2: {
      change_step(cx);
      const auto& strokes = model.doc().strokes;
      SMOKE_CHECK(!strokes.empty());
      // Comparing with a filled optional also fails a stroke that has no card.
      if (strokes.front().card != std::optional<std::uint64_t>(0)) {
        std::fputs("smoke check failed: the first stroke belongs to card 0\n", stderr);
        std::abort();
      }
      break;
    }
    case 3:
      model.set_tool(scene::Tool::Select);
      model.pointer_down(sx, sy);
      model.pointer_move(sx + 30, sy + 35);
      change_step(cx);
      break;
    case 4:
      model.zoom_at(canvas_size.width * 0.5f, canvas_size.height * 0.5f, 1.2f);
      live_chunks.clear();
      live_chunked_points = 0;
      emit_stats(cx);
      break;
    case 5:
      model.doc_mut().undo();
      break;
    case 6:
      model.doc_mut().redo();
      break;
    case 7:
      select_page(1, cx);
      break;
    case 8:
      // Page 1 must be empty although page 0 has a stroke, which shows that strokes stay with
      // their page.
      SMOKE_CHECK(model.doc().strokes.empty());
      select_page(0, cx);
      break;
    case 9:
      model.add_stress_strokes();
      break;
    case 10:
      select_page(2, cx);
      break;
    case 11:
      select_page(3, cx);
      break;
    case 12:
      SMOKE_CHECK(model.doc().cards.front().size.x > model.doc().cards.front().size.y);
      select_page(1, cx);
      break;
    case 13:
      select_page(0, cx);
      break;
    default:
      break;
  }
  cx.notify();
}

}  // namespace studio
