// Board ink at 1300 × 900 offscreen: a frame of 4,096 settled strokes of 200 points drawn from
// tiles, against the same strokes stroked as paths with QPainter in the same run; the time from
// a pen move until the frame showing it is drawn; and a two-hour lesson replayed fast (12,000
// strokes, 30 % erased, undo and redo, 200 page turns), its last minute against its first and
// the first frame after turning back to a page full of ink. Also the worst frame after one
// stroke is added to or erased from the settled 4,096, and a frame while 400 new ones settle.
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/scene/board.hpp"
#include "goal.hpp"
#include "reference.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using scene::Board;

constexpr std::uint32_t kPen = 0xDF8A72;

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

struct InkBoard {
  gui::App app{gui::AppOptions{.manual_clock = true}};
  gui::Entity<Board> board;
  gui::WindowHandle<Board> handle;
  std::optional<gui::TestDriver> driver;
  InkBoard() {
    gui::WindowOptions o;
    o.size = {1300, 900};
    handle = app.open_window<Board>(o, [this](gui::Window&, gui::App& a) {
      board = a.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
      return board;
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  ~InkBoard() {
    driver.reset();
    app.run_until_idle(std::chrono::seconds(60));
  }
  const Board& b() const { return app.read(board); }
  template <class F>
  decltype(auto) with(F&& f) {
    return app.update(board, [&](Board& b, Board::Cx& cx) -> decltype(auto) { return f(b, cx); });
  }
  // A frame the board asked for, timed on the UI thread's CPU clock.
  double frame_cpu_ms() {
    with([](Board&, Board::Cx& cx) { cx.notify(); });
    const double c0 = thread_cpu_ms();
    (void)app.update_window(handle, [](gui::Window& w, gui::App& a) { w.draw(a); });
    return thread_cpu_ms() - c0;
  }
  std::uint64_t frame_count() {
    return app.update_window(handle, [](gui::Window& w, gui::App&) { return w.frame_count(); })
        .value_or(0);
  }
  // Lets the ink settle and its tiles come back: time passes only on the manual clock.
  void settle() {
    for (int i = 0; i < 40; ++i) {
      // The clock's step draws the frame a change posted; tiles that come back post another.
      app.advance_clock(130ms);
      redraw();
      app.run_until_idle(std::chrono::seconds(60));
      redraw();
      const Board& bd = b();
      if (bd.ink_cache().fallback_paints == 0 && bd.ink_cache().pending.empty()) return;
    }
  }
  // The worst frame from a change until its ink has settled into tiles again.
  double worst_frame_until_settled() {
    double worst = frame_cpu_ms();
    for (int i = 0; i < 40; ++i) {
      app.advance_clock(130ms);
      worst = std::max(worst, frame_cpu_ms());
      app.run_until_idle(std::chrono::seconds(60));
      worst = std::max(worst, frame_cpu_ms());
      const Board& bd = b();
      if (bd.ink_cache().fallback_paints == 0 && bd.ink_cache().pending.empty()) break;
    }
    return worst;
  }
  // One frame through the window's own posted redraw, as a notify in the app draws it.
  void redraw() {
    with([](Board&, Board::Cx& cx) { cx.notify(); });
    app.run_until_parked();
  }
  // A pen stroke through the window's real input path; each move's time until its frame is
  // drawn goes into `latencies`.
  void pen_stroke(gui::Point from, int moves, std::mt19937& rng, std::vector<double>* latencies) {
    std::uniform_real_distribution<float> d(-4, 4);
    gui::TestDriver& dr = *driver;
    dr.mouse_down(from);
    gui::Point p = from;
    for (int i = 0; i < moves; ++i) {
      p = {std::clamp(p.x + 3 + d(rng), 20.0f, 1280.0f), std::clamp(p.y + d(rng), 20.0f, 880.0f)};
      app.advance_clock(8ms);  // a 120 Hz pen
      const std::uint64_t frames = frame_count();
      const auto t0 = Clock::now();
      // The event goes in as the surface delivers it; the redraw it posts is the frame that
      // shows it. Drawn here only if none was.
      dr.mouse_move(p, gui::MouseButton::Left);
      if (frame_count() == frames) dr.draw();
      if (latencies) latencies->push_back(ms_since(t0));
    }
    dr.mouse_up(p);
    dr.draw();
  }
};

std::vector<scene::Vec2> walk(std::mt19937& rng, int n, float side) {
  std::uniform_real_distribution<float> d(-2.5f, 2.5f);
  std::vector<scene::Vec2> points;
  points.reserve(std::size_t(n));
  scene::Vec2 p{side / 2, side / 2};
  for (int k = 0; k < n; ++k) {
    p = {std::clamp(p.x + d(rng) + 0.3f, 0.0f, side), std::clamp(p.y + d(rng), 0.0f, side)};
    points.push_back(p);
  }
  return points;
}

// The peer: every stroke stroked as an anti-aliased path into an image, no tiles, no caches.
double path_frame_ms(const Board& b) {
  QImage target(1300, 900, QImage::Format_ARGB32_Premultiplied);
  auto paint = [&] {
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(target.rect(), Qt::white);
    const QPen pen(QColor(0xDF, 0x8A, 0x72), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const scene::SceneObject& o : b.model.doc.objects) {
      const auto* ink = o.as<scene::InkContent>();
      if (!ink) continue;
      QPainterPath path;
      const auto& pts = *ink->points;
      path.moveTo(o.frame.position.x + pts[0].x, o.frame.position.y + pts[0].y);
      for (const auto& q : pts) path.lineTo(o.frame.position.x + q.x, o.frame.position.y + q.y);
      p.strokePath(path, pen);
    }
  };
  paint();
  const int n = 5;
  const double c0 = thread_cpu_ms();
  for (int i = 0; i < n; ++i) paint();
  return (thread_cpu_ms() - c0) / n;
}

struct DenseRun {
  double tiles_ms = 0, tiles_wall_ms = 0, meshes_ms = 0, paths_ms = 0, pen_mean_ms = 0,
         pen_p95_ms = 0;
  double added_ms = 0, erased_ms = 0, settling_first_ms = 0, settling_ms = 0;
  double plain_cpu_ms = 0, plain_wall_ms = 0;  // the plain paint of the window beside them
  std::uint64_t tiles = 0;
};

DenseRun dense_board() {
  InkBoard s;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(0, 1180), y(0, 780);
  s.with([&](Board& b, Board::Cx& cx) {
    for (int i = 0; i < 4096; ++i) {
      b.insert_object(
          scene::InkContent{scene::make_points(walk(rng, 200, 120)), {120, 120}, kPen, 3}, "笔迹",
          120, 120, scene::Vec2{x(rng), y(rng)}, cx);
    }
    b.model.picked.reset();
  });
  s.settle();
  DenseRun run;
  run.tiles = s.b().ink_cache().tiles.size();
  for (int i = 0; i < 5; ++i) s.frame_cpu_ms();
  std::vector<double> cpu;
  const auto t0 = Clock::now();
  for (int i = 0; i < 60; ++i) {
    cpu.push_back(s.frame_cpu_ms());
    if (s.b().ink_cache().tile_paints != 1 || s.b().ink_cache().fallback_paints != 0) {
      std::fprintf(stderr, "ink_bench: a measured frame was not drawn from tiles\n");
    }
  }
  run.tiles_wall_ms = ms_since(t0) / 60;
  run.tiles_ms = mean(cpu);
  // For the record: one frame of the same board with every stroke a cached mesh.
  ::setenv("WEXA_INK_OUTLINES", "1", 1);
  s.frame_cpu_ms();
  run.meshes_ms = s.frame_cpu_ms();
  ::unsetenv("WEXA_INK_OUTLINES");
  run.paths_ms = path_frame_ms(s.b());
  s.with([](Board& b, Board::Cx&) { b.model.tool = scene::Tool::Pen; });
  std::vector<double> pen;
  s.pen_stroke({200, 300}, 240, rng, &pen);
  run.pen_mean_ms = mean(pen);
  run.pen_p95_ms = percentile(pen, 0.95);
  // One stroke added to the settled board, then one of the old ones erased: the worst frame of
  // each until the board is all tiles again.
  s.settle();
  s.with([&](Board& b, Board::Cx& cx) {
    b.insert_object(scene::InkContent{scene::make_points(walk(rng, 200, 120)), {120, 120}, kPen, 3},
                    "笔迹", 120, 120, scene::Vec2{x(rng), y(rng)}, cx);
    b.model.picked.reset();
  });
  run.added_ms = s.worst_frame_until_settled();
  s.with([&](Board& b, Board::Cx& cx) { b.delete_object(b.model.doc.objects[2048].id, cx); });
  run.erased_ms = s.worst_frame_until_settled();
  // 400 strokes at once: the frames while they settle.
  s.with([&](Board& b, Board::Cx& cx) {
    for (int i = 0; i < 400; ++i) {
      b.insert_object(
          scene::InkContent{scene::make_points(walk(rng, 200, 120)), {120, 120}, kPen, 3}, "笔迹",
          120, 120, scene::Vec2{x(rng), y(rng)}, cx);
    }
    b.model.picked.reset();
  });
  // The first frame makes their meshes, as any first drawing of them must; the frames after it
  // are the ones that wait for the tiles.
  run.settling_first_ms = s.frame_cpu_ms();
  for (int i = 0; i < 5; ++i) run.settling_ms = std::max(run.settling_ms, s.frame_cpu_ms());
  bench::PaintReference reference(QSize(1300, 900));
  run.plain_cpu_ms = reference.frame_ms(20, bench::Timing::thread_cpu);
  run.plain_wall_ms = reference.frame_ms(20);
  return run;
}

// --- the two-hour lesson

// The process's resident memory in MiB, from /proc; 0 where it cannot be read.
double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

constexpr int kStrokes = 12000;
constexpr int kPageTurns = 200;
constexpr int kStrokesPerMinute = kStrokes / 120;
constexpr int kStrokesPerTurn = kStrokes / kPageTurns;

struct Minute {
  std::vector<double> frames;  // settled frames, CPU ms
  std::vector<double> pen;     // pen move to frame, wall ms
};

struct SoakRun {
  Minute first, last;
  std::vector<double> page_turns;       // the first frame after turning back to a page with ink
  std::vector<double> page_turn_plain;  // the plain paint of the window beside each, CPU ms
  std::size_t objects_at_end = 0;
  std::size_t tiles_at_end = 0;
  std::size_t meshes_at_end = 0;
  std::size_t tessellations_at_end = 0;
  double resident_tenth_mib = 0;  // after the first tenth of the lesson
  double resident_end_mib = 0;
};

SoakRun lesson() {
  const auto lesson_start = Clock::now();
  InkBoard s;
  SoakRun run;
  bench::PaintReference reference(QSize(1300, 900));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(40, 1100), y(60, 700);
  std::uniform_real_distribution<float> unit(0, 1);
  s.with([](Board& b, Board::Cx&) { b.model.tool = scene::Tool::Pen; });
  std::vector<scene::Id> on_page;
  int turns = 0;
  for (int i = 0; i < kStrokes; ++i) {
    if (i == kStrokes / 10) run.resident_tenth_mib = resident_mib();
    if (i % 500 == 0 && std::getenv("INK_BENCH_TRACE"))
      std::fprintf(stderr, "stroke %d at %.1f s\n", i, ms_since(lesson_start) / 1000);
    const int minute = i / kStrokesPerMinute;
    Minute* measured = minute == 0 ? &run.first : minute == 119 ? &run.last : nullptr;
    if (measured) {
      s.pen_stroke({x(rng), y(rng)}, 24, rng, &measured->pen);
    } else {
      // Between the measured minutes the stroke goes through the board's own pointer handlers
      // and no frame is drawn for it: the frame after its batch of ten shows it.
      s.with([&](Board& b, Board::Cx& cx) {
        gui::Point p{x(rng), y(rng)};
        b.pointer_down(p.x, p.y, std::nullopt, cx);
        for (int k = 0; k < 24; ++k) {
          p = {p.x + 3 + 4 * (unit(rng) - 0.5f), p.y + 4 * (unit(rng) - 0.5f)};
          b.pointer_move(p.x, p.y, true, cx);
        }
        b.pointer_up(p.x, p.y, cx);
      });
    }
    s.with([&](Board& b, Board::Cx&) {
      if (!b.model.doc.objects.empty()) on_page.push_back(b.model.doc.objects.back().id);
      b.model.picked.reset();
    });
    // 0.6 s of lesson per stroke; in the measured minutes the ink has settled into tiles
    // before the next stroke starts, as it has at a real pen's pace. Elsewhere a batch's six
    // seconds pass at once after it.
    if (measured) {
      s.app.advance_clock(600ms);
      s.settle();
    }
    if (i % 10 == 9) {
      // Three in ten strokes are erased; now and then an undo and a redo.
      s.with([&](Board& b, Board::Cx& cx) {
        for (int k = 0; k < 3 && !on_page.empty(); ++k) {
          const std::size_t at = std::size_t(unit(rng) * float(on_page.size() - 1));
          b.delete_object(on_page[at], cx);
          on_page.erase(on_page.begin() + std::ptrdiff_t(at));
        }
        b.undo_redo(false, cx);
        b.undo_redo(true, cx);
      });
      if (!measured) s.app.advance_clock(6s);
      s.settle();
      if (measured) {
        for (int k = 0; k < 5; ++k) measured->frames.push_back(s.frame_cpu_ms());
      }
    }
    if (i % kStrokesPerTurn == kStrokesPerTurn - 1 && turns < kPageTurns) {
      // On to the next of the board's pages, round again after the last: from the second
      // round on, every turn lands on a page full of ink whose tiles went long ago.
      s.settle();
      const std::uint64_t page = s.b().model.visible_pages().first;
      const std::int64_t step = page + 1 > scene::board::kLastPage ? -std::int64_t(page) : 1;
      s.with([&](Board& b, Board::Cx& cx) { b.page_step(step, cx); });
      const double first_frame = s.frame_cpu_ms();
      if (turns >= int(scene::board::kLastPage)) {
        run.page_turns.push_back(first_frame);
        run.page_turn_plain.push_back(reference.frame_ms(1, bench::Timing::thread_cpu));
      }
      ++turns;
      on_page.clear();
    }
  }
  run.objects_at_end = s.b().model.doc.objects.size();
  run.tiles_at_end = s.b().ink_cache().tiles.size();
  run.meshes_at_end = s.b().ink_cache().meshes.size();
  run.tessellations_at_end = s.b().ink_cache().tessellations.size();
  run.resident_end_mib = resident_mib();
  std::printf(
      "lesson: %d page turns, %zu objects at the end, %zu tiles, %zu meshes and %zu "
      "tessellations cached; resident %.1f MiB after a tenth, %.1f MiB at the end\n",
      turns, run.objects_at_end, run.tiles_at_end, run.meshes_at_end, run.tessellations_at_end,
      run.resident_tenth_mib, run.resident_end_mib);
  return run;
}

}  // namespace

// "ink_bench dense" runs the first part only, "ink_bench lesson" the second.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool dense_only = argc > 1 && std::string_view(argv[1]) == "dense";
  const bool lesson_only = argc > 1 && std::string_view(argv[1]) == "lesson";
  if (!lesson_only) {
    const DenseRun dense = dense_board();
    const double plain_cpu_ms = dense.plain_cpu_ms, plain_wall_ms = dense.plain_wall_ms;
    std::printf("plain paint of the window: %.2f ms UI thread CPU, %.2f ms wall\n", plain_cpu_ms,
                plain_wall_ms);
    std::printf(
        "4096 strokes of 200 points: frame from %llu tiles %.2f ms UI thread CPU (%.2f ms "
        "wall); every stroke a cached mesh %.2f ms; peer, every stroke a QPainter path "
        "%.2f ms\n",
        (unsigned long long)dense.tiles, dense.tiles_ms, dense.tiles_wall_ms, dense.meshes_ms,
        dense.paths_ms);
    std::printf("pen move to frame: mean %.2f ms, 95th percentile %.2f ms\n", dense.pen_mean_ms,
                dense.pen_p95_ms);
    bench::print_goal("ink_tiles_speedup", dense.paths_ms / dense.tiles_ms, 10, false);
    bench::print_frame_vs_plain_paint("ink_frame_4096_ms", dense.tiles_ms, 8, plain_cpu_ms);
    bench::print_frame_vs_plain_paint("pen_to_frame_ms", dense.pen_p95_ms, 16.7, plain_wall_ms);
    std::printf(
        "one stroke changed on the settled board (frame %.2f ms): worst frame %.2f ms after an "
        "added stroke, %.2f ms after an erased one\n",
        dense.tiles_ms, dense.added_ms, dense.erased_ms);
    std::printf(
        "400 new strokes settling: first frame (their meshes made) %.2f ms, worst frame "
        "after it %.2f ms\n",
        dense.settling_first_ms, dense.settling_ms);
    bench::print_frame_vs_plain_paint(
        "ink_change_frame_ms", std::max(dense.added_ms, dense.erased_ms), 16.7, plain_cpu_ms);
    bench::print_frame_vs_plain_paint("board_settling_frame_ms", dense.settling_ms, 16.7,
                                      plain_cpu_ms);
  }
  if (dense_only) return 0;
  const SoakRun soak = lesson();
  const double first_frame = mean(soak.first.frames), last_frame = mean(soak.last.frames);
  const double first_pen = mean(soak.first.pen), last_pen = mean(soak.last.pen);
  std::printf(
      "first minute: frame %.3f ms, pen to frame %.3f ms; last minute: frame %.3f ms, "
      "pen to frame %.3f ms\n",
      first_frame, first_pen, last_frame, last_pen);
  std::printf("first frame after turning back to a page of ink: mean %.2f ms, worst %.2f ms\n",
              mean(soak.page_turns), percentile(soak.page_turns, 1));
  const double growth = std::max(last_frame / first_frame, last_pen / first_pen);
  bench::print_goal("ink_soak_growth", growth, 1.2, true);
  bench::print_frame_vs_plain_paint("page_turn_ink_ms", percentile(soak.page_turns, 1), 16.7,
                                    soak.page_turn_plain.empty() ? 0 : mean(soak.page_turn_plain));
  if (soak.resident_tenth_mib > 0)
    bench::print_goal("ink_soak_rss_growth", soak.resident_end_mib / soak.resident_tenth_mib, 1.3,
                      true);
  return 0;
}
