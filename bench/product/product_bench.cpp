// An account reload of a studio with 1,000 courses and 1,000 lessons through the product
// window's task gate and completion routine, against calling the account load directly in the
// same run; the UI thread's time applying a loaded account of 100 courses and 1,000 lessons
// with what it starts (the recent materials, the sidebar rebuilt from a 64 KiB cached menu); and
// the sign-in page's frames: laid out and painted at 1300 x 900, and the worst frame of a resize
// sweep from 800 to 1400 px wide; the signed-in home page's frames and a route change's; a
// pasted class link read until the join form names the class's teacher; the product window's
// check against its own tasks' time, and one poll of its phase comparison over two large
// boards; a guest's entry through the join form against the room join it makes; the students page
// of 500 students and a keystroke in its search; a student's record of 300 lessons and homework by
// tab.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <QWidget>
#include <vector>

#include "check_run.hpp"
#include "core/control/account_data.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/menus/cache.hpp"
#include "core/control/quick/quick_class.hpp"
#include "course_frames.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/sidebar/entries.hpp"
#include "goal.hpp"
#include "guest_entry.hpp"
#include "local_service.hpp"
#include "phase_poll.hpp"
#include "product_window.hpp"
#include "reference.hpp"
#include "rounds.hpp"
#include "students_frames.hpp"

namespace {

constexpr int kItems = 1000;
constexpr int kPageSize = 50;
constexpr int kRounds = 7;

gui::App* bench_app = nullptr;
std::optional<gui::Entity<product::ProductRoot>> root;

// Until the reload's result is applied; what the result starts (the recent materials of every
// course, the menu fetch) is drained afterwards, off the clock.
void through_the_gate() {
  bench_app->update(*root, [](product::ProductRoot& r, product::ProductRoot::Cx& cx) {
    r.reload_account_data(cx);
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (bench_app->read(*root).busy) {
    if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("reload hung");
    bench_app->run_until_parked();
    std::this_thread::yield();
  }
  const product::ProductRoot& r = bench_app->read(*root);
  if (r.busy || r.status_is_error || r.courses().size() != kItems || r.lessons().size() != kItems)
    throw std::runtime_error("the reload did not apply: " + r.status);
}

void direct() {
  const product::ProductRoot& r = bench_app->read(*root);
  auto data = control::load_account_data(*r.client, r.tenant_id());
  if (!data || data->courses.size() != kItems) throw std::runtime_error("the load failed");
}

// A cached menu of about 64 KiB for the signed-in user and studio, as the service might send.
void write_large_cached_menu() {
  const product::ProductRoot& r = bench_app->read(*root);
  base::json::Json items = base::json::Json::array();
  const char* pages[] = {"home", "courses", "schedule", "preparations", "materials", "account"};
  for (int i = 0; i < 200; ++i) {
    items.push_back(
        {{"id", "item-" + std::to_string(i)},
         {"title",
          {{"zh", "  菜单项 " + std::to_string(i) + std::string(180, 'x')}, {"en", "Item"}}},
         {"icon", "folder"},
         {"section", i % 3 == 0 ? "more" : "main"},
         {"target", {{"kind", "native"}, {"page", pages[i % 6]}}}});
  }
  const base::json::Json menu = {{"role", "teacher"}, {"version", 9}, {"items", items}};
  control::menus::save_cached(
      control::menus::cache_file_name(product::sidebar::menus_dir(), r.client->address_text(),
                                      control::menus::kDesktop),
      r.user()->id, *r.tenant_id(), menu);
}

// UI-thread CPU seconds of one applied account, the sidebar key forgotten so that it is rebuilt.
double apply_account(const control::AccountData& data) {
  write_large_cached_menu();
  product::ProductTaskOutcome outcome = product::AccountLoaded{data};
  const double start = bench::thread_cpu_seconds();
  bench_app->update(*root, [&](product::ProductRoot& r, product::ProductRoot::Cx& cx) {
    r.sidebar_menu_key.clear();
    product::login_shared_routine(r, std::move(outcome), r.task_generation, cx);
  });
  const double spent = bench::thread_cpu_seconds() - start;
  // The recent materials and the menu fetch finish off the clock.
  if (!bench_app->run_until_idle(std::chrono::seconds(60))) throw std::runtime_error("apply hung");
  const product::ProductRoot& r = bench_app->read(*root);
  if (r.sidebar_entries.empty() || r.courses().size() != 100)
    throw std::runtime_error("not applied");
  return spent;
}

double seconds_of(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const double spent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!bench_app->run_until_idle(std::chrono::seconds(120))) throw std::runtime_error("work hung");
  return spent;
}

void BM_ReloadThroughGate(benchmark::State& state) {
  for (auto _ : state) {
    through_the_gate();
    state.PauseTiming();
    bench_app->run_until_idle(std::chrono::seconds(120));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReloadThroughGate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDirect(benchmark::State& state) {
  for (auto _ : state) direct();
}
BENCHMARK(BM_LoadDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

double draw_ms(gui::App& a, gui::AnyWindowHandle window,
               const gui::Entity<product::ProductRoot>& r) {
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
  const double plain_ms = bench::PaintReference(QSize(1300, 900)).frame_ms(60);
  std::printf(
      "sign-in page at 1300 x 900: median frame %.2f ms of 60; resize sweep 800-1400 px: "
      "worst frame %.2f ms (plain paint of the window %.2f ms)\n",
      median, worst, plain_ms);
  bench::print_frame_vs_plain_paint("signin_frame_ms", median, 8, plain_ms);
  bench::print_frame_vs_plain_paint("signin_resize_frame_ms", worst, 16.7, plain_ms);
  a.close_window(window);
  page = {};
  a.run_until_idle();
}

// The signed-in product view at 1300 x 900 on the home page of `data` (its summary rebuilt at
// every frame) with 12 sidebar entries and three invitations; then a route change from home to
// the account page and back, each from the change to its drawn frame.
void home_frames(gui::App& a, control::AccountData data) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  gui::Entity<product::ProductRoot> view;
  auto window = a.open_window<product::ProductRoot>(options, [&](gui::Window&, gui::App& app) {
    view = app.new_entity<product::ProductRoot>([](product::ProductRoot::Cx& cx) {
      return product::ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
    });
    return view;
  });
  for (int i = 0; i < 3; ++i) {
    model::service::PendingInvitation invitation;
    invitation.id = "i" + std::to_string(i);
    invitation.title = "周末班";
    invitation.inviter_name = "李老师";
    invitation.role = "student";
    invitation.expires_at = "2030-03-20T01:30:00Z";
    data.account.invitations.push_back(invitation);
  }
  // Upcoming lessons spread over the weeks ahead, so that the summary has work to do.
  for (std::size_t i = 0; i < data.lessons.size(); ++i) {
    data.lessons[i].status = "scheduled";
    char start[32];
    std::snprintf(start, sizeof start, "2030-01-%02zuT10:00:00Z", 1 + i % 28);
    data.lessons[i].starts_at = start;
    data.lessons[i].ends_at = "2030-02-01T10:00:00Z";
  }
  a.update(view, [&](product::ProductRoot& r, product::ProductRoot::Cx&) {
    r.data = std::move(data);
    r.sidebar_entries.clear();
    for (int i = 0; i < 12; ++i) {
      product::sidebar::SidebarEntry entry;
      entry.id = "entry-" + std::to_string(i);
      entry.title = "页面 " + std::to_string(i);
      entry.icon = "home";
      entry.more = i >= 8;
      entry.section = i == 0 ? product::sidebar::SidebarSection::Home
                             : product::sidebar::SidebarSection::Account;
      r.sidebar_entries.push_back(entry);
    }
  });
  for (int warm = 0; warm < 5; ++warm) (void)draw_ms(a, window, view);
  std::vector<double> frames;
  for (int i = 0; i < 60; ++i) frames.push_back(draw_ms(a, window, view));
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  std::vector<double> switches;
  for (int round = 0; round < 10; ++round) {
    for (auto page : {product::ProductRoute::Page::Account, product::ProductRoute::Page::Home}) {
      const auto start = std::chrono::steady_clock::now();
      a.update(view, [&](product::ProductRoot& r, product::ProductRoot::Cx& cx) {
        r.select_sidebar_section(
            r.sidebar_entries[page == product::ProductRoute::Page::Home ? 0 : 1], cx);
      });
      (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
      switches.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  std::sort(switches.begin(), switches.end());
  const double worst_switch = switches.back();
  const double plain_ms = bench::PaintReference(QSize(1300, 900)).frame_ms(60);
  std::printf(
      "home page of %zu courses and %zu lessons at 1300 x 900: median frame %.2f ms of 60; "
      "route changes home/account: worst %.2f ms of %zu (plain paint of the window %.2f ms)\n",
      a.read(view).courses().size(), a.read(view).lessons().size(), median, worst_switch,
      switches.size(), plain_ms);
  bench::print_frame_vs_plain_paint("home_frame_ms", median, 8, plain_ms);
  bench::print_frame_vs_plain_paint("page_switch_ms", worst_switch, 100, plain_ms);
  a.close_window(window);
  view = {};
  a.run_until_idle();
}

// The join form open with a quick class's link pasted: from "下一步" to the drawn frame whose
// class line names the teacher, against the local service.
void link_lookups(gui::App& a, const testing_support::LocalService& service) {
  auto teacher = control::ControlClient::create(service.address());
  if (!teacher || !control::dev_login(*teacher, "teacher")) throw std::runtime_error("no teacher");
  auto quick = control::quick::create_quick_class(*teacher, service.tenant());
  if (!quick) throw std::runtime_error("no quick class: " + quick.error());
  auto [window, view] = product_bench::open_product_window(a);
  a.update(view, [](product::ProductRoot& r, product::ProductRoot::Cx& cx) { r.connect(cx); });
  a.run_until_idle(std::chrono::seconds(30));
  std::vector<double> lookups;
  for (int round = 0; round < 20; ++round) {
    a.update(view, [&](product::ProductRoot& r, product::ProductRoot::Cx& cx) {
      r.refuse_if_in_class(std::nullopt, cx);
      cx.update(r.join_link_input, [&](product::TextInput& t, product::TextInput::Cx& c) {
        t.set_text(quick->link, c);
      });
    });
    (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
    const auto start = std::chrono::steady_clock::now();
    a.update(view,
             [](product::ProductRoot& r, product::ProductRoot::Cx& cx) { r.submit_join_link(cx); });
    const auto give_up = start + std::chrono::seconds(30);
    for (;;) {
      a.run_until_parked();
      const auto& form = a.read(view).join_form;
      if (form && form->about) break;
      if (form && !form->notice.empty()) throw std::runtime_error("lookup: " + form->notice);
      if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("lookup hung");
      std::this_thread::yield();
    }
    (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
    lookups.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(lookups.begin(), lookups.end());
  std::printf(
      "class link read until the form names the teacher: median %.2f ms, worst %.2f ms "
      "of %zu\n",
      lookups[lookups.size() / 2], lookups.back(), lookups.size());
  bench::print_goal("quick_link_lookup_ms", lookups[lookups.size() / 2], 100, true);
  a.close_window(window);
  view = {};
  a.run_until_idle();
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  try {
    // The menu cache and the device id in a folder of the run's own.
    char folder[] = "/tmp/product-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    ::setenv("LOCALAPPDATA", folder, 1);
    ::setenv("XDG_DATA_HOME", folder, 1);
    testing_support::LocalService service(std::vector<std::string>{});
    service.seed_studio(kItems, kPageSize);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
    gui::App application;
    bench_app = &application;
    root = application.new_entity<product::ProductRoot>([](product::ProductRoot::Cx& cx) {
      return product::ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
    });
    application.update(
        *root, [](product::ProductRoot& r, product::ProductRoot::Cx& cx) { r.connect(cx); });
    application.run_until_idle(std::chrono::seconds(30));
    application.update(*root, [](product::ProductRoot& r, product::ProductRoot::Cx&) {
      if (!r.client || !control::dev_login(*r.client, "teacher"))
        throw std::runtime_error("no development sign-in: " + r.status);
    });
    (void)seconds_of(through_the_gate);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double gate = 1e9, plain = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      gate = std::min(gate, seconds_of(through_the_gate));
      plain = std::min(plain, seconds_of(direct));
    }
    std::printf(
        "account reload through the gate: %.1f ms; the load called directly: %.1f ms "
        "(best of %d)\n",
        gate * 1000, plain * 1000, kRounds);
    bench::print_goal("product_task_vs_direct", gate / plain, 1.1, true);

    control::AccountData hundred = *application.read(*root).data;
    hundred.courses.resize(100);
    std::vector<double> applied;
    for (int round = 0; round < 15; ++round) applied.push_back(apply_account(hundred));
    std::printf(
        "an account of 100 courses and 1,000 lessons applied: %.2f ms of UI-thread CPU "
        "(median of %zu)\n",
        bench::median(applied) * 1000, applied.size());
    bench::print_goal("product_apply_ui_ms", bench::median(applied) * 1000, 8, true);
    root.reset();
    application.run_until_idle();
    sign_in_frames(application);
    home_frames(application, hundred);
    link_lookups(application, service);
    product_bench::course_page_frames(application);
    product_bench::schedule_frames(application);
    product_bench::guest_entries(application, service);
    product_bench::check_run(application, service);
    product_bench::phase_poll(application);
    product_bench::students_page_frames(application);
    product_bench::student_record_frames(application);
    product_bench::family_homework_frames(application);
    product_bench::family_lessons_frames(application);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "product_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
