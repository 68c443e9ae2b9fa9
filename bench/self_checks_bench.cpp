// The desktop self-checks run as children, as the product runs them (the courseware check on
// the good test page with 60 clicks): each check's run time
// against the time it spends in its own waits (every pause and poll interval, summed by the
// check's wait helper as it sleeps them, in the same run). Median of 3 runs per check. The
// board's live-call check runs over Janus in a network namespace of this bench, beside a second
// participant of the bench's own (root and janus needed; otherwise its line says why it is
// left out). The two-process media check runs there too, teacher and student as children
// against a service with its own Janus: its base run three times, one renewal run. The classroom
// UI smoke posts real input, so it runs on a private X server of its own (Xvfb needed; otherwise
// its line says so). The family pages check runs against a local classroom service of the
// bench's own, whose menus fail so that the built-in ones apply; its run also gives the time from
// the window's first frame to the student's profile line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "goal.hpp"
#include "integration/shell/run_program.hpp"
#include "local_service.hpp"
#ifdef PELU_BENCH_CALLS
#include <optional>

#include "support/call/test_room.hpp"
#endif
#ifdef PELU_BENCH_MEDIA_CHECKS
#include <thread>

#include "core/control/dev_login.hpp"
#include "local_service.hpp"
#include "support/local_class.hpp"
#endif
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_server.hpp"

namespace {

namespace fs = std::filesystem;

struct Check {
  const char* goal;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> env;
  std::function<void()> prepare;  // before each run
  double limit = 1.5;
  // Stages after the check's own part, each with its goal (limit 1.5): their lines are taken
  // out of the whole run's figures.
  std::vector<std::pair<std::string, const char*>> stages = {};
};

struct Stage {
  double waited_ms = 0, check_ms = 0;
};

struct Round {
  bool passed = false;
  double process_ms = 0;
  double check_ms = 0;
  double waited_ms = 0;
  double landing_ms = -1;  // the family check's, when it wrote one
  std::map<std::string, Stage> stages;
};

Round run_once(const Check& check) {
  const fs::path root = fs::temp_directory_path() / "pelu-self-checks-bench";
  fs::remove_all(root);
  auto env = scratch_environment(root);
  for (const auto& [name, value] : check.env) env[name] = value;
  const fs::path waits = root / "waits.txt";
  env["WEXA_BENCH_SMOKE_WAITS"] = waits.string();
  const fs::path landing = root / "landing.txt";
  env["WEXA_BENCH_FAMILY_LANDING"] = landing.string();
  const fs::path stages = root / "stages.txt";
  env["WEXA_BENCH_SMOKE_STAGES"] = stages.string();
  if (check.prepare) check.prepare();
  const auto start = std::chrono::steady_clock::now();
  const Finished finished =
      run_program(PELUCLASS_PATH, check.arguments, env, nullptr, std::chrono::seconds(180));
  Round r;
  r.process_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::ifstream in(waits);
  r.passed = finished.exit_code == 0 && static_cast<bool>(in >> r.waited_ms >> r.check_ms);
  if (!r.passed) std::fprintf(stderr, "%s failed:\n%s\n", check.goal, finished.err.c_str());
  std::ifstream landed(landing);
  if (!(landed >> r.landing_ms)) r.landing_ms = -1;
  std::ifstream staged(stages);
  std::string name;
  Stage stage;
  while (staged >> name >> stage.waited_ms >> stage.check_ms) {
    r.stages[name] = stage;
    r.waited_ms -= stage.waited_ms;
    r.check_ms -= stage.check_ms;
  }
  for (const auto& [wanted, goal] : check.stages)
    if (!r.stages.contains(wanted)) r.passed = false;
  fs::remove_all(root);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

#ifdef PELU_BENCH_MEDIA_CHECKS
// One run of the two-process media check, teacher and student as children against a service
// with its own Janus: the larger of the two processes' run time against its own waits.
Round media_run(const std::map<std::string, std::string>& selectors, int grant_seconds) {
  using base::json::Json;
  Round r;
  const fs::path root = fs::temp_directory_path() / "pelu-self-checks-bench-media";
  fs::remove_all(root);
  fs::create_directories(root / "barrier");
  testing_support::LocalService service(
      std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                               "--media-interface", testing_support::kMediaInterface});
  service.set_classroom(Json{{"expiresIn", grant_seconds}});
  auto teacher = *control::ControlClient::create(service.address());
  auto student = *control::ControlClient::create(service.address());
  if (!control::dev_login(teacher, "teacher") || !control::dev_login(student, "student")) return r;
  const auto local = testing_support::make_local_class(teacher, student, "课堂媒体验收");
  if (!local) return r;
  std::vector<Round> sides(2);
  std::vector<std::thread> runs;
  for (int i = 0; i < 2; ++i) {
    const std::string role = i == 0 ? "teacher" : "student";
    auto env = scratch_environment(root / role);
    for (const auto& [name, value] : selectors) env[name] = value;
    env["WEXA_MEDIA_ROLE"] = role;
    env["WEXA_CLASSROOM_URL"] = service.address();
    env["WEXA_MEDIA_TENANT"] = local->tenant;
    env["WEXA_MEDIA_LESSON"] = local->lesson_id;
    env["WEXA_MEDIA_COURSE"] = local->course_id;
    env["WEXA_MEDIA_INK_BARRIER"] = (root / "barrier").string();
    env["WEXA_MEDIA_AUTO_JOIN_READY"] = (root / "auto-join-ready").string();
    env["WEXA_RECORDING_DIR"] = (root / role / "tmp").string();
    env["WEXA_BENCH_SMOKE_WAITS"] = (root / role / "waits.txt").string();
    runs.emplace_back([&sides, i, env, role, &root] {
      const Finished finished = run_program(PELUCLASS_PATH, {"--classroom-media-smoke"}, env,
                                            nullptr, std::chrono::minutes(8));
      std::ifstream in(root / role / "waits.txt");
      Round& side = sides[static_cast<std::size_t>(i)];
      side.passed =
          finished.exit_code == 0 && static_cast<bool>(in >> side.waited_ms >> side.check_ms);
      if (!side.passed)
        std::fprintf(stderr, "media check %s failed:\n%s\n", role.c_str(), finished.err.c_str());
    });
  }
  for (auto& run : runs) run.join();
  fs::remove_all(root);
  r.passed = sides[0].passed && sides[1].passed;
  const std::size_t worse =
      sides[0].check_ms * sides[1].waited_ms >= sides[1].check_ms * sides[0].waited_ms ? 0 : 1;
  r.process_ms = std::max(sides[0].check_ms, sides[1].check_ms);
  r.check_ms = sides[worse].check_ms;
  r.waited_ms = sides[worse].waited_ms;
  return r;
}
#endif

// The good test page of the courseware check, its probe aimed at the discard port.
fs::path courseware_pages() {
  const fs::path to = fs::temp_directory_path() / "pelu-self-checks-bench-pages";
  fs::remove_all(to);
  fs::copy(PELU_SOURCE_DIR "/tests/fixtures/courseware-check/good", to,
           fs::copy_options::recursive);
  std::ifstream in(to / "index.html");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  for (auto at = text.find("__PROBE_PORT__"); at != std::string::npos;
       at = text.find("__PROBE_PORT__"))
    text = text.substr(0, at) + "9" + text.substr(at + 14);
  std::ofstream(to / "index.html") << text;
  return to;
}

// An argument keeps only the checks whose goal holds it ("media_": the media check's).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
#ifdef PELU_BENCH_CALLS
  // Before any thread exists: the namespace is this process's (and its children's).
  std::string call_why;
  std::optional<testing_support::TestRoom> room;
  const fs::path call_files = fs::temp_directory_path() / "pelu-self-checks-bench-call";
  if (!janus_child::installed()) {
    call_why = "janus is not installed";
  } else if (testing_support::make_media_namespace(&call_why)) {
    room.emplace("bench-room-3", "bench-pin-8803");
    if (room->start(&call_why))
      room->add_peer();
    else
      room.reset();
  }
#endif
  const fs::path pages = courseware_pages();
  std::vector<Check> checks = {
      {"scene_smoke_vs_waits", {"--scene-smoke"}, {}},
      {"video_object_smoke_vs_waits",
       {"--video-object-smoke"},
       {{"WEXA_VIDEO_TEST_PATH", PELU_VIDEO_OBJECT_TEST}}},
      {"courseware_check_vs_waits",
       {"--courseware-check", pages.string()},
       {{"WEXA_COURSEWARE_CLICKS", "60"}, {"QTWEBENGINE_DISABLE_SANDBOX", "1"}}},
      // The sign-in screen's ten steps of 120 ms, without any service.
      {"login_ui_smoke_vs_waits", {"--login-ui-smoke"}, {}},
  };
  testing_support::LocalService& service = testing_support::LocalService::get();
  checks.push_back({"family_ui_smoke_vs_waits",
                    {"--family-ui-smoke"},
                    {{"WEXA_CLASSROOM_URL", service.address()}},
                    [&service] {
                      service.reset();
                      service.seed_student_timetable(
                          std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
                      service.set_fault(testing_support::Json{
                          {"path", "/v1/tenants/" + service.tenant() + "/menu"}, {"status", 503}});
                    }});
#ifdef PELU_BENCH_CALLS
  if (room) {
    auto env = room->environment(call_files, "bench_user_1");
    env["WEXA_VIDEO_TEST_PATH"] = PELU_VIDEO_OBJECT_TEST;
    env["GSETTINGS_BACKEND"] = "memory";
    checks.push_back({"scene_rtc_smoke_vs_waits", {"--scene-rtc-smoke"}, env});
  } else
    std::printf("scene_rtc_smoke_vs_waits left out: %s\n", call_why.c_str());
#endif
  // The classroom window check's 41 steps wait 7.4 s alone; the volume stage's fixed pauses
  // about 3.2 s; the paste stage none. Each is timed from the line before it to its own.
  testing_support::XServer x("2560x1600x24");
  if (x.ready())
    checks.push_back({"classroom_window_check_vs_waits",
                      {"--classroom-ui-smoke"},
                      {{"QT_QPA_PLATFORM", "xcb"},
                       {"DISPLAY", x.name()},
                       {"QT_XCB_GL_INTEGRATION", "none"},
                       {"QT_QUICK_BACKEND", "software"},
                       {"QTWEBENGINE_DISABLE_SANDBOX", "1"}},
                      {},
                      1.6,
                      {{"material_volume_check", "material_volume_check_vs_waits"},
                       {"paste_check", "paste_check_vs_waits"}}});
  else
    std::printf("classroom_window_check_vs_waits left out: no private X server (Xvfb)\n");
  std::printf("%-28s %12s %12s %12s %8s\n", "check", "process ms", "check ms", "waits ms", "ratio");
  std::vector<std::tuple<const char*, double, double>> goals;  // name, measured, limit
  double landing_goal = 1e9;
  for (const Check& check : checks) {
    if (!std::string_view(check.goal).contains(only)) continue;
    std::vector<double> process, run, waited, ratio, landing;
    std::map<std::string, std::vector<double>> stage_run, stage_waited, stage_ratio;
    for (int i = 0; i < 3; ++i) {
      const Round r = run_once(check);
      if (!r.passed || r.waited_ms <= 0) continue;
      for (const auto& [name, stage] : r.stages) {
        stage_run[name].push_back(stage.check_ms);
        stage_waited[name].push_back(stage.waited_ms);
        // A stage that sleeps nothing is set against one millisecond of waits.
        stage_ratio[name].push_back(stage.check_ms / std::max(stage.waited_ms, 1.0));
      }
      process.push_back(r.process_ms);
      run.push_back(r.check_ms);
      waited.push_back(r.waited_ms);
      ratio.push_back(r.check_ms / r.waited_ms);
      if (r.landing_ms >= 0) landing.push_back(r.landing_ms);
    }
    const double m = ratio.empty() ? 1e9 : median(ratio);
    std::printf("%-28s %12.1f %12.1f %12.1f %8.3f\n", check.goal, median(process), median(run),
                median(waited), m);
    goals.emplace_back(check.goal, m, check.limit);
    for (const auto& [name, goal] : check.stages) {
      const auto& r = stage_ratio[name];
      const double sm = r.empty() ? 1e9 : median(r);
      std::printf("%-28s %12s %12.1f %12.1f %8.3f\n", goal, "-", median(stage_run[name]),
                  median(stage_waited[name]), sm);
      goals.emplace_back(goal, sm, 1.5);
    }
    if (!landing.empty()) landing_goal = median(landing);
  }
  for (const auto& [goal, measured, limit] : goals) bench::print_goal(goal, measured, limit, true);
#ifdef PELU_BENCH_MEDIA_CHECKS
  // The media check: the base run three times, one renewal run (its 250 s grant plus 15 s are
  // its floor).
  struct MediaCase {
    const char* goal;
    std::map<std::string, std::string> selectors;
    int grant_seconds;
    int runs;
    double target;
  };
  const MediaCase media_cases[] = {
      {"media_check_base_vs_waits", {}, 120, 3, 1.5},
      {"media_renewal_vs_waits", {{"WEXA_MEDIA_RENEWAL", "1"}}, 250, 1, 1.15},
  };
  std::vector<std::tuple<const char*, double, double>> media_goals;
  if (room) {
    for (const MediaCase& c : media_cases) {
      if (!std::string_view(c.goal).contains(only)) continue;
      std::vector<double> run, waited, ratio;
      for (int i = 0; i < c.runs; ++i) {
        const Round r = media_run(c.selectors, c.grant_seconds);
        if (!r.passed || r.waited_ms <= 0) continue;
        run.push_back(r.check_ms);
        waited.push_back(r.waited_ms);
        ratio.push_back(r.check_ms / r.waited_ms);
      }
      const double m = ratio.empty() ? 1e9 : median(ratio);
      std::printf("%-28s %12s %12.1f %12.1f %8.3f\n", c.goal, "-", median(run), median(waited), m);
      media_goals.emplace_back(c.goal, m, c.target);
    }
  } else {
    std::printf("media check goals left out: %s\n", call_why.c_str());
  }
#endif
#ifdef PELU_BENCH_MEDIA_CHECKS
  for (const auto& [goal, measured, target] : media_goals)
    bench::print_goal(goal, measured, target, true);
#endif
  if (std::string_view("family_ui_smoke_vs_waits").contains(only))
    bench::print_goal("family_student_landing_ms", landing_goal, 1000, true);
  fs::remove_all(pages);
#ifdef PELU_BENCH_CALLS
  fs::remove_all(call_files);
#endif
  return 0;
}
