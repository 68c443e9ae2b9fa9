// Layout of a 1,000-element tree, a full product-sized frame, and what a re-render with nothing
// changed costs in text shaping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "desktop/gui/gui.hpp"
#include "goal.hpp"

namespace {

using namespace gui;

// 1,000 nodes: 40 rows of 24 cells (fixed, growing and measured leaves) under a column.
LayoutId build_tree(LayoutEngine& e) {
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
  grow.display = Display::Flex;
  grow.grow = 1;
  grow.basis = relative(0);
  Style leaf;
  leaf.display = Display::Flex;
  std::vector<LayoutId> rows;
  std::vector<LayoutId> cells;
  const auto fixed_s = LayoutStyle::from(fixed, 16), grow_s = LayoutStyle::from(grow, 16);
  const auto leaf_s = LayoutStyle::from(leaf, 16), row_s = LayoutStyle::from(row, 16);
  for (int r = 0; r < 40; ++r) {
    cells.clear();
    for (int c = 0; c < 24; ++c) {
      if (c % 3 == 0)
        cells.push_back(e.request(fixed_s, {}));
      else if (c % 3 == 1)
        cells.push_back(e.request(grow_s, {}));
      else
        cells.push_back(e.request_measured(
            leaf_s,
            [](auto, auto, Size) {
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

double layout_1000_ms(benchmark::State* state) {
  LayoutEngine e;
  const auto run = [&] {
    e.clear();
    const LayoutId root = build_tree(e);
    e.compute(root, {1300, 900});
  };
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
  bool has_inner = false;
  for (int d = 0; d < depth; ++d) {
    std::vector<LayoutId> kids;
    for (int i = 0; i < 4; ++i)
      kids.push_back(e.request_measured(
          leaf_s, [](auto, auto, Size) { return Size{12, 10}; }, 8));
    if (has_inner) kids.push_back(inner);
    level.direction = d % 2 ? FlexDirection::Column : FlexDirection::Row;
    level.grow = d % 3 == 0 ? 1.f : 0.f;
    inner = e.request(LayoutStyle::from(level, 16), kids);
    has_inner = true;
  }
  return inner;
}

// 10 children per container, four levels: 10,000 leaves.
LayoutId build_nested(LayoutEngine& e, int level) {
  Style s;
  s.display = Display::Flex;
  s.direction = level % 2 ? FlexDirection::Column : FlexDirection::Row;
  s.gap_x = px(1);
  if (level == 0)
    return e.request_measured(LayoutStyle::from(s, 16),
                              [](auto, auto, Size) { return Size{6, 4}; });
  std::vector<LayoutId> kids;
  for (int i = 0; i < 10; ++i) kids.push_back(build_nested(e, level - 1));
  s.grow = 1;
  return e.request(LayoutStyle::from(s, 16), kids);
}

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
  state.counters["measures_per_node"] =
      static_cast<double>(e.measure_calls()) / static_cast<double>(e.node_count()) /
      static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayoutDepth14)->Unit(benchmark::kMicrosecond);

void BM_LayoutNested10k(benchmark::State& state) {
  LayoutEngine e;
  for (auto _ : state) {
    e.clear();
    e.compute(build_nested(e, 4), {1300, 900});
  }
}
BENCHMARK(BM_LayoutNested10k)->Unit(benchmark::kMillisecond);

void BM_Layout1000(benchmark::State& state) {
  layout_1000_ms(&state);
}
BENCHMARK(BM_Layout1000)->Unit(benchmark::kMicrosecond);

// About 300 elements and 60 text runs, like the product window.
struct Product {
  AnyElement render(Window&, Context<Product>&) {
    Div root = div().size_full().flex_row().bg(rgb(0xF5F8FB));
    Div side =
        div().w(px(220)).flex_shrink_0().flex_col().gap(px(4)).p(px(12)).border_r(1).border_color(
            rgb(0xDDE5EE));
    for (int i = 0; i < 12; ++i)
      side.child(div()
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
                     .child(div().text_size(13).text_color(rgb(0x26374B)).child("导航 entry")));
    Div main = div().flex_1().flex_col().gap(px(12)).p(px(24)).overflow_y_scroll().id("main");
    for (int r = 0; r < 12; ++r) {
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

struct FrameSetup {
  App app{AppOptions{.manual_clock = true}};
  WindowHandle<Product> handle;
  FrameSetup() {
    WindowOptions o;
    o.size = {1300, 900};
    handle = app.open_window<Product>(
        o, [](Window&, App& a) { return a.new_entity<Product>(Product{}); });
    app.run_until_parked();
  }
  void draw() {
    (void)app.update_window(handle, [](Window& w, App& a) { w.draw(a); });
  }
  // Node computations of the last frame's layout.
  double layout_passes() {
    return *app.update_window(handle, [](Window& w, App& a) {
      const auto before = w.layout_engine().measure_calls();
      w.draw(a);
      return static_cast<double>(w.layout_engine().measure_calls() - before);
    });
  }
  std::size_t elements() {
    return *app.update_window(handle, [](Window& w, App& a) {
      w.attach_driver(1);  // records are kept only for a driver
      w.draw(a);
      w.attach_driver(-1);
      return w.element_records().size();
    });
  }
};

FrameSetup* frame_setup = nullptr;

void BM_Frame(benchmark::State& state) {
  FrameSetup& setup = *frame_setup;
  setup.draw();
  for (auto _ : state) setup.draw();
  state.counters["elements"] = static_cast<double>(setup.elements());
  state.counters["layout_passes"] = static_cast<double>(setup.layout_passes());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  FrameSetup setup;
  frame_setup = &setup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  bench::print_goal("layout_1000_ms", layout_1000_ms(nullptr), 1, true);
  bench::print_goal("layout_depth14_ms",
                    layout_ms([](LayoutEngine& e) { return build_chain(e, 14); }, 500), 0.2, true);
  bench::print_goal("layout_nested_10k_ms",
                    layout_ms([](LayoutEngine& e) { return build_nested(e, 4); }, 20), 10, true);
  setup.draw();
  const int n = 100;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) setup.draw();
  const double frame =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
  bench::print_goal("frame_ms", frame, 8, true);
  const auto before = setup.app.text_system().shape_count();
  setup.draw();
  bench::print_goal("rerender_shapes",
                    static_cast<double>(setup.app.text_system().shape_count() - before), 0, true);
  return 0;
}
