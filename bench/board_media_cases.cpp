// The board's embedded media, for board_bench: frames of a board with four live courseware pages
// and two playing 720p videos against the same board without them, and applying 1,000 shared
// records against plainly building the same object list.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "board_media_cases.hpp"
#include "board_window.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/scene/board.hpp"
#include "goal.hpp"
#include "reference.hpp"

namespace board_media_bench {
namespace {

using Clock = std::chrono::steady_clock;
using scene::Board;

using board_bench::thread_cpu_ms;

// A board in a window of its own under a manual clock. The members' order matters: the constructor
// fills `board` through a reference while it initialises `handle`, so `app` and `board` must be
// declared before it.
struct Setup {
  gui::App app{gui::AppOptions{.manual_clock = true}};
  gui::Entity<Board> board;
  gui::WindowHandle<Board> handle;
  Setup() : handle(board_bench::open_board_window(app, board)) {}
  template <class F>
  void with(F&& f) {
    app.update(board, [&](Board& b, Board::Cx& cx) { f(b, cx); });
  }
  const Board& b() const { return app.read(board); }
  // One poll and one frame the board asked for.
  void step() {
    // The poll comes before the notify and the draw, so whatever the media changed in this step is
    // in the frame drawn right after it.
    with([](Board& b, Board::Cx& cx) {
      b.media().poll(b, cx);
      cx.notify();
    });
    (void)app.update_window(handle, [](gui::Window& w, gui::App& a) { w.draw(a); });
  }
  // Tests `done` before each step, so a condition that already holds costs no frame. Between tests
  // it lets Qt handle events for up to 5 ms, then polls and draws. False means the limit passed
  // first.
  template <class P>
  bool wait(P done, int seconds = 60) {
    const auto give_up = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > give_up) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      step();
    }
    return true;
  }
  // The mean CPU time of the calling thread per frame, with Qt's events and the media poll
  // included but not time spent asleep or in other threads. The five steps before the first
  // reading keep warm-up out of the figure; `n` must be above 0.
  double frame_ms(int n) {
    for (int i = 0; i < 5; ++i) step();
    const double c0 = thread_cpu_ms();
    for (int i = 0; i < n; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      step();
    }
    return (thread_cpu_ms() - c0) / n;
  }
};

// A distinct, repeatable id for each `n`: its four bytes go into bytes 12 to 15, highest first, so
// 100000 (0x000186A0) gives 00 01 86 A0. The 0x40 in byte 6 is the version 4 mark of a UUID.
scene::Id id_of(std::uint32_t n) {
  scene::Id id;
  for (int i = 0; i < 4; ++i) id.bytes[12 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
  id.bytes[6] = 0x40;
  return id;
}

// Returns the milliseconds per frame with the media, or -1 when the clip cannot be made or the
// pages or videos are not ready in time. `peer_ms` is written once the clip exists, so it can be
// set even when the result is -1.
double media_frames(const std::filesystem::path& folder, double& peer_ms) {
  const auto package = folder / "package";
  std::filesystem::create_directories(package);
  std::ofstream(package / "index.html")
      << "<!doctype html><meta charset=utf-8><title>课件</title><body style='margin:0'>"
         "<canvas id=c width=1024 height=768></canvas><script>const g=c.getContext('2d');"
         "let t=0;(function f(){g.fillStyle=`hsl(${t++%360},60%,50%)`;g.fillRect(0,0,1024,768);"
         "requestAnimationFrame(f)})();pelu.connect({state(){return {t}}});</script>";
  const auto clip = folder / "clip.mp4";
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "testsrc=size=1280x720:rate=30:duration=20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
      "'" +
      clip.string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return -1;

  {
    // The peer: the same board with placeholders where the media lie.
    Setup peer;
    // Four placeholders in the top row and two at y 400, at x 20 and 330. This board and its app
    // are gone before the one with the media is made.
    peer.with([&](Board& b, Board::Cx& cx) {
      for (int i = 0; i < 6; ++i) {
        b.insert_object(
            scene::ImageContent{scene::Id::new_v4()}, "图", 300, 225,
            scene::Vec2{20.0f + 310.0f * static_cast<float>(i % 4), i < 4 ? 20.0f : 400.0f}, cx);
      }
      b.model.picked.reset();
    });
    peer_ms = peer.frame_ms(120);
  }
  Setup s;
  s.with([&](Board& b, Board::Cx& cx) {
    for (int i = 0; i < 4; ++i) {
      b.insert_object(
          scene::WebContent{"index.html", scene::CoursewarePackage{package.string(), false},
                            scene::Id::new_v4()},
          "课件", 300, 225, scene::Vec2{20.0f + 310.0f * static_cast<float>(i), 20}, cx);
    }
    b.model.picked.reset();
  });
  s.step();
  // The count is tested too, because `all_of` is true for an empty map and would end the wait
  // before any page had a host.
  if (!s.wait([&] {
        return s.b().embedded().page_hosts.size() == 4 &&
               std::ranges::all_of(s.b().embedded().page_hosts,
                                   [](const auto& e) { return !e.second.loading; });
      })) {
    return -1;
  }
  s.with([&](Board& b, Board::Cx& cx) {
    b.media().insert_video(b, clip, cx);
    b.media().insert_video(b, clip, cx);
    b.model.picked.reset();
    // Both videos go to y 400, below the pages, which end at 20 + 225 = 245; the first in the
    // map's order also moves to x 600.
    for (auto& [id, v] : b.embedded().videos) {
      auto& obj = *b.model.doc.objects.find_mut(id);
      obj.frame.position.y = 400;
      if (id == b.embedded().videos.begin()->first) obj.frame.position.x = 600;
    }
  });
  if (!s.wait([&] {
        return std::ranges::all_of(s.b().embedded().videos,
                                   [](const auto& e) { return e.second.state.ready; });
      })) {
    return -1;
  }
  // The second play pauses the first: start both players directly.
  for (const auto& [id, v] : s.b().embedded().videos)
    v.player->command(scene::video::VideoCommand::Play, 0);
  // Each video should have delivered more than three frames before the measurement, so that
  // starting up is not part of it.
  s.wait([&] {
    return std::ranges::all_of(s.b().embedded().videos,
                               [](const auto& e) { return e.second.frames_read > 3; });
  });
  // The difference of the two sums also covers the five warm-up steps inside `frame_ms`.
  std::uint64_t frames_before = 0;
  for (const auto& [id, v] : s.b().embedded().videos) frames_before += v.frames_read;
  const double ms = s.frame_ms(120);
  std::uint64_t frames_after = 0;
  for (const auto& [id, v] : s.b().embedded().videos) frames_after += v.frames_read;
  const auto shown = std::ranges::count_if(s.b().embedded().page_hosts,
                                           [](const auto& e) { return e.second.status.shown; });
  std::printf("during the measured frames: %llu video frames taken, %lld of 4 pages shown\n",
              static_cast<unsigned long long>(frames_after - frames_before),
              static_cast<long long>(shown));
  s.with([](Board& b, Board::Cx& cx) { b.media().suspend_media(cx); });
  return ms;
}

// Returns the mean CPU milliseconds of one apply over 20 rounds. The first apply is not timed: it
// fills the board, so the timed ones meet ids already there.
double shared_apply(double& peer_ms) {
  Setup s;
  std::vector<scene::SharedRecord> records;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // A grid of 40 to a row, by integer division: record 41 lies at (50, 40). The record ids run
    // from 1 to 1000 and the source ids from 100000, so they never coincide.
    records.push_back(
        {id_of(i + 1),
         scene::make_rect(static_cast<float>(i % 40) * 50, static_cast<float>(i / 40) * 40, 45, 35),
         0, 0, id_of(100000 + i), "课堂素材"});
  }
  s.with([&](Board& b, Board::Cx& cx) { b.apply_shared_objects(records, true, {}, cx); });
  const int n = 20;
  double total = 0;
  for (int round = 0; round < n; ++round) {
    // Every frame moves and the order changes before each apply, outside the timed part, so no
    // round repeats the list before it.
    for (auto& r : records) r.frame.position.x += 1;
    std::rotate(records.begin(), records.begin() + 7, records.end());  // a reorder each time
    const double c0 = thread_cpu_ms();
    s.with([&](Board& b, Board::Cx& cx) { b.apply_shared_objects(records, true, {}, cx); });
    total += thread_cpu_ms() - c0;
  }
  // The peer: building the same object list straight into a document.
  double peer = 0;
  for (int round = 0; round < n; ++round) {
    // The timed part takes in building the vector, assigning it and restoring the order; the
    // document is destroyed after the second reading.
    const double c0 = thread_cpu_ms();
    scene::SceneDocument doc;
    std::vector<scene::SceneObject> objects;
    objects.reserve(records.size());
    for (const auto& r : records) {
      objects.push_back({std::nullopt, r.title, scene::ImageContent{r.source}, r.id, r.frame});
    }
    doc.objects.assign(std::move(objects));
    doc.restore_order();
    peer += thread_cpu_ms() - c0;
  }
  peer_ms = peer / n;
  return total / n;
}

}  // namespace

void prepare() {
  // The last argument, 0, keeps a value the environment already has.
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  native::web::prepare_engine();
}

void run_goals() {
  const auto folder = std::filesystem::temp_directory_path() / "pelu-board-media-bench";
  std::filesystem::create_directories(folder);
  double frame_peer = 0;
  const double frame = media_frames(folder, frame_peer);
  // The same size as the board's window, and timed by thread CPU like the board's frames, so the
  // two can be compared.
  bench::PaintReference reference(QSize(1300, 900));
  const double plain_ms = reference.frame_ms(20, bench::Timing::thread_cpu);
  double apply_peer = 0;
  const double apply = shared_apply(apply_peer);
  std::printf(
      "board frame with 4 live pages and 2 playing 720p videos: %.2f ms UI thread CPU "
      "(peer, the same board with placeholders in their places: %.2f ms)\n",
      frame, frame_peer);
  std::printf(
      "1,000 shared records onto the board: %.2f ms (peer, the same list built straight "
      "into a document: %.2f ms)\n",
      apply, apply_peer);
  std::printf("plain paint of the window: %.2f ms UI thread CPU\n", plain_ms);
  // A failed run returns -1, which would pass as a very fast frame; 1e9 makes it miss the goal
  // instead.
  bench::print_frame_vs_plain_paint("board_frame_media_ms", frame < 0 ? 1e9 : frame, 12, plain_ms);
  bench::print_goal("shared_records_apply_ms", apply, 5, true);
  // The page package and the clip are deleted only now, when the board that used them has been
  // destroyed.
  std::filesystem::remove_all(folder);
}

}  // namespace board_media_bench
