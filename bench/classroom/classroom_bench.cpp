// The classroom window: a full frame at 1300 × 900 (the UI thread's CPU time) with every header
// button, the bottom bar, twelve overlapping material windows, permit notices and the star toast; a
// live class in which nothing changes, the room pushing an equal record on each of its renders
// while the clock ticks (frames drawn per clock second); and the program's classroom check from
// start to its first painted frame on a private X server. Then a board of thirty material windows
// with the tool column: one full frame of them with their control strips, and a window dragged by
// its title, from the pointer event to the frame that shows it moved.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/app/assets.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "goal.hpp"
#include "reference.hpp"
#ifdef PELU_BENCH_WINDOW_MOVE
#include "window_move.hpp"
#endif
#include "desktop/call_session/scripted_backend.hpp"
#include "spawn_timing.hpp"
#include "support/call/x_server.hpp"

namespace {

using namespace std::chrono_literals;
using classroom::ClassroomView;
using workspace::room::ClassroomRoomState;

ClassroomRoomState busy_teacher(int second) {
  ClassroomRoomState s;
  s.status_line = "课堂进行中 00:" + std::to_string(10 + second);
  s.notice_line = "请同学们打开课本第 12 页";
  s.recording_lines = 1080;
  s.recording_qualities = std::vector<workspace::room::RecordingQualityChoice>{
      {"720p", 720, true}, {"1080p", 1080, true}, {"4K", 2160, false}};
  s.connected = s.is_teacher = s.shared_room = s.operation_allowed = s.can_write_board = true;
  s.can_end_class = s.room_live = true;
  s.hand_state = 0;
  s.recording_switch = 1;
  s.media_action = 2;
  return s;
}

struct Window {
  gui::App app{{.manual_clock = true}};
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<ClassroomView> view;
  gui::WindowHandle<ClassroomView> handle;
  Window() {
    app.set_assets(::app::assets());
    media = app.new_entity<call_session::MediaSession>(
        [](call_session::MediaSession::Cx& cx) { return call_session::MediaSession(cx); });
    gui::WindowOptions o;
    o.size = {1300, 900};
    handle = app.open_window<ClassroomView>(o, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<ClassroomView>(
          [&](ClassroomView::Cx& cx) { return ClassroomView("三年级中文 · 第 5 课", media, cx); });
      return view;
    });
    app.run_until_parked();
  }
  std::uint64_t frames() {
    return *app.update_window(handle, [](gui::Window& w, gui::App&) { return w.frame_count(); });
  }
};

std::vector<double> frame_ms;
// The plain paint of the window beside each kind of frame, frame for frame, on the same clock.
std::vector<double> frame_plain_ms, windows_plain_ms, drag_plain_ms;
constexpr auto kOnThread = bench::Timing::thread_cpu;
double idle_ratio = -1;
std::vector<double> first_frames;

void BM_FullFrame(benchmark::State& state) {
  Window w;
  w.app.update(w.view, [](ClassroomView& v, ClassroomView::Cx& cx) {
    v.apply_room_state(busy_teacher(0), cx);
    v.permit_notices =
        std::vector<classroom::PermitNotice>{{"pen", "老师已授权你操作，可以写字、点课件了", true},
                                             {"mic-off", "老师已关闭你的麦克风", false}};
    v.star_shown_at = cx.foreground().now();
    v.popover = classroom::ClassroomPopover::RecordingQuality;
    cx.update(v.board, [](scene::Board& b, scene::Board::Cx& bcx) {
      for (int i = 0; i < 12; ++i)
        b.model.doc.insert_object(scene::ImageContent{}, "课件图片 " + std::to_string(i + 1),
                                  scene::make_rect(60.f + 70 * i, 40.f + 35 * i, 360, 240),
                                  std::nullopt);
      b.objects_changed(bcx);
    });
  });
  w.app.run_until_parked();
  bench::PaintReference reference(QSize(1300, 900));
  // The UI thread's own time: what the frame costs it, whatever else the shared machine runs.
  const auto thread_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  for (auto _ : state) {
    const double start = thread_ms();
    (void)w.app.update_window(w.handle, [](gui::Window& win, gui::App& a) {
      win.refresh();
      win.draw(a);
    });
    const double ms = thread_ms() - start;
    frame_ms.push_back(ms);
    frame_plain_ms.push_back(reference.frame_ms(1, kOnThread));
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_FullFrame)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

std::vector<double> windows_frame_ms, drag_frame_ms;

double thread_now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Thirty materials over the board in a 6 × 5 grid, overlapping their neighbours: PDFs (their
// page steppers), videos and pictures, the teacher's tools in hand.
void thirty_windows(Window& w) {
  w.app.update(w.view, [](ClassroomView& v, ClassroomView::Cx& cx) {
    v.apply_room_state(busy_teacher(0), cx);
    cx.update(v.board, [](scene::Board& b, scene::Board::Cx& bcx) {
      const auto pages = std::make_shared<const std::vector<scene::Vec2>>(8, scene::Vec2{595, 842});
      for (int i = 0; i < 30; ++i) {
        const scene::Rect r =
            scene::make_rect(20.f + 170 * (i % 6), 40.f + 150 * (i / 6), 200, 130);
        const std::string title = "材料 " + std::to_string(i + 1);
        if (i % 3 == 0)
          b.model.doc.insert_object(scene::PdfContent{pages, scene::Id::new_v4(), 0}, title, r,
                                    std::nullopt);
        else if (i % 3 == 1)
          b.model.doc.insert_object(scene::VideoContent{}, title, r, std::nullopt);
        else
          b.model.doc.insert_object(scene::ImageContent{}, title, r, std::nullopt);
      }
      b.objects_changed(bcx);
    });
  });
  w.app.run_until_parked();
}

void BM_MaterialWindowsFrame(benchmark::State& state) {
  Window w;
  thirty_windows(w);
  bench::PaintReference reference(QSize(1300, 900));
  for (auto _ : state) {
    const double start = thread_now_ms();
    (void)w.app.update_window(w.handle, [](gui::Window& win, gui::App& a) {
      win.refresh();
      win.draw(a);
    });
    const double ms = thread_now_ms() - start;
    windows_frame_ms.push_back(ms);
    windows_plain_ms.push_back(reference.frame_ms(1, kOnThread));
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_MaterialWindowsFrame)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_WindowDrag(benchmark::State& state) {
  Window w;
  thirty_windows(w);
  gui::TestDriver driver(w.app, w.handle);
  driver.draw();
  // The topmost window's title group, pressed near its left end.
  const auto title = driver.bounds(gui::ElementId("material-title", 29));
  if (!title) {
    state.SkipWithError("no window title");
    return;
  }
  gui::Point at{title->origin.x + 30, title->origin.y + title->size.height / 2};
  driver.mouse_down(at);
  driver.draw();
  const scene::Board& board = w.app.read(w.app.read(w.view).board);
  if (!std::holds_alternative<scene::gesture::MoveOne>(board.model.gesture)) {
    state.SkipWithError("the title press started no move");
    return;
  }
  bench::PaintReference reference(QSize(1300, 900));
  int step = 0;
  for (auto _ : state) {
    at.x += (step++ % 20 < 10) ? 3 : -3;
    // The move's own redraw runs while the event is taken in; only when none came is a frame
    // drawn here.
    const std::uint64_t before = w.frames();
    const double start = thread_now_ms();
    driver.mouse_move(at, gui::MouseButton::Left);
    if (w.frames() == before) driver.draw();
    const double ms = thread_now_ms() - start;
    drag_frame_ms.push_back(ms);
    drag_plain_ms.push_back(reference.frame_ms(1, kOnThread));
    state.SetIterationTime(ms / 1000);
  }
  driver.mouse_up(at);
}
BENCHMARK(BM_WindowDrag)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

// The room as the classroom's owner: it draws the classroom and, from inside its own render,
// pushes the record, whose class timer changes once a clock second.
struct Room {
  gui::Entity<ClassroomView> view;
  int second = 0;
  gui::AnyElement render(gui::Window&, gui::Context<Room>& cx) {
    cx.update(view, [&](ClassroomView& v, ClassroomView::Cx& vcx) {
      v.apply_room_state(busy_teacher(second), vcx);
    });
    return gui::into_element(gui::div().size_full().child(gui::into_element(view)));
  }
};

void BM_IdleClass(benchmark::State& state) {
  for (auto _ : state) {
    gui::App app({.manual_clock = true});
    app.set_assets(::app::assets());
    auto media = app.new_entity<call_session::MediaSession>(
        [](call_session::MediaSession::Cx& cx) { return call_session::MediaSession(cx); });
    gui::Entity<Room> room;
    gui::WindowOptions o;
    o.size = {1300, 900};
    auto handle = app.open_window<Room>(o, [&](gui::Window&, gui::App& a) {
      auto view = a.new_entity<ClassroomView>(
          [&](ClassroomView::Cx& cx) { return ClassroomView("三年级中文 · 第 5 课", media, cx); });
      room = a.new_entity<Room>(Room{view, 0});
      return room;
    });
    app.run_until_parked();
    const auto frames = [&] {
      return *app.update_window(handle, [](gui::Window& w, gui::App&) { return w.frame_count(); });
    };
    const auto start = frames();
    for (int s = 1; s <= 10; ++s) {
      for (int step = 0; step < 10; ++step) app.advance_clock(100ms);
      app.update(room, [s](Room& r, gui::Context<Room>& cx) {
        r.second = s;
        cx.notify();
      });
      app.run_until_parked();
    }
    idle_ratio = static_cast<double>(frames() - start) / 10.0;
    state.counters["frames_per_tick"] = idle_ratio;
  }
}
BENCHMARK(BM_IdleClass)->Iterations(1)->Unit(benchmark::kMillisecond);

// Milliseconds from spawning the program until it reports its first painted frame.
double first_frame(const std::string& display) {
  std::vector<std::string> env_text = {"PATH=" + std::string(std::getenv("PATH")),
                                       "QT_QPA_PLATFORM=xcb",
                                       "QT_XCB_GL_INTEGRATION=none",
                                       "DISPLAY=" + display,
                                       "WEXA_BENCH_FIRST_FRAME=1",
                                       "HOME=" + std::filesystem::temp_directory_path().string()};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
    env_text.push_back("XDG_RUNTIME_DIR=" + std::string(runtime));
  return bench::ms_until_mark(PELUCLASS_PATH, {"--classroom-ui-smoke"}, std::move(env_text),
                              "FIRST_FRAME");
}

void BM_FirstFrameOnX(benchmark::State& state) {
  testing_support::XServer x;
  if (!x.ready()) {
    state.SkipWithError("no X server");
    return;
  }
  for (auto _ : state) {
    const double ms = first_frame(x.name());
    if (ms < 0) {
      state.SkipWithError("no first frame");
      return;
    }
    first_frames.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_FirstFrameOnX)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A call of two with both cameras reported, two tiles (the column lists everyone) and two stage
// windows; with pictures each frame brings both users a new 640 x 360 image, as 30 fps video does.
std::vector<double> call_frame_ms[2];
std::vector<double> remote_frame_ms;  // a held picture until its tile is painted

void call_of_two(Window& w) {
  auto backend = std::make_shared<call_session::testing::ScriptedBackend>();
  backend->script = {{"phase", 2},
                     {"mic", true},
                     {"camera", true},
                     {"remotePresent", true},
                     {"remoteUser", "u-other"},
                     {"remoteAudio", true},
                     {"remoteVideo", true},
                     {"rtt", 60}};
  w.app.update(w.view, [](ClassroomView& v, ClassroomView::Cx& cx) {
    v.apply_room_state(busy_teacher(0), cx);
    v.media_room = "room-1";
    v.show_placed_videos = true;
    cx.update(v.board, [](scene::Board& b, scene::Board::Cx& bcx) {
      for (int i = 0; i < 2; ++i)
        b.model.doc.windows.push_back(
            {base::json::Json{{"roomKey", "room-1"}, {"userId", i == 0 ? "u-own" : "u-other"}},
             scene::Id::new_v4(), scene::make_rect(300.f + 330 * i, 150, 320, 320)});
      b.objects_changed(bcx);
    });
  });
  w.app.update(w.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    m.user_id = "u-own";
    m.room = "room-1";
    m.call_id = "room-1";
    m.call = call_session::CallParts{"trtc", backend, nullptr};
    m.apply_status(cx);
    m.camera.health = media_diagnostics::CameraHealth::Live;
  });
  w.app.run_until_parked();
}

void BM_CallFrame(benchmark::State& state) {
  const bool pictures = state.range(0) != 0;
  Window w;
  call_of_two(w);
  std::vector<std::uint8_t> pixels(640 * 360 * 4);
  std::uint64_t sequence = 0;
  for (auto _ : state) {
    if (pictures) {
      ++sequence;
      std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(sequence * 7));
      w.app.update(w.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
        for (const char* user : {"u-own", "u-other"})
          m.frames[{"room-1", user}] = {
              sequence,
              gui::ImageData::from_pixels(pixels, 640, 360, gui::ImageData::Format::Bgra)};
        cx.notify();
      });
    }
    // From the moment the session holds the new pictures: what the notice wakes, then the frame.
    const double held = thread_now_ms();
    w.app.run_until_idle();
    const double start = thread_now_ms();
    (void)w.app.update_window(w.handle, [](gui::Window& win, gui::App& a) {
      win.refresh();
      win.draw(a);
    });
    const double end = thread_now_ms();
    const double ms = end - start;
    call_frame_ms[pictures ? 1 : 0].push_back(ms);
    if (pictures) remote_frame_ms.push_back(end - held);
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_CallFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!frame_ms.empty())
    bench::print_frame_vs_plain_paint("classroom_frame_ms", median(frame_ms), 8,
                                      median(frame_plain_ms));
  if (idle_ratio >= 0) bench::print_goal("classroom_idle_frames_per_tick", idle_ratio, 1, true);
  if (!first_frames.empty())
    bench::print_goal("classroom_first_frame_ms", median(first_frames), 400, true);
  if (!drag_frame_ms.empty())
    bench::print_frame_vs_plain_paint("window_drag_frame_ms", median(drag_frame_ms), 16.7,
                                      median(drag_plain_ms));
  if (!windows_frame_ms.empty())
    bench::print_frame_vs_plain_paint("material_windows_frame_ms", median(windows_frame_ms), 8,
                                      median(windows_plain_ms));
  if (!call_frame_ms[0].empty() && !call_frame_ms[1].empty())
    bench::print_goal("call_pictures_frame_ratio",
                      median(call_frame_ms[1]) / median(call_frame_ms[0]), 1.5, true);
  if (!remote_frame_ms.empty())
    bench::print_goal("remote_frame_to_tile_ms", median(remote_frame_ms), 33, true);
#ifdef PELU_BENCH_WINDOW_MOVE
  // 1e9 stands for a run that could not measure.
  const auto moves = bench::classroom::window_move_times(20);
  std::vector<double> seen = moves ? moves->move_ms : std::vector<double>{};
  std::sort(seen.begin(), seen.end());
  const double p95 = seen.empty() ? 1e9 : seen[std::min(seen.size() - 1, seen.size() * 95 / 100)];
  if (moves) {
    std::printf(
        "window moves seen by the student: median %.1f ms, p95 %.1f ms; the insert beside them "
        "%.1f ms\n",
        median(moves->move_ms), p95, moves->insert_seen_ms);
  }
  bench::print_goal("window_move_seen_p95_ms", p95, 1000, true);
#endif
  return 0;
}
