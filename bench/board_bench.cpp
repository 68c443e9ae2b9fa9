// The board view: one frame step with its simple paint of 500 objects at 1300 × 900, against the
// same objects painted straight with QPainter; and inserting a 4000 × 3000 JPEG until it is shown,
// with the longest the UI thread is held meanwhile.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "board_bench_text.hpp"
#include "board_media_cases.hpp"
#include "board_window.hpp"
#include "desktop/scene/board.hpp"
#include "goal.hpp"
#include "reference.hpp"
#include "support/board_probe.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using scene::Board;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

using board_bench::thread_cpu_ms;  // wall time is printed beside it

struct BoardSetup {
  gui::App app{gui::AppOptions{.manual_clock = true}};
  gui::Entity<Board> board;
  gui::WindowHandle<Board> handle;
  BoardSetup() : handle(board_bench::open_board_window(app, board)) {}
  void draw() {
    (void)app.update_window(handle, [](gui::Window& w, gui::App& a) { w.draw(a); });
  }
  // A frame that the board asked for: everything on it repainted.
  void frame() {
    app.update(board, [](Board&, Board::Cx& cx) { cx.notify(); });
    draw();
  }
};

// 400 strokes of 60 points, 60 pictures and 40 PDF pages, spread over the first page.
void fill_board(BoardSetup& s) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, 1650), y(0, 880), d(-3, 3);
  s.app.update(s.board, [&](Board& b, Board::Cx& cx) {
    b.pictures().insert_pdf(b, scene::BuiltinPdf{}, scene::Vec2{0, 0}, cx);
  });
  s.app.run_until_idle(std::chrono::seconds(60));
  s.app.update(s.board, [&](Board& b, Board::Cx& cx) {
    const scene::SceneObject pdf = b.model.doc.objects[0];
    for (int i = 1; i < 40; ++i) {
      b.insert_object(pdf.content, "PDF", 200, 150, scene::Vec2{x(rng), y(rng)}, cx);
    }
    std::vector<std::uint8_t> pixels(256 * 256 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    for (int i = 0; i < 60; ++i) {
      const scene::Id key = scene::Id::new_v4();
      scene::BoardProbe::pages(b).images[key] =
          gui::ImageData::from_pixels(pixels, 256, 256, gui::ImageData::Format::Bgra);
      b.insert_object(scene::ImageContent{key}, "图", 160, 160, scene::Vec2{x(rng), y(rng)}, cx);
    }
    for (int i = 0; i < 400; ++i) {
      std::vector<scene::Vec2> points;
      scene::Vec2 p{60, 60};
      for (int k = 0; k < 60; ++k) {
        p = {std::clamp(p.x + d(rng), 0.0f, 120.0f), std::clamp(p.y + d(rng) + 1, 0.0f, 120.0f)};
        points.push_back(p);
      }
      b.insert_object(
          scene::InkContent{scene::make_points(std::move(points)), {120, 120}, 0xDF8A72, 3}, "笔迹",
          120, 120, scene::Vec2{x(rng), y(rng)}, cx);
    }
    b.model.picked.reset();
  });
  // Pages render, pictures scale and ink settles into tiles in the background over the first
  // frames; the clock moves past the settling time, as it would on a board left alone.
  for (int i = 0; i < 40; ++i) {
    s.frame();
    s.app.advance_clock(std::chrono::milliseconds(200));
    s.app.run_until_idle(std::chrono::seconds(60));
  }
}

BoardSetup* frame_setup = nullptr;

void BM_BoardFrame500(benchmark::State& state) {
  for (auto _ : state) frame_setup->frame();
}
BENCHMARK(BM_BoardFrame500)->Unit(benchmark::kMillisecond);

struct FrameTimes {
  double cpu_ms = 0;
  double wall_ms = 0;
};

FrameTimes board_frame_ms() {
  for (int i = 0; i < 5; ++i) frame_setup->frame();
  const int n = 60;
  const auto t0 = Clock::now();
  const double c0 = thread_cpu_ms();
  for (int i = 0; i < n; ++i) frame_setup->frame();
  return {(thread_cpu_ms() - c0) / n, ms_since(t0) / n};
}

// The peer: the same objects drawn with QPainter into an image, no framework, no frame step.
double peer_frame_ms() {
  const Board& b = frame_setup->app.read(frame_setup->board);
  QImage target(1300, 900, QImage::Format_ARGB32_Premultiplied);
  auto paint = [&] {
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.fillRect(target.rect(), Qt::white);
    for (const scene::SceneObject& o : b.model.doc.objects) {
      const QRectF r(o.frame.position.x, o.frame.position.y, o.frame.size.x, o.frame.size.y);
      if (const auto* ink = o.as<scene::InkContent>()) {
        QPainterPath path;
        const auto& pts = *ink->points;
        path.moveTo(r.x() + pts[0].x, r.y() + pts[0].y);
        for (const auto& q : pts) path.lineTo(r.x() + q.x, r.y() + q.y);
        p.strokePath(path,
                     QPen(QColor(0xDF, 0x8A, 0x72), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      } else if (const auto* picture = o.as<scene::ImageContent>()) {
        p.drawImage(r, b.pictures().cache().images.at(picture->resource)->image());
      } else if (const auto* pdf = o.as<scene::PdfContent>()) {
        auto it = b.pictures().cache().page_images.find({pdf->document, pdf->page});
        if (it != b.pictures().cache().page_images.end()) p.drawImage(r, it->second.image->image());
      }
    }
  };
  for (int i = 0; i < 3; ++i) paint();
  const int n = 30;
  const double c0 = thread_cpu_ms();
  for (int i = 0; i < n; ++i) paint();
  return (thread_cpu_ms() - c0) / n;
}

// Inserts a 4000 × 3000 JPEG on a board and runs the real event loop until the picture has been
// painted. A 1 ms timer on the UI thread ticks meanwhile: the most UI-thread CPU time spent
// between two ticks is the longest stall (the wall time between ticks is printed beside it).
struct InsertRun {
  double stall_ms = 0;
  double stall_wall_ms = 0;
  double total_ms = 0;
};

InsertRun insert_picture_run(const std::filesystem::path& jpeg) {
  BoardSetup s;
  s.draw();
  InsertRun run;
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(1);
  double last_cpu = thread_cpu_ms();
  auto last_wall = Clock::now();
  const auto t0 = last_wall;
  std::optional<std::uint64_t> shown_at;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double cpu = thread_cpu_ms();
    if (std::getenv("BOARD_BENCH_TRACE") && cpu - last_cpu > 1.5) {
      const Board& t = s.app.read(s.board);
      std::fprintf(stderr, "tick %.2f ms cpu: loading %d objects %zu draws %llu rasters %zu\n",
                   cpu - last_cpu, int(t.pictures().cache().loading_file),
                   t.model.doc.objects.size(), (unsigned long long)t.counts().draws,
                   t.pictures().cache().display_rasters.size());
    }
    run.stall_ms = std::max(run.stall_ms, cpu - last_cpu);
    run.stall_wall_ms = std::max(run.stall_wall_ms, ms_since(last_wall));
    // Shown once the scaled raster of the picture has been painted.
    const Board& b = s.app.read(s.board);
    bool scaled = false;
    for (const auto& [source, sizes] : b.pictures().cache().display_rasters)
      for (const auto& r : sizes) scaled = scaled || r.ready != nullptr;
    if (scaled && !shown_at) {
      shown_at = b.counts().draws;
      s.app.update(s.board, [](Board&, Board::Cx& cx) { cx.notify(); });
    } else if (shown_at && b.counts().draws > *shown_at) {
      loop.quit();
    }
    last_cpu = thread_cpu_ms();
    last_wall = Clock::now();
  });
  QTimer::singleShot(0, [&] {
    s.app.update(s.board,
                 [&](Board& b, Board::Cx& cx) { b.pictures().insert_picture(b, jpeg, cx); });
    tick.start();
  });
  loop.exec();
  run.total_ms = ms_since(t0);
  return run;
}

// The peer of the stall: the same loop and window with no insert, a frame asked for at every
// tick, for as long as the insert took; its longest turn is what any frame costs here.
double idle_frame_stall_ms(double for_ms) {
  BoardSetup s;
  s.draw();
  double worst = 0;
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(1);
  double last_cpu = thread_cpu_ms();
  const auto t0 = Clock::now();
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double cpu = thread_cpu_ms();
    worst = std::max(worst, cpu - last_cpu);
    if (ms_since(t0) > for_ms) loop.quit();
    s.app.update(s.board, [](Board&, Board::Cx& cx) { cx.notify(); });
    last_cpu = thread_cpu_ms();
  });
  tick.start();
  loop.exec();
  return worst;
}

// The peer: decoding and scaling the same file on the UI thread, as a board without a
// background executor would.
double inline_decode_ms(const std::filesystem::path& jpeg) {
  const auto t0 = Clock::now();
  auto picture = scene::decode_picture(jpeg);
  benchmark::DoNotOptimize(picture);
  return ms_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  board_media_bench::prepare();
  BoardSetup setup;
  fill_board(setup);
  frame_setup = &setup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  const auto folder = std::filesystem::temp_directory_path() / "pelu-board-bench";
  std::filesystem::create_directories(folder);
  const auto jpeg = folder / "photo.jpg";
  {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(20, 120, 220));
    g.setColorAt(1, QColor(230, 140, 110));
    p.fillRect(photo.rect(), g);
    p.end();
    photo.save(QString::fromStdString(jpeg.string()), "JPG", 90);
  }
  const FrameTimes frame = board_frame_ms();
  bench::PaintReference reference(QSize(1300, 900));
  const double plain_ms = reference.frame_ms(20, bench::Timing::thread_cpu);
  const double peer = peer_frame_ms();
  InsertRun insert = insert_picture_run(jpeg);
  for (int i = 0; i < 2; ++i) {
    const InsertRun again = insert_picture_run(jpeg);
    insert.stall_ms = std::max(insert.stall_ms, again.stall_ms);
    insert.stall_wall_ms = std::max(insert.stall_wall_ms, again.stall_wall_ms);
  }
  const double inline_ms = inline_decode_ms(jpeg);
  // The stall's reference on its own clock: the decode straight on the thread, in CPU time.
  const double inline_cpu_ms = bench::on_thread_ms(
      [&] { benchmark::DoNotOptimize(scene::decode_picture(jpeg)); }, 3, bench::Timing::thread_cpu);
  const double idle_stall = idle_frame_stall_ms(insert.total_ms);
  std::printf(
      "board frame with 500 objects: %.2f ms UI thread CPU, %.2f ms wall (peer, the "
      "same objects with plain QPainter: %.2f ms)\n",
      frame.cpu_ms, frame.wall_ms, peer);
  std::printf(
      "4000 x 3000 JPEG shown after %.1f ms; longest UI turn %.2f ms CPU, %.2f ms wall "
      "(peers: decoded on the UI thread %.1f ms; longest turn of plain frames %.2f ms)\n",
      insert.total_ms, insert.stall_ms, insert.stall_wall_ms, inline_ms, idle_stall);
  std::printf("plain paint of the window %.2f ms; the decode on the thread %.1f ms CPU\n", plain_ms,
              inline_cpu_ms);
  bench::print_frame_vs_plain_paint("board_frame_ms", frame.cpu_ms, 8, plain_ms);
  // Today's figure of the decode on the thread: 75.6 ms CPU at load 30.
  bench::print_vs_reference("board_insert_ui_stall_ms", insert.stall_ms, 4, bench::kOnThread,
                            inline_cpu_ms, 75.6);
  std::filesystem::remove_all(folder);
  board_media_bench::run_goals();
  setup.app.run_until_idle();
  board_text_bench::run(setup.app);
  return 0;
}
