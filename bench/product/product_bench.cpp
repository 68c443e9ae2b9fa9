// An account reload of a studio with 1,000 courses and 1,000 lessons through the product
// window's task gate and completion routine, against calling the account load directly in the
// same run; and the sign-in page's frames: laid out and painted at 1300 x 900, and the worst
// frame of a resize sweep from 800 to 1400 px wide.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include <QWidget>
#include <vector>

#include "core/control/account_data.hpp"
#include "desktop/app/assets.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"
#include "goal.hpp"
#include "local_service.hpp"

namespace {

constexpr int kItems = 1000;
constexpr int kPageSize = 50;
constexpr int kRounds = 7;

gui::App* bench_app = nullptr;
std::optional<gui::Entity<product::ProductRoot>> root;

void through_the_gate() {
  bench_app->update(*root, [](product::ProductRoot& r, product::ProductRoot::Cx& cx) {
    r.reload_account_data(cx);
  });
  if (!bench_app->run_until_idle(std::chrono::seconds(60))) throw std::runtime_error("reload hung");
  const product::ProductRoot& r = bench_app->read(*root);
  if (r.busy || r.status_is_error || r.courses().size() != kItems || r.lessons().size() != kItems)
    throw std::runtime_error("the reload did not apply: " + r.status);
}

void direct() {
  const product::ProductRoot& r = bench_app->read(*root);
  auto data = control::load_account_data(*r.client, r.tenant_id());
  if (!data || data->courses.size() != kItems) throw std::runtime_error("the load failed");
}

double seconds_of(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReloadThroughGate(benchmark::State& state) {
  for (auto _ : state) through_the_gate();
}
BENCHMARK(BM_ReloadThroughGate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDirect(benchmark::State& state) {
  for (auto _ : state) direct();
}
BENCHMARK(BM_LoadDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

double draw_ms(gui::App& a, gui::AnyWindowHandle window, const gui::Entity<product::ProductRoot>& r) {
  a.update(r, [](product::ProductRoot&, product::ProductRoot::Cx& cx) { cx.notify(); });
  const auto start = std::chrono::steady_clock::now();
  (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The sign-in page as the program shows it before anyone signs in.
void sign_in_frames(gui::App& a) {
  a.set_assets(::app::assets());
  gui::WindowOptions options;
  options.size = {1300, 900};
  gui::Entity<product::ProductRoot> page;
  auto window = a.open_window<product::ProductRoot>(options, [&](gui::Window&, gui::App& app) {
    page = app.new_entity<product::ProductRoot>([](product::ProductRoot::Cx& cx) {
      return product::ProductRoot::make({"peluclass", "--login-ui-smoke"}, cx);
    });
    return page;
  });
  for (int warm = 0; warm < 5; ++warm) (void)draw_ms(a, window, page);
  std::vector<double> frames;
  for (int i = 0; i < 60; ++i) frames.push_back(draw_ms(a, window, page));
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  double worst = 0;
  QWidget* widget = nullptr;
  (void)a.update_window(window, [&](gui::Window& w, gui::App&) { widget = w.native_widget(); });
  for (int width = 800; width <= 1400 && widget; width += 10) {
    widget->resize(width, 900);
    a.run_until_idle();
    worst = std::max(worst, draw_ms(a, window, page));
  }
  std::printf("sign-in page at 1300 x 900: median frame %.2f ms of 60; resize sweep 800-1400 px: "
              "worst frame %.2f ms\n",
              median, worst);
  bench::print_goal("signin_frame_ms", median, 8, true);
  bench::print_goal("signin_resize_frame_ms", worst, 16.7, true);
  a.close_window(window);
  page = {};
  a.run_until_idle();
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  try {
    testing_support::LocalService service(std::vector<std::string>{});
    service.seed_studio(kItems, kPageSize);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
    gui::App application;
    bench_app = &application;
    root = application.new_entity<product::ProductRoot>([](product::ProductRoot::Cx& cx) {
      return product::ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
    });
    application.update(*root, [](product::ProductRoot& r, product::ProductRoot::Cx& cx) {
      r.connect(cx);
    });
    application.run_until_idle(std::chrono::seconds(30));
    application.update(*root, [](product::ProductRoot& r, product::ProductRoot::Cx&) {
      if (!r.client || !control::dev_login(*r.client, "teacher"))
        throw std::runtime_error("no development sign-in: " + r.status);
    });
    through_the_gate();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double gate = 1e9, plain = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      gate = std::min(gate, seconds_of(through_the_gate));
      plain = std::min(plain, seconds_of(direct));
    }
    std::printf("account reload through the gate: %.1f ms; the load called directly: %.1f ms "
                "(best of %d)\n",
                gate * 1000, plain * 1000, kRounds);
    bench::print_goal("product_task_vs_direct", gate / plain, 1.1, true);
    root.reset();
    application.run_until_idle();
    sign_in_frames(application);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "product_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
