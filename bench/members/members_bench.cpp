// A course of 2,000 members (40 pages of 50) from the local classroom service: loaded through the
// members view, against plain HTTP agent GETs of the same 40 bodies in the same rounds; and the
// view's frame at 1300 x 900 over those rows with the removed ones shown.
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/workspace/members/members_view.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "reference.hpp"
#include "rounds.hpp"

namespace {

using workspace::members::MembersView;
using Json = nlohmann::ordered_json;

// Must stay a multiple of kPageSize: the check on the number of requests below compares with the
// whole quotient, 2000 / 50 = 40.
constexpr int kMembers = 2000;
constexpr int kPageSize = 50;
constexpr int kRounds = 9;

// The same list on each run, mixed by remainders: 20 teachers, 286 removed members and 182 without
// an available account. The groups overlap: number 700 is a teacher (700 % 100 = 0) and also
// removed (700 % 7 = 0).
Json members() {
  Json out = Json::array();
  for (int i = 0; i < kMembers; ++i) {
    const bool teacher = i % 100 == 0;
    out.push_back(Json{{"enrollment",
                        {{"userId", "user-" + std::to_string(i)},
                         {"role", teacher ? "teacher" : "student"},
                         {"status", i % 7 == 0 ? "removed" : "active"},
                         {"version", std::to_string(1 + i % 5)}}},
                       {"displayName", "学生 " + std::to_string(i)},
                       {"accountAvailable", i % 11 != 0}});
  }
  return out;
}

}  // namespace

int main() {
  int status = 0;
  try {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing_support::LocalService service(std::vector<std::string>{});
    auto client = control::ControlClient::create(service.address(), control::ClientOptions{});
    if (!client || !control::dev_login(*client, "teacher")) throw std::runtime_error("no sign-in");
    const std::string course = "2e8a9c4d-3f5b-4a6c-8d7e-9f0a1b2c3d4e";
    service.seed_studio(3, kPageSize);
    // The members must be in place before the window opens, because creating the view already
    // starts a load.
    service.set_enrollments(course, members());

    gui::App app;
    app.set_assets(::app::assets());
    gui::WindowOptions options;
    options.size = {1300, 900};
    // Filled in by the window's builder below and kept out here, so that later steps can read and
    // update the view.
    gui::Entity<MembersView> view;
    const auto window = app.open_window<MembersView>(options, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<MembersView>([&](MembersView::Cx& cx) {
        return MembersView::make(*client, service.tenant(), course, "基准课程", cx);
      });
      return view;
    });
    // This first load is not timed. It shows that the whole list arrives before any measuring
    // starts.
    if (!app.run_until_idle(std::chrono::seconds(60))) throw std::runtime_error("load hung");
    if (app.read(view).members.size() != kMembers)
      throw std::runtime_error("the load missed members: " + app.read(view).notice);

    // The load's 40 requests, as relative paths.
    service.reset();
    // One full reload through the view, run until nothing is pending. The exact count also catches
    // a reload that adds to the old list, which would give 4,000.
    auto load_once = [&] {
      app.update(view, [](MembersView& v, MembersView::Cx& cx) { v.load_members(cx); });
      if (!app.run_until_idle(std::chrono::seconds(60))) throw std::runtime_error("load hung");
      if (app.read(view).members.size() != kMembers) throw std::runtime_error("load failed");
    };
    // Exactly one load runs between the reset and the reading of the request log, so the log holds
    // that load's requests alone.
    load_once();
    std::vector<std::string> targets;
    for (const auto& r : service.requests())
      targets.push_back(r["target"].get<std::string>().substr(1));
    // One request more or fewer would make the two sides fetch different things, and their ratio
    // would mean nothing.
    if (targets.size() != kMembers / kPageSize) throw std::runtime_error("not 40 pages");
    // The floor for the load: the same targets, signed afresh and sent one at a time through the
    // client's own agent. The bodies are fetched but not parsed here.
    auto raw_once = [&] {
      for (const auto& target : targets) {
        auto outgoing = client->signed_in("GET", target, std::nullopt);
        if (!outgoing) throw std::runtime_error(outgoing.error());
        auto answer = client->agent().send(outgoing->request, control::kSuccessBodyLimit);
        if (!answer || answer->status != 200) throw std::runtime_error("raw GET failed");
      }
    };
    // The results keep the order of the list: times[0] is the view's load and times[1] the plain
    // GETs.
    const auto times = bench::interleaved_seconds(kRounds, {load_once, raw_once});
    std::vector<double> ratios;
    // Dividing within a round lets a slowdown that hits both sides cancel out: 60 ms over 50 ms
    // and 120 ms over 100 ms both give 1.2.
    for (std::size_t r = 0; r < times[0].size(); ++r) ratios.push_back(times[0][r] / times[1][r]);

    // Brings in the 286 removed members, so the frames work over all 2,000 rows instead of the
    // 1,714 active ones.
    app.update(view, [](MembersView& v, MembersView::Cx& cx) {
      v.show_removed = true;
      cx.notify();
    });
    // The notify comes before the clock starts, so each draw follows a fresh change to the view
    // while the update itself is not counted.
    auto frame_ms = [&] {
      app.update(view, [](MembersView&, MembersView::Cx& cx) { cx.notify(); });
      const auto start = std::chrono::steady_clock::now();
      (void)app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); });
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
          .count();
    };
    // Five frames are thrown away so that first-time work does not enter the median.
    for (int warm = 0; warm < 5; ++warm) (void)frame_ms();
    std::vector<double> frames;
    for (int i = 0; i < 60; ++i) frames.push_back(frame_ms());

    std::printf(
        "2,000 members in 40 pages: view load median %.1f ms, raw GETs %.1f ms (%d rounds)\n",
        bench::median(times[0]) * 1e3, bench::median(times[1]) * 1e3, kRounds);
    // The reference uses the same window size and the same number of frames as the view's
    // measurement.
    const double plain_ms = bench::PaintReference(QSize(1300, 900)).frame_ms(60);
    std::printf(
        "members view at 1300 x 900 over 2,000 rows: median frame %.2f ms of %zu (plain paint "
        "of the window %.2f ms)\n",
        bench::median(frames), frames.size(), plain_ms);
    bench::print_goal("members_load_vs_raw", bench::median(ratios), 1.3, true);
    bench::print_frame_vs_plain_paint("members_frame_ms", bench::median(frames), 8, plain_ms);
    // The window closes and pending work runs out while the client and the service still exist.
    app.close_window(window);
    app.run_until_idle();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "members_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
