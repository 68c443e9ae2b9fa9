// The library screen at 1300 x 900 against the local classroom service: one full frame of a
// grid of 500 materials with their thumbnails, and one keystroke in the search box over 2,000
// materials until the next frame is drawn (the filter, lower-casing and sort run at render);
// the viewer's page turn on the test PDF until the new page is applied, with the UI thread's
// longest stall while it opens and turns; one frame per pointer move while an item is dragged
// across a preparation of 200 items; a PDF card's first page (of 20) rendered by the client,
// with the UI thread's longest stall meanwhile.
#include <stdlib.h>
#include <time.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/library/pdf_card.hpp"
#include "desktop/pdf/pdf.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "reference.hpp"
#include "rounds.hpp"
#include "support/pdf_fixture.hpp"

namespace {

using library::LibraryView;
using Json = nlohmann::ordered_json;

// A course for each measurement, so that a screen's list holds only the materials seeded for it.
// The viewer and card measurements rely on this: they take assets[0] without looking for a name.
constexpr const char* kGridCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";
constexpr const char* kSearchCourse = "1c7f9b4e-2d3e-4f60-9bac-1d2e3f4a5b6c";
constexpr const char* kViewerCourse = "2d8a0c5f-3e4f-4a71-8cbd-2e3f4a5b6c7d";
constexpr const char* kPdfCardCourse = "3e9b1d6a-4f5a-4b82-9dce-3f4a5b6c7d8e";
// With 500 materials in the grid, a picture is shared by about five of them, so the grid holds far
// fewer decoded images than cards.
constexpr int kDistinctPictures = 100;
// Today's figures of the work done straight on the thread, the stalls' references, at load 35:
// the test PDF's page at the viewer's size, and the 20-page PDF's card picture.
constexpr double kPageOnThreadQuietMs = 49.5;
constexpr double kCardOnThreadQuietMs = 1.04;

// Two lower-case digits a byte, high half first, so 0xAF becomes "af"; the PDF's raw bytes can
// then travel inside a JSON string. The loop variable is unsigned because a signed char above 0x7F
// would shift to a negative index into the digits.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Reads the clock anew at each call, so two calls with the same start differ slightly. The steady
// clock keeps a change of the system time out of the figures.
double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The two handles a measurement needs: the window to draw and send input to, the view to read and
// change the state behind it.
struct Screen {
  gui::AnyWindowHandle window;
  gui::Entity<LibraryView> view;
};

// Opens the window and lets it settle, so that no loading work falls into the figures taken
// afterwards. A library that is absent, or a task still busy once the app is idle, ends the run
// with the view's own status text.
Screen open_screen(gui::App& app, const control::ControlClient& client, const std::string& tenant,
                   const char* course) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  Screen s;
  // The callback fills s.view while the window is being built; the handle is kept because the
  // reads below and the later measurements go through it.
  s.window = app.open_window<LibraryView>(options, [&](gui::Window&, gui::App& a) {
    s.view = a.new_entity<LibraryView>([&](LibraryView::Cx& cx) {
      return LibraryView::make(client, tenant, course, "基准课程", cx);
    });
    return s.view;
  });
  if (!app.run_until_idle(std::chrono::seconds(60))) throw std::runtime_error("load hung");
  const LibraryView& v = app.read(s.view);
  if (!v.catalogue.library || v.task.busy)
    throw std::runtime_error("library not loaded: " + v.task.status);
  return s;
}

// Times one draw of the whole window. The notify marks the view as changed before the clock
// starts, so its cost stays out of the figure.
double frame_ms(gui::App& app, const Screen& s) {
  app.update(s.view, [](LibraryView&, LibraryView::Cx& cx) { cx.notify(); });
  const auto start = std::chrono::steady_clock::now();
  (void)app.update_window(s.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
  return ms_since(start);
}

// Distinct pictures of a thumbnail's largest size, shared round-robin by the versions.
void give_thumbnails(gui::App& app, const Screen& s) {
  std::vector<gui::Image> pictures;
  for (int i = 0; i < kDistinctPictures; ++i) {
    QImage image(480, 360, QImage::Format_ARGB32);
    // Hues go up in steps of 3, from 0 to 297 for the 100 pictures, so the remainder by 360 never
    // wraps and no two pictures have the same colour.
    image.fill(QColor::fromHsv(i * 3 % 360, 120, 220));
    pictures.push_back(gui::ImageData::from_qimage(image));
  }
  app.update(s.view, [&](LibraryView& v, LibraryView::Cx& cx) {
    // The index moves on only for materials that have a current version. The 101st of them gets
    // the first picture again.
    std::size_t i = 0;
    for (const auto& asset : v.catalogue.library->assets)
      if (asset.current_version_id)
        v.catalogue.thumbnails[*asset.current_version_id] = pictures[i++ % pictures.size()];
    cx.notify();
  });
}

// The viewer and the PDF card share this type. For the viewer turn_ms is the median of its page
// turns; for the card it is the single time from the loaded list to the picture. In both, stall_ms
// is the longest single slice of UI-thread work.
struct ViewerFigures {
  double turn_ms = 0;
  double stall_ms = 0;
};

// Runs the UI thread's ready work in slices until `done`; the longest slice is a stall.
// The longest slice of each kind: applying results, and drawing frames.
double g_longest_work = 0, g_longest_frame = 0;
// The most UI-thread CPU time one slice took: on a loaded machine a long slice can be mostly
// time the thread waited to be scheduled.
double g_most_cpu = 0;

// A running total for the calling thread, so a slice's cost is the difference of two readings: 2 s
// and 500,000 ns give 2000.5 ms. Time spent asleep or waiting for a core does not advance it.
double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds this thread has spent runnable but waiting for a core, from the kernel's
// scheduler statistics (0 where they cannot be read): the longest slice split into work,
// waiting for a core, and the rest (blocked: a lock, a page from disk).
double runqueue_wait_ms() {
  std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
  if (!f) return 0;
  unsigned long long run = 0, wait = 0;
  if (std::fscanf(f, "%llu %llu", &run, &wait) != 2) wait = 0;
  std::fclose(f);
  return static_cast<double>(wait) / 1e6;
}

// One slice's elapsed time and its two known parts. A slice of 12 ms with 3 ms of CPU and 8 ms of
// waiting for a core leaves 1 ms in which the thread was blocked.
struct Slice {
  double wall_ms = 0, cpu_ms = 0, runqueue_ms = 0;
};
Slice g_worst_slice;

// cpu0 and wait0 are the running totals read at the slice's start. The wall time is taken first,
// so reading the counters here does not lengthen it, and they are read again only when the slice
// is a new longest one.
void note_slice(std::chrono::steady_clock::time_point start, double cpu0, double wait0) {
  const double wall = ms_since(start);
  if (wall > g_worst_slice.wall_ms)
    g_worst_slice = {wall, thread_cpu_ms() - cpu0, runqueue_wait_ms() - wait0};
}

// Alternates two slices, ready work and a draw, and times them separately so that a stall can be
// put down to one or the other. `stall` is only ever raised, so a caller can carry a maximum
// through several calls. If `done` already holds, nothing runs and nothing is drawn.
template <class Done>
void run_until(gui::App& app, const Screen& s, double& stall, Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    // The limit is checked between slices: it catches a result that never arrives, but cannot
    // interrupt a slice that does not return.
    if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("viewer hung");
    auto start = std::chrono::steady_clock::now();
    double cpu = thread_cpu_ms();
    double wait = runqueue_wait_ms();
    app.run_until_parked();
    note_slice(start, cpu, wait);
    g_most_cpu = std::max(g_most_cpu, thread_cpu_ms() - cpu);
    g_longest_work = std::max(g_longest_work, ms_since(start));
    stall = std::max(stall, ms_since(start));
    // The start and both counters are taken afresh, otherwise the draw would be charged with the
    // work slice before it.
    start = std::chrono::steady_clock::now();
    cpu = thread_cpu_ms();
    wait = runqueue_wait_ms();
    (void)app.update_window(s.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
    note_slice(start, cpu, wait);
    g_most_cpu = std::max(g_most_cpu, thread_cpu_ms() - cpu);
    g_longest_frame = std::max(g_longest_frame, ms_since(start));
    stall = std::max(stall, ms_since(start));
    // Leaves background threads a moment to produce their result instead of spinning. The pause
    // belongs to no slice, so it is not a stall, but it does count in a page turn's total time.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

ViewerFigures viewer_figures(gui::App& app, const Screen& s) {
  using library::shown::Pdf;
  ViewerFigures out;
  // Looks the state up again at each call, since the view may replace it between slices. The
  // result is null while no viewer is open or while it shows something other than a PDF.
  const auto pdf = [&]() -> const Pdf* {
    const auto& v = app.read(s.view);
    return v.preview.viewer ? std::get_if<Pdf>(&v.preview.viewer->shown) : nullptr;
  };
  auto start = std::chrono::steady_clock::now();
  double cpu = thread_cpu_ms(), wait = runqueue_wait_ms();
  // Opening runs directly in this update, outside run_until, so it is timed here as a slice of its
  // own. Without that, a render done inside open_viewer would be missing from the stall.
  app.update(s.view, [](LibraryView& v, LibraryView::Cx& cx) {
    v.open_viewer(v.catalogue.library->assets[0], cx);
  });
  out.stall_ms = ms_since(start);
  note_slice(start, cpu, wait);
  // The first page must be there before the turns begin, because a turn is recognised by its
  // picture differing from the previous one.
  run_until(app, s, out.stall_ms, [&] { return pdf() && pdf()->image; });
  std::vector<double> turns;
  for (int i = 0; i < 24; ++i) {
    // A copy, not a reference: the view's own image is what the turn replaces.
    const gui::Image before = pdf()->image;
    // Down to the last page and back up.
    const char* key = (i / 3) % 2 == 0 ? "pagedown" : "pageup";
    start = std::chrono::steady_clock::now();
    cpu = thread_cpu_ms();
    wait = runqueue_wait_ms();
    app.update(s.view, [&](LibraryView& v, LibraryView::Cx& cx) { (void)v.viewer_key(key, cx); });
    note_slice(start, cpu, wait);
    out.stall_ms = std::max(out.stall_ms, ms_since(start));
    // The turn ends when the new picture is in the view's state. The check comes after the draw
    // and the pause, so both are part of the time; run_until keeps its own start and leaves this
    // one alone.
    run_until(app, s, out.stall_ms, [&] { return pdf()->image != before; });
    turns.push_back(ms_since(start));
  }
  out.turn_ms = bench::median(turns);
  return out;
}

// From the loaded list to the PDF card's own first page, the longest UI-thread stall meanwhile.
ViewerFigures pdf_card_figures(gui::App& app, const control::ControlClient& client,
                               const std::string& tenant) {
  // The window is opened here and not through open_screen, which waits until the app is idle: by
  // then the card's picture could be done before the clock starts.
  gui::WindowOptions options;
  options.size = {1300, 900};
  Screen s;
  s.window = app.open_window<LibraryView>(options, [&](gui::Window&, gui::App& a) {
    s.view = a.new_entity<LibraryView>([&](LibraryView::Cx& cx) {
      return LibraryView::make(client, tenant, kPdfCardCourse, "基准课程", cx);
    });
    return s.view;
  });
  ViewerFigures out;
  // Stalls while the list itself loads go into a variable that is thrown away, so the reported
  // stall covers the picture alone.
  double unused = 0;
  run_until(app, s, unused, [&] { return app.read(s.view).catalogue.library.has_value(); });
  const auto start = std::chrono::steady_clock::now();
  // A missing entry means the picture is still awaited; an entry holding no image means that
  // drawing it failed, which ends the run at once instead of after the limit. The emptiness check
  // comes first because assets[0] needs an element.
  run_until(app, s, out.stall_ms, [&] {
    const LibraryView& v = app.read(s.view);
    if (v.catalogue.library->assets.empty() || !v.catalogue.library->assets[0].current_version_id)
      return false;
    const auto found =
        v.catalogue.thumbnails.find(*v.catalogue.library->assets[0].current_version_id);
    if (found != v.catalogue.thumbnails.end() && !found->second)
      throw std::runtime_error("the PDF card has no picture");
    return found != v.catalogue.thumbnails.end();
  });
  out.turn_ms = ms_since(start);
  // The window is closed and its remaining work run off here, so that none of it falls into the
  // on-thread render timed next.
  app.close_window(s.window);
  app.run_until_idle();
  return out;
}

// The viewer's page render of the test PDF done straight on the thread: what a stall would be
// without the background render.
double viewer_page_on_thread_ms() {
  cloud_scene::PdfDocument document;
  const std::string_view bytes = pdf::test_pdf_bytes();
  document.source = pdf::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  auto pages = pdf::open_checked(document.source);
  if (!pages || pages->empty()) throw std::runtime_error("the test PDF does not open");
  document.pages = std::move(*pages);
  return bench::on_thread_ms([&] {
    if (!library::render_viewer_page(document, 0)) throw std::runtime_error("no page rendered");
  });
}

// Puts a made-up preparation straight into the editor, starts a drag with real input events, and
// times the handling of each pointer move together with the frame that follows it.
double prep_drag_frame(gui::App& app, const Screen& s) {
  app.update(s.view, [](LibraryView& v, LibraryView::Cx& cx) {
    library::Preparation p;
    p.id = "33333333-4444-4555-8666-777777777777";
    p.title = "两百项";
    for (auto stage : {library::LessonStage::warmup, library::LessonStage::review,
                       library::LessonStage::teach, library::LessonStage::wrapup}) {
      model::preparation::Stage plan;
      plan.kind = stage;
      plan.minutes = 10;
      p.stages.push_back(plan);
    }
    for (int i = 0; i < 200; ++i) {
      library::Item item;
      item.id = "item-" + std::to_string(i);
      item.label = "条目 " + std::to_string(i);
      // Fills the four stages evenly: items 0 to 49 get the value 0, 150 to 199 get 3; item 120,
      // for example, gets 2.
      item.stage = static_cast<library::LessonStage>(i / 50);
      p.items.push_back(std::move(item));
    }
    // The saved text is made before the draft is moved away, since p is empty of its items
    // afterwards. Both come from the same preparation, so the editor starts with no difference
    // between them.
    v.editor.saved = library::draft_json(p);
    v.editor.draft = std::move(p);
    cx.notify();
  });
  std::optional<gui::Bounds> from, pane;
  {
    // The rows have no bounds until a frame has laid them out, hence the draw first. The driver is
    // confined to this block; the bounds are copied out and outlive it.
    gui::TestDriver driver(app, s.window);
    driver.draw();
    from = driver.bounds(gui::ElementId("prep-item-item-0"));
    pane = driver.bounds(gui::ElementId("preparation-scroll"));
  }
  if (!from || !pane) throw std::runtime_error("no preparation rows");
  // The pointer's events straight into the window, as the platform hands them over.
  const auto send = [&](const gui::InputEvent& e) {
    (void)app.update_window(s.window, [&](gui::Window& w, gui::App& a) { w.dispatch_input(e, a); });
  };
  // A point a little inside the first row, so that the press lands on the item and not on its
  // edge.
  const gui::Point start{from->origin.x + 14, from->origin.y + 14};
  // The pointer first arrives with no button held, then presses; the moves that carry the held
  // button come afterwards and turn the press into a drag.
  send(gui::MouseMoveEvent{start, std::nullopt, {}});
  send(gui::MouseDownEvent{start, gui::MouseButton::Left, {}, 1});
  std::vector<double> frames;
  for (int step = 1; step <= 120; ++step) {
    // Two sweeps down the pane, staying 40 short of its height. With a pane 640 high a step is 10:
    // step 59 is 590 below the start, step 60 jumps back to it and the second sweep begins.
    const float y = start.y + static_cast<float>(step % 60) * (pane->size.height - 40) / 60;
    const auto t = std::chrono::steady_clock::now();
    send(gui::MouseMoveEvent{{start.x + 3, y}, gui::MouseButton::Left, {}});
    (void)app.update_window(s.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
    // The first five moves, in which the drag gets going, are left out, so the median is taken
    // over 115 frames.
    if (step > 5) frames.push_back(ms_since(t));
  }
  // Asked while the button is still held, because the escape and release below end the gesture.
  // Without this check a press that never became a drag would pass as a fast result. A window that
  // cannot be reached counts as no drag.
  const bool dragging =
      app.update_window(s.window,
                        [](gui::Window& w, gui::App&) { return w.active_drag().has_value(); })
          .value_or(false);
  send(gui::KeyDownEvent{{"escape", {}}, false, ""});
  send(gui::MouseUpEvent{start, gui::MouseButton::Left, {}});
  if (!dragging) throw std::runtime_error("the item was not dragged");
  return bench::median(frames);
}

}  // namespace

// The screens are measured one after another, each window closed and its work run off before the
// next opens, so that they do not disturb each other. An exception ends the run with status 1;
// figures already printed stay.
int main() {
  int status = 0;
  try {
    // A writable array, because mkdtemp writes the chosen name into it. HOME is pointed there
    // before the service and the app start, so that the run does not depend on the user's own
    // files; a Qt platform set from outside is kept.
    char folder[] = "/tmp/library-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    ::setenv("HOME", folder, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing_support::LocalService service(std::vector<std::string>{});
    service.assets(Json{{"pageSize", 200}, {"seed", {{"count", 500}, {"courseId", kGridCourse}}}});
    service.assets(Json{{"seed", {{"count", 2000}, {"courseId", kSearchCourse}}}});
    service.assets(Json{{"add", Json::array({{{"courseId", kViewerCourse},
                                              {"name", "课堂测试.pdf"},
                                              {"kind", "pdf"},
                                              {"originalHex", hex(pdf::test_pdf_bytes())}}})}});
    // Kept for the whole run: the same bytes are uploaded for the card and later rendered on the
    // thread, so both figures concern the same document.
    const auto twenty = test_pdf::filled(std::vector<test_pdf::Rgb>(20, {0.2, 0.4, 0.8}), 595, 842);
    service.assets(Json{
        {"add", Json::array({{{"courseId", kPdfCardCourse},
                              {"name", "二十页.pdf"},
                              {"kind", "pdf"},
                              {"thumbnail", "no picture"},
                              {"originalHex", hex({reinterpret_cast<const char*>(twenty.data()),
                                                   twenty.size()})}}})}});
    auto client = control::ControlClient::create(service.address(), control::ClientOptions{});
    if (!client || !control::dev_login(*client, "teacher")) throw std::runtime_error("no sign-in");

    gui::App app;
    app.set_assets(::app::assets());
    Screen grid = open_screen(app, *client, service.tenant(), kGridCourse);
    give_thumbnails(app, grid);
    // Five frames are drawn unrecorded, so that first-time costs such as filling caches do not
    // enter the median.
    for (int warm = 0; warm < 5; ++warm) (void)frame_ms(app, grid);
    std::vector<double> frames;
    for (int i = 0; i < 60; ++i) frames.push_back(frame_ms(app, grid));
    const double grid_ms = bench::median(frames);
    bench::PaintReference reference(QSize(1300, 900));
    // The plain paint is measured straight after the grid, so that both meet much the same load on
    // the machine; the search and the drag get references of their own for the same reason.
    const double grid_reference_ms = reference.frame_ms(60);
    app.close_window(grid.window);
    app.run_until_idle();

    Screen search = open_screen(app, *client, service.tenant(), kSearchCourse);
    for (int warm = 0; warm < 5; ++warm) (void)frame_ms(app, search);
    // Keystrokes typed and taken back: "素材 1", "素材 12", … each one frame.
    const std::vector<std::string> typed = {"素",     "素材",  "素材 ", "素材 1", "素材 12",
                                            "素材 1", "素材 ", "素材",  "素",     ""};
    // Until the frame is drawn; what the keystroke leaves pending runs afterwards, off the clock.
    std::vector<double> keys;
    // Six rounds of ten texts give 60 keystrokes. A round ends on the empty text and the next
    // begins with one character, so the text changes every time and no keystroke is a repeat.
    for (int round = 0; round < 6; ++round) {
      for (const auto& text : typed) {
        const auto start = std::chrono::steady_clock::now();
        app.update(app.read(search.view).catalogue.search,
                   [&](library::TextInput& t, library::TextInput::Cx& c) { t.set_text(text, c); });
        (void)app.update_window(search.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
        keys.push_back(ms_since(start));
        app.run_until_parked();
      }
    }
    const double key_ms = bench::median(keys);
    const double key_reference_ms = reference.frame_ms(60);
    // The last keystroke emptied the search box, so this single frame shows the unfiltered list;
    // it tells how much of a keystroke's time is drawing alone.
    const double idle_ms = frame_ms(app, search);
    std::printf("500 materials with thumbnails at 1300 x 900: median frame %.2f ms of %zu\n",
                grid_ms, frames.size());
    std::printf(
        "search over 2,000 materials: median keystroke to frame %.2f ms of %zu "
        "(an unchanged frame of the same screen %.2f ms)\n",
        key_ms, keys.size(), idle_ms);
    std::printf("plain paint of the window: %.2f ms beside the grid, %.2f ms beside the search\n",
                grid_reference_ms, key_reference_ms);
    bench::print_frame_vs_plain_paint("library_grid_frame_ms", grid_ms, 8, grid_reference_ms);
    bench::print_frame_vs_plain_paint("library_search_keystroke_ms", key_ms, 8, key_reference_ms);
    app.close_window(search.window);
    app.run_until_idle();

    Screen viewer = open_screen(app, *client, service.tenant(), kViewerCourse);
    const ViewerFigures figures = viewer_figures(app, viewer);
    // The same page rendered on this machine in this run; it serves as the reference for both the
    // page turn and the stall.
    const double page_on_thread_ms = viewer_page_on_thread_ms();
    std::printf(
        "viewer on the 4-page test PDF: median page turn to the new page %.2f ms, longest "
        "UI-thread stall while opening and turning %.2f ms (longest work %.2f ms, longest "
        "frame %.2f ms; the most UI-thread CPU time in one %.2f ms)\n",
        figures.turn_ms, figures.stall_ms, g_longest_work, g_longest_frame, g_most_cpu);
    std::printf("the page rendered straight on the thread: %.2f ms\n", page_on_thread_ms);
    std::printf(
        "the longest UI-thread slice: %.2f ms, of it %.2f ms of UI-thread CPU and %.2f ms "
        "runnable but waiting for a core\n",
        g_worst_slice.wall_ms, g_worst_slice.cpu_ms, g_worst_slice.runqueue_ms);
    bench::print_vs_reference("viewer_page_turn_ms", figures.turn_ms, 100, bench::kOnThread,
                              page_on_thread_ms, kPageOnThreadQuietMs);
    bench::print_vs_reference("viewer_ui_stall_ms", figures.stall_ms, 8, bench::kOnThread,
                              page_on_thread_ms, kPageOnThreadQuietMs);
    // The drag uses the same window, so the viewer is closed before the preparation is put in.
    app.update(viewer.view, [](LibraryView& v, LibraryView::Cx& cx) { v.close_viewer(cx); });
    const double drag_ms = prep_drag_frame(app, viewer);
    const double drag_reference_ms = reference.frame_ms(60);
    std::printf(
        "an item dragged across a preparation of 200 items: median frame per move %.2f ms\n",
        drag_ms);
    bench::print_frame_vs_plain_paint("prep_drag_frame_ms", drag_ms, 8, drag_reference_ms);
    app.close_window(viewer.window);
    app.run_until_idle();

    const ViewerFigures card = pdf_card_figures(app, *client, service.tenant());
    // The card's first page drawn straight on the thread.
    const double card_on_thread_ms = bench::on_thread_ms([&] {
      if (!library::pdf_first_page_picture(twenty)) throw std::runtime_error("no card picture");
    });
    std::printf(
        "a 20-page PDF's card without a service thumbnail: its first page drawn by the client "
        "%.2f ms after the list, longest UI-thread stall meanwhile %.2f ms\n",
        card.turn_ms, card.stall_ms);
    std::printf("the card's first page drawn straight on the thread: %.2f ms\n", card_on_thread_ms);
    bench::print_vs_reference("pdf_card_thumbnail_ms", card.turn_ms, 150, bench::kOnThread,
                              card_on_thread_ms, kCardOnThreadQuietMs);
    bench::print_vs_reference("pdf_card_ui_stall_ms", card.stall_ms, 8, bench::kOnThread,
                              card_on_thread_ms, kCardOnThreadQuietMs);
    // Taking the error code keeps a folder that cannot be removed from throwing and turning a
    // finished run into a failure.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "library_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
