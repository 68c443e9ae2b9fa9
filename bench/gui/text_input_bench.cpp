// A form of twelve text inputs and one board text: the cost of a frame, of a keystroke, and what
// a re-render with nothing changed costs in text shaping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/workspace/input/actions.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "goal.hpp"

namespace {

using namespace gui;
using workspace::input::TextInput;

struct Form {
  std::vector<Entity<TextInput>> inputs;
  AnyElement render(Window&, Context<Form>&) {
    Div col = div().flex_col().gap(px(6)).p(px(12)).size_full().key_context("Workbench");
    for (const auto& i : inputs) col.child(i);
    return into_element(std::move(col));
  }
};

// Members are destroyed in reverse order, so the entity handle, the driver and the window handle
// all go before the app they were made from. Keep `app` declared first.
struct Setup {
  App app{{.manual_clock = true}};
  WindowHandle<Form> handle;
  std::optional<TestDriver> driver;
  Entity<TextInput> first;
  Setup() {
    workspace::input::bind_keys(app);
    WindowOptions o;
    o.size = {1300, 900};
    handle = app.open_window<Form>(o, [&](Window&, App& a) {
      Form f;
      for (int i = 0; i < 12; ++i)
        f.inputs.push_back(a.new_entity<TextInput>([&](TextInput::Cx& cx) {
          return TextInput::with_text(cx, "学生姓名 student " + std::to_string(i), "placeholder");
        }));
      // A thirteenth input follows the twelve short ones: one multiline text of 40 repeated
      // phrases, so a frame also covers a long mixed Chinese and Latin text.
      f.inputs.push_back(a.new_entity<TextInput>([&](TextInput::Cx& cx) {
        std::string text;
        for (int i = 0; i < 40; ++i) text += "今天我们学习汉字和拼音 lesson text ";
        TextInput t = TextInput::with_text(cx, text, "");
        t.multiline = true;
        return t;
      }));
      // Taken before the next statement moves `f` away; after that its vector can no longer be
      // relied on.
      first = f.inputs.front();
      return a.new_entity<Form>(std::move(f));
    });
    driver.emplace(app, handle);
    driver->draw();
    driver->draw();
    driver->focus("text-field");
  }
};

// Benchmark functions receive only their State, so they reach the form through this pointer. It
// refers to a local of main and must be set before the benchmarks run.
Setup* setup = nullptr;

void BM_Frame(benchmark::State& state) {
  for (auto _ : state) setup->driver->draw();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// One iteration is an insertion plus a deletion, so the reported time covers both keys, and the
// text does not grow with the iteration count.
void BM_Keystroke(benchmark::State& state) {
  for (auto _ : state) {
    setup->driver->type_text("a");
    setup->driver->press("backspace");
  }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment. This comes before Setup because
  // Qt reads the variable when its application object is created.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Setup s;
  setup = &s;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // This draw takes up whatever the benchmarks left to shape, so the difference below counts only
  // the second draw: 500 before and 500 after gives 0, the goal.
  s.driver->draw();
  const auto before = s.app.text_system().shape_count();
  s.driver->draw();
  bench::print_goal("text_input_rerender_shapes",
                    static_cast<double>(s.app.text_system().shape_count() - before), 0, true);
  return 0;
}
