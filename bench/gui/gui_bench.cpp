// Layout of a 1,000-element tree, a full product-sized frame, what a re-render with nothing
// changed costs in text shaping, and the first raster of the program's line icons.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "desktop/app/asset_table.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/gui.hpp"
#include "goal.hpp"
#include "reference.hpp"
#include "rounds.hpp"

namespace {

using namespace gui;

// 1,000 nodes: 40 rows of 24 cells (fixed, growing and measured leaves) under a column.
LayoutId build_tree(LayoutEngine& e) {
  // Children are requested before their parent, because a parent takes the ids of its children;
  // the column comes last and is the root.
  Style row;
  row.display = Display::Flex;
  row.direction = FlexDirection::Row;
  row.gap_x = px(4);
  row.align_items = AlignItems::Center;
  row.padding = Edges<Length>::all(px(2));
  Style fixed;
  fixed.display = Display::Flex;
  fixed.width = px(20);
  fixed.height = px(16);
  Style grow;
  // A basis of zero with a grow of 1 shares out the free width of the row evenly among the growing
  // cells, whatever they hold.
  grow.display = Display::Flex;
  grow.grow = 1;
  grow.basis = relative(0);
  Style leaf;
  leaf.display = Display::Flex;
  std::vector<LayoutId> rows;
  std::vector<LayoutId> cells;
  // Each style is converted once, outside the loops, so that the figure is about nodes and not
  // about converting styles.
  const auto fixed_s = LayoutStyle::from(fixed, 16), grow_s = LayoutStyle::from(grow, 16);
  const auto leaf_s = LayoutStyle::from(leaf, 16), row_s = LayoutStyle::from(row, 16);
  for (int r = 0; r < 40; ++r) {
    cells.clear();
    for (int c = 0; c < 24; ++c) {
      // The remainder picks the kind, so each row has eight cells of each. 40 rows of 24 cells,
      // the rows themselves and the column make 1,001 nodes.
      if (c % 3 == 0)
        cells.push_back(e.request(fixed_s, {}));
      else if (c % 3 == 1)
        cells.push_back(e.request(grow_s, {}));
      else
        cells.push_back(e.request_measured(
            leaf_s,
            [](auto, auto, Size) {
              // A constant size: the measured leaves cost the engine its calls but no text
              // shaping.
              return Size{30, 14};
            },
            11));
    }
    rows.push_back(e.request(row_s, cells));
  }
  Style col;
  col.display = Display::Flex;
  col.direction = FlexDirection::Column;
  col.overflow_y = Overflow::Scroll;
  return e.request(LayoutStyle::from(col, 16), rows);
}

// Serves two callers. With a state it runs the benchmark's own loop and returns 0, since the
// library does the timing; with null it returns the mean of 500 runs in milliseconds.
double layout_1000_ms(benchmark::State* state) {
  LayoutEngine e;
  const auto run = [&] {
    // Every run clears the engine and builds the tree again, so building is part of the time.
    e.clear();
    const LayoutId root = build_tree(e);
    e.compute(root, {1300, 900});
  };
  // One untimed run first, so that the engine's first allocations stay out of the figure.
  run();
  if (state) {
    for (auto _ : *state) run();
    return 0;
  }
  const int n = 500;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
         n;
}

// A chain of rows and columns, one inside the next, each level holding four leaves beside the
// next level: the shape that made measuring grow with depth.
LayoutId build_chain(LayoutEngine& e, int depth) {
  Style leaf;
  leaf.display = Display::Flex;
  Style level;
  level.display = Display::Flex;
  level.gap_x = px(2);
  level.gap_y = px(2);
  level.padding = Edges<Length>::all(px(1));
  const auto leaf_s = LayoutStyle::from(leaf, 16);
  LayoutId inner = 0;
  // A flag rather than a test of the id, so that 0 is not taken to mean no inner level.
  bool has_inner = false;
  // Works from the innermost level outwards. A depth of 14 gives 14 containers and 56 leaves, 70
  // nodes in all.
  for (int d = 0; d < depth; ++d) {
    std::vector<LayoutId> kids;
    for (int i = 0; i < 4; ++i)
      kids.push_back(e.request_measured(
          leaf_s,
          [](auto, auto, Size) {
            return Size{12, 10};
          },
          8));
    if (has_inner) kids.push_back(inner);
    // Even levels are rows and odd ones columns, so the main axis turns at each step. Every third
    // level, starting with the innermost, also grows.
    level.direction = d % 2 ? FlexDirection::Column : FlexDirection::Row;
    level.grow = d % 3 == 0 ? 1.f : 0.f;
    inner = e.request(LayoutStyle::from(level, 16), kids);
    has_inner = true;
  }
  return inner;
}

// 10 children per container, four levels: 10,000 leaves.
LayoutId build_nested(LayoutEngine& e, int level) {
  // Calls itself down to level 0, where the leaves are. From level 4 that is 10,000 leaves under
  // 1,111 containers, 11,111 nodes in all.
  Style s;
  s.display = Display::Flex;
  s.direction = level % 2 ? FlexDirection::Column : FlexDirection::Row;
  s.gap_x = px(1);
  if (level == 0)
    return e.request_measured(LayoutStyle::from(s, 16), [](auto, auto, Size) {
      return Size{6, 4};
    });
  std::vector<LayoutId> kids;
  for (int i = 0; i < 10; ++i) kids.push_back(build_nested(e, level - 1));
  // Set after the leaf has returned, so only containers grow.
  s.grow = 1;
  return e.request(LayoutStyle::from(s, 16), kids);
}

// Mean wall time in milliseconds for building and laying out the tree that build requests; build
// must return the root's id. One run before the clock starts warms the engine.
template <class Build>
double layout_ms(Build build, int runs) {
  LayoutEngine e;
  const auto run = [&] {
    e.clear();
    const LayoutId root = build(e);
    e.compute(root, {1300, 900});
  };
  run();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
         runs;
}

void BM_LayoutDepth14(benchmark::State& state) {
  LayoutEngine e;
  for (auto _ : state) {
    e.clear();
    e.compute(build_chain(e, 14), {1300, 900});
  }
  // The calls are added up over all iterations while the nodes are those of the last tree, hence
  // both divisions. With 70 nodes, 140 calls per iteration would give 2; a value that climbs with
  // depth means that levels are measured again and again.
  state.counters["measures_per_node"] = static_cast<double>(e.measure_calls()) /
                                        static_cast<double>(e.node_count()) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayoutDepth14)->Unit(benchmark::kMicrosecond);

// Wide where the chain is deep: the same counter shows whether the cost per node holds up with
// many siblings.
void BM_LayoutNested10k(benchmark::State& state) {
  LayoutEngine e;
  for (auto _ : state) {
    e.clear();
    e.compute(build_nested(e, 4), {1300, 900});
  }
  state.counters["nodes"] = static_cast<double>(e.node_count());
  state.counters["measures_per_node"] = static_cast<double>(e.measure_calls()) /
                                        static_cast<double>(e.node_count()) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayoutNested10k)->Unit(benchmark::kMillisecond);

void BM_Layout1000(benchmark::State& state) {
  layout_1000_ms(&state);
}
BENCHMARK(BM_Layout1000)->Unit(benchmark::kMicrosecond);

// A small view inside the product window: a label that changes on its own (a lesson clock).
struct Clock {
  int ticks = 0;
  // The text carries the tick count, so each tick gives this one label new text to shape while the
  // rest of the window keeps its own.
  AnyElement render(Window&, Context<Clock>&) {
    return into_element(
        div().text_size(13).text_color(rgb(0x26374B)).child("课时 " + std::to_string(ticks)));
  }
};

// About 300 elements and 60 text runs, like the product window.
struct Product {
  // The clock is held as an entity of its own, so it can be notified without notifying the product
  // view.
  Entity<Clock> clock;
  AnyElement render(Window&, Context<Product>&) {
    Div root = div().size_full().flex_row().bg(rgb(0xF5F8FB));
    Div side =
        div().w(px(220)).flex_shrink_0().flex_col().gap(px(4)).p(px(12)).border_r(1).border_color(
            rgb(0xDDE5EE));
    // Twelve entries; the last one shows the clock view in place of a fixed label, which puts a
    // nested view deep inside the tree.
    for (int i = 0; i < 12; ++i)
      side.child(
          div()
              .id(ElementId("nav", static_cast<std::uint64_t>(i)))
              .flex_row()
              .items_center()
              .gap(px(8))
              .padding_x(px(10))
              .h(px(32))
              .rounded(px(6))
              .cursor_pointer()
              .hover([](StyleBuilder& s) { s.bg(rgb(0xEAF2F9)); })
              .child(div().size(px(16)).rounded_full().bg(rgb(0x4D7396)))
              .child(i == 11
                         ? into_element(clock)
                         : into_element(
                               div().text_size(13).text_color(rgb(0x26374B)).child("导航 entry"))));
    // Takes the width that the fixed 220 px side leaves, and scrolls when the cards are taller
    // than the window.
    Div main = div().flex_1().flex_col().gap(px(12)).p(px(24)).overflow_y_scroll().id("main");
    for (int r = 0; r < 12; ++r) {
      // A card is 18 divs: itself, four cells of four and the button. The twelve cards make 216,
      // most of the tree.
      Div card = div()
                     .flex_row()
                     .items_center()
                     .gap(px(12))
                     .p(px(12))
                     .bg(rgb(0xFFFFFF))
                     .border(1)
                     .border_color(rgb(0xDDE5EE))
                     .rounded(px(8))
                     .shadow({BoxShadow{{0, 1}, 3, 0, rgba(0x0000001A)}});
      for (int c = 0; c < 4; ++c) {
        // The minimum width of 0 lets a cell become narrower than its title, which is what gives
        // truncate something to do.
        card.child(div()
                       .flex_col()
                       .flex_1()
                       .min_w(px(0))
                       .gap(px(2))
                       .p(px(6))
                       .rounded(px(4))
                       .bg(rgb(0xF7FAFC))
                       .child(div()
                                  .text_size(14)
                                  .text_color(rgb(0x26374B))
                                  .truncate()
                                  .child("Lesson title 课程"))
                       .child(div().size(px(10)).bg(rgb(0x8FD0A8)).rounded_full())
                       .child(div().h(px(4)).bg(rgb(0xDDE5EE))));
      }
      card.child(div()
                     .id(ElementId("go", static_cast<std::uint64_t>(r)))
                     .padding_x(px(10))
                     .h(px(30))
                     .flex_row()
                     .items_center()
                     .rounded(px(6))
                     .bg(rgb(0x4D7396))
                     .text_color(rgb(0xFFFFFF))
                     .child("Open"));
      main.child(std::move(card));
    }
    return into_element(std::move(root).child(std::move(side)).child(std::move(main)));
  }
};

// Keeps one app and its product window open for all the frame figures. Members are initialised in
// the order they are declared, so the app must stay ahead of the clock entity, which is made from
// it.
struct FrameSetup {
  App app{AppOptions{.manual_clock = true}};
  WindowHandle<Product> handle;
  Entity<Clock> clock = app.new_entity<Clock>(Clock{});
  FrameSetup() {
    WindowOptions o;
    o.size = {1300, 900};
    handle = app.open_window<Product>(
        o, [this](Window&, App& a) { return a.new_entity<Product>(Product{clock}); });
    // Lets the window finish its first frame, so that later draws start from a settled one.
    app.run_until_parked();
  }
  // Draws straight away, whether or not any view asked for a frame; this is how the cost of a
  // frame with nothing changed is taken.
  void draw() {
    (void)app.update_window(handle, [](Window& w, App& a) { w.draw(a); });
  }
  // The frame that follows a notify of the clock alone.
  void tick() {
    app.update(clock, [](Clock& c, Context<Clock>& cx) {
      // The count must change, or the label would be the same text again.
      ++c.ticks;
      cx.notify();
    });
    app.run_until_parked();
  }
  // Node computations of the last frame's layout.
  double layout_passes() {
    return *app.update_window(handle, [](Window& w, App& a) {
      // The engine's count keeps running, so the difference before and after the draw belongs to
      // this frame alone.
      const auto before = w.layout_engine().measure_calls();
      w.draw(a);
      return static_cast<double>(w.layout_engine().measure_calls() - before);
    });
  }
  std::size_t elements() {
    return *app.update_window(handle, [](Window& w, App& a) {
      w.attach_driver(1);  // records are kept only for a driver
      w.draw(a);
      // Detached again at once, so that later frames do not pay for keeping records.
      w.attach_driver(-1);
      return w.element_records().size();
    });
  }
};

// Benchmark functions receive only their state, so the window reaches them through this pointer.
// It is set in main before the benchmarks run and points to a local of main that outlives them.
FrameSetup* frame_setup = nullptr;

// Resident memory of this process in kB, from the second number in Linux's statm, which counts
// pages: 1,000 pages of 4,096 bytes are 4,000 kB. If the file cannot be opened or read the answer
// is 0.
long resident_kb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Six 640x360 tiles showing a fresh frame each at 30 fps for 60 s of the manual clock, every
// frame painted: how much the process grows beyond the first seconds.
struct Tiles {
  // The six images are empty until the first update fills them.
  std::vector<Image> frames = std::vector<Image>(6);
  AnyElement render(Window&, Context<Tiles>&) {
    Div grid = div().size_full().flex_row().flex_wrap().gap(px(8)).p(px(8)).bg(rgb(0x101820));
    for (auto& f : frames) grid.child(img(f).w(px(420)).h(px(236)).rounded(px(6)));
    return into_element(std::move(grid));
  }
};

double video_tiles_memory_mb() {
  App app{AppOptions{.manual_clock = true}};
  WindowOptions o;
  o.size = {1300, 900};
  auto tiles = app.new_entity<Tiles>(Tiles{});
  // The window shows the entity made above, so updating that entity is what changes the window.
  auto wh = app.open_window<Tiles>(o, [&](Window&, App&) { return tiles; });
  app.run_until_parked();
  // One buffer of 921,600 bytes is refilled for every tile, so the loop itself adds no memory per
  // frame.
  std::vector<std::uint8_t> pixels(640 * 360 * 4);
  long start_kb = 0;
  const int fps = 30, seconds = 60;
  for (int f = 0; f < fps * seconds; ++f) {
    app.update(tiles, [&](Tiles& t, Context<Tiles>& cx) {
      for (std::size_t i = 0; i < t.frames.size(); ++i) {
        // The shade differs between the six tiles and from one frame to the next, and wraps at
        // 256: frame 250 gives tile 1 the value 290 - 256 = 34. No tile can therefore pass for its
        // previous picture.
        std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(f + i * 40));
        t.frames[i] = ImageData::from_pixels(pixels, 640, 360, ImageData::Format::Bgra);
      }
      cx.notify();
    });
    // 1000 / 30 is cut to 33 ms, so the 1,800 frames move the clock by 59.4 seconds.
    app.advance_clock(std::chrono::milliseconds(1000 / fps));
    app.run_until_parked();
    // Taken at frame 60; caches and buffers filled before then are not counted as growth.
    if (f == fps * 2) start_kb = resident_kb();  // after the first two seconds settle
  }
  (void)wh;
  // The difference from that baseline in MB, below zero if the process has shrunk.
  return static_cast<double>(resident_kb() - start_kb) / 1024.0;
}

// A 100,000-row list filling the window, scrolled a little every frame.
struct LongList {
  // Kept in the view so that the position lasts from one render to the next; the run below moves
  // the list through it.
  ListScrollHandle scroll;
  AnyElement render(Window&, Context<LongList>&) {
    return into_element(div().size_full().flex_col().child(
        uniform_list("rows", 100000, 28,
                     [](std::size_t begin, std::size_t end, Window&, App&) {
                       // Builds only the rows asked for, from begin up to but not including end.
                       // At 28 px a row, a window 900 px high shows about 33 of the 100,000.
                       std::vector<AnyElement> rows;
                       for (std::size_t i = begin; i < end; ++i)
                         rows.push_back(into_element(
                             div()
                                 .id(ElementId("row", i))
                                 .h(px(28))
                                 .flex_row()
                                 .items_center()
                                 .gap(px(8))
                                 .padding_x(px(12))
                                 .bg(i % 2 ? rgb(0xFFFFFF) : rgb(0xF5F8FB))
                                 .child(div().size(px(12)).rounded_full().bg(rgb(0x8FD0A8)))
                                 .child(div().flex_1().text_size(13).truncate().child(
                                     "材料 " + std::to_string(i)))));
                       return rows;
                     })
            .track_scroll(scroll)
            .flex_1()));
  }
};

// Scrolls the long list by `frames` frames (after it first settled).
struct LongListRun {
  // The order of the members matters: the list is made from the app, and the window's initialiser
  // uses both.
  App app{AppOptions{.manual_clock = true}};
  Entity<LongList> list = app.new_entity<LongList>(LongList{});
  WindowHandle<LongList> window = [this] {
    WindowOptions o;
    o.size = {1300, 900};
    auto wh = app.open_window<LongList>(o, [this](Window&, App&) { return list; });
    // The first frame is drawn here, so it is not part of any timed stretch.
    app.run_until_parked();
    return wh;
  }();
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // A step of 2,000 is about 71 rows, more than the window holds, so no row stays in view. The
      // list is 2,800,000 high, enough for 1,400 steps; the 15 rounds of 40 frames in main take
      // 600. Near the end the list would stop moving and the frames would become cheaper.
      app.update(list, [&](LongList& l, Context<LongList>& cx) {
        l.scroll.scroll_to(l.scroll.offset() + 2000);  // new rows (and new text) every frame
        cx.notify();
      });
      app.run_until_parked();
    }
  }
};

// What this thread itself spends, whatever else the shared machine runs meanwhile.
double thread_cpu_ms() {
  return bench::thread_cpu_seconds() * 1e3;
}

// The line icons of the built-in table: those whose root strokes in the element's colour.
std::vector<std::string_view> line_icons() {
  std::vector<std::string_view> names;
  // The match is on the literal text of the file: an icon whose attributes are written in another
  // order is not counted.
  for (const auto& entry : ::app::asset_table())
    if (entry.name.ends_with(".svg") &&
        entry.bytes.find("viewBox=\"0 0 24 24\" fill=") != std::string_view::npos &&
        entry.bytes.find("stroke=\"currentColor\"") != std::string_view::npos)
      names.push_back(entry.name);
  return names;
}

// Every line icon at 24 px and scale 2 (48 × 48 pixels each), tinted in a colour that no earlier
// round drew, so that each frame rasterises all of them afresh; hidden, it draws none.
struct IconSheet {
  std::vector<std::string_view> names;
  std::uint32_t tint = 0x102030;
  bool shown = true;
  AnyElement render(Window&, Context<IconSheet>&) {
    // Wraps at the window's edge: eight icons of 48 px fill its width of 384.
    Div sheet = div().size_full().flex_row().flex_wrap();
    if (shown)
      for (auto name : names)
        sheet.child(svg().path(std::string(name)).size(px(48)).text_color(rgb(tint)));
    return into_element(std::move(sheet));
  }
};

// The first raster of every line icon through the asset table and the tint, against the same
// files drawn by QSvgRenderer straight into images, in interleaved rounds: the ratio of the
// medians of the UI thread's CPU time. Between rounds the sheet stays hidden until the window
// has let the last round's rasters go, so that every round starts from a cold cache.
double icons_first_raster_vs_qsvg() {
  App app{AppOptions{.manual_clock = true}};
  // Needed before the first frame, since the icons are looked up by name in these assets.
  app.set_assets(::app::assets());
  const auto names = line_icons();
  // The window below is sized for exactly 56 icons, 8 by 7. With another number some might lie
  // outside it or the comparison would cover a different set, so the run stops here.
  if (names.size() != 56) throw std::runtime_error("expected 56 line icons");
  WindowOptions o;
  o.size = {8 * 48, 7 * 48};
  auto sheet = app.new_entity<IconSheet>(IconSheet{names});
  auto wh = app.open_window<IconSheet>(o, [&](Window&, App&) { return sheet; });
  app.run_until_parked();
  // Each call moves every colour channel by one. The 41 rounds call it 82 times, which takes the
  // highest channel from 48 to 130, so no channel overflows into the next and no tint comes twice.
  auto show = [&](bool shown) {
    app.update(sheet, [&](IconSheet& s, Context<IconSheet>& cx) {
      s.shown = shown;
      s.tint += 0x010101;
      cx.notify();
    });
  };
  auto ours = [&] {
    show(true);
    // Only the frame that draws the icons is timed; hiding them and the empty frames after it are
    // not.
    const double t0 = thread_cpu_ms();
    app.run_until_parked();
    const double spent = thread_cpu_ms() - t0;
    show(false);
    for (int frame = 0; frame < 62; ++frame) {
      // Each notify forces one more frame with the sheet hidden; without it the window would have
      // nothing to draw and would not move on.
      app.update(sheet, [](IconSheet&, Context<IconSheet>& cx) { cx.notify(); });
      app.run_until_parked();
    }
    return spent;
  };
  const auto table = ::app::assets();
  // Collects one pixel from each raster, so that the drawing has a result that is used.
  double sink = 0;
  auto straight = [&] {
    const double t0 = thread_cpu_ms();
    for (auto name : names) {
      // The load from the table is inside the time, as it is on the other side.
      const std::string_view bytes = table->load(name);
      // fromRawData wraps the bytes without copying them, so they must stay in place for as long
      // as the renderer reads them.
      QSvgRenderer renderer(
          QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
      QImage raster(48, 48, QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds undefined pixels, so it has to be cleared before drawing with
      // transparency.
      raster.fill(Qt::transparent);
      QPainter p(&raster);
      p.setRenderHint(QPainter::Antialiasing, true);
      renderer.render(&p, QRectF(0, 0, 48, 48));
      p.end();
      sink += qAlpha(raster.pixel(24, 24));
    }
    return thread_cpu_ms() - t0;
  };
  // One round of each is thrown away, so that one-time costs such as loading code and filling
  // allocators do not fall on the first sample.
  ours();
  straight();
  std::vector<double> a, b;
  // Taking turns lets a change in the machine's speed fall on both lists, and the medians drop
  // single outliers.
  for (int round = 0; round < 40; ++round) {
    a.push_back(ours());
    b.push_back(straight());
  }
  (void)wh;
  benchmark::DoNotOptimize(sink);
  return bench::median(std::move(a)) / bench::median(std::move(b));
}

void BM_Frame(benchmark::State& state) {
  FrameSetup& setup = *frame_setup;
  // One draw outside the loop, so that the first timed frame is like the rest.
  setup.draw();
  for (auto _ : state) setup.draw();
  // Both counters draw a frame of their own, which is why they are read only after the timed loop.
  state.counters["elements"] = static_cast<double>(setup.elements());
  state.counters["layout_passes"] = static_cast<double>(setup.layout_passes());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the first App. The last argument of 0 keeps a platform that is already set in
  // the environment, so the bench can still be run on a real display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  FrameSetup setup;
  frame_setup = &setup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The goals are measured again here, apart from the benchmarks above, so they are printed even
  // when a filter leaves benchmarks out.
  bench::print_goal("layout_1000_ms", layout_1000_ms(nullptr), 1, true);
  bench::print_goal("layout_depth14_ms",
                    layout_ms([](LayoutEngine& e) { return build_chain(e, 14); }, 500), 0.2, true);
  // The nested layout and the long list take turns in each round, timed by this thread's own
  // processor time (all of their work runs on it); a goal is the median over the rounds.
  constexpr int kRounds = 15, kLayouts = 4, kListFrames = 40;
  LayoutEngine nested;
  LongListRun long_list;
  bench::PaintReference reference(QSize(1300, 900));
  // The results come back in the order of the bodies: 0 is the nested layout, 1 the list and 2 the
  // plain paint. The indexes used below depend on that order.
  const auto rounds = bench::interleaved_seconds(
      kRounds,
      {[&] {
         // Several layouts per round make the timed stretch longer and steadier; the figure is
         // divided by the same number afterwards.
         for (int i = 0; i < kLayouts; ++i) {
           nested.clear();
           nested.compute(build_nested(nested, 4), {1300, 900});
         }
       },
       [&] { long_list.frames(kListFrames); }, [&] { (void)reference.frame_ms(kListFrames); }},
      bench::Timing::thread_cpu);
  // Seconds per round become milliseconds per layout: a median of 0.036 s over 4 layouts is 9 ms.
  bench::print_goal("layout_nested_10k_ms", bench::median(rounds[0]) * 1e3 / kLayouts, 10, true);
  setup.draw();
  const int n = 100;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) setup.draw();
  const double frame =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
  // The plain paint is timed right after the frames, so that both see the machine in much the same
  // state.
  const double plain_ms = reference.frame_ms(n);
  std::printf("plain paint of the window: %.2f ms beside the frames, %.2f ms in the rounds\n",
              plain_ms, bench::median(rounds[2]) * 1e3 / kListFrames);
  bench::print_frame_vs_plain_paint("frame_ms", frame, 8, plain_ms);
  // One tick before the clock starts, so that the change from whole draws to single-view updates
  // is not measured.
  setup.tick();
  const auto t1 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) setup.tick();
  const double one_view =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count() / n;
  // The reference is painted anew, next to these ticks, rather than taken from the earlier
  // measurement.
  bench::print_frame_vs_plain_paint("frame_one_view_ms", one_view, 1, reference.frame_ms(n));
  bench::print_goal("video_tiles_memory_mb", video_tiles_memory_mb(), 10, true);
  // Uses the list and the plain paint from the same rounds, both divided by the 40 frames of a
  // round.
  bench::print_frame_vs_plain_paint("list_100k_frame_ms",
                                    bench::median(rounds[1]) * 1e3 / kListFrames, 4,
                                    bench::median(rounds[2]) * 1e3 / kListFrames);
  bench::print_goal("icons_first_raster_vs_qsvg", icons_first_raster_vs_qsvg(), 1.2, true);
  // With nothing changed since the last frame, one more draw must find all its text already
  // shaped. The target is 0, so a single new shaping misses the goal.
  const auto before = setup.app.text_system().shape_count();
  setup.draw();
  bench::print_goal("rerender_shapes",
                    static_cast<double>(setup.app.text_system().shape_count() - before), 0, true);
  return 0;
}
