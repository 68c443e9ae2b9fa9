// The desktop self-checks run as children, as the product runs them (the courseware check on
// the good test page with 60 clicks): each check's run time
// against the time it spends in its own waits (every pause and poll interval, summed by the
// check's wait helper as it sleeps them, in the same run). Median of 3 runs per check. The
// board's live-call check runs over Janus in a network namespace of this bench, beside a second
// participant of the bench's own (root and janus needed; otherwise its line says why it is
// left out). The two-process media check runs there too, teacher and student as children
// against a service with its own Janus: its base run three times, one renewal run, and each live
// board scenario three times, timed from the line before it to its own. The classroom
// UI smoke posts real input, so it runs on a private X server of its own (Xvfb needed; otherwise
// its line says so); its window check, its ink stage and the whole smoke each have a goal. The
// family pages check runs against a local classroom service of the
// bench's own, whose menus fail so that the built-in ones apply; its run also gives the time from
// the window's first frame to the student's profile line. The product window's teacher's day
// runs against a service with its own Janus: the whole run, its 23 steps, its free board and its
// quick class each against the waits between their lines.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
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
#include <unistd.h>

#include <thread>

#include <memory>

#include "core/control/dev_login.hpp"
#include "desktop/media/fixture_video.hpp"
#include "local_service.hpp"
#include "support/board_pdf.hpp"
#include "support/board_pictures.hpp"
#include "support/call/sound_server.hpp"
#include "support/local_class.hpp"
#include "support/pdf_fixture.hpp"
#include "support/seeded_courseware.hpp"
#include "support/upload_files.hpp"
#endif
// Last: Xlib's macros would reach the headers above.
#include "support/call/x_server.hpp"

namespace {

namespace fs = std::filesystem;

// A scratch folder of this process's own: benches of several checkouts run on one machine at
// once, and a shared folder let one run's handshake files reach another's clients.
fs::path own_scratch(const std::string& name) {
  return fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

// A stretch of a check's run, from the line it printed before (none: the start) to its own
// line (none: the end), measured against the waits it slept in between.
struct Span {
  const char* goal;
  std::string from;
  std::string to;
  double limit = 1.5;
};

struct Check {
  const char* goal;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> env;
  std::function<void()> prepare;  // before each run
  double limit = 1.5;
  std::vector<Span> spans;  // none: the whole run, under `goal`
};

std::vector<Span> spans_of(const Check& check) {
  if (!check.spans.empty()) return check.spans;
  return {Span{check.goal, "", "", check.limit}};
}

// The waits and the run so far, in milliseconds.
struct Mark {
  double waited_ms = 0;
  double run_ms = 0;
};

struct Round {
  bool passed = false;
  double process_ms = 0;
  double check_ms = 0;
  double waited_ms = 0;
  double landing_ms = -1;             // the family check's, when it wrote one
  std::map<std::string, Mark> marks;  // by the line the check noted them at
  // The media check's scenarios by the start of their result line, from the mark before the
  // scenarios to their own (the worse of the two processes by their ratio).
  std::map<std::string, Mark> scenarios;
  std::vector<std::string> outs;  // the media check's standard output, teacher's first
};

// The span's run and waits in one round; none when the round did not print both ends.
std::optional<Mark> measure(const Round& r, const Span& span) {
  auto at = [&r](const std::string& line, Mark otherwise) -> std::optional<Mark> {
    if (line.empty()) return otherwise;
    const auto found = r.marks.find(line);
    if (found == r.marks.end()) return std::nullopt;
    return found->second;
  };
  const auto from = at(span.from, Mark{});
  const auto to = at(span.to, Mark{r.waited_ms, r.check_ms});
  if (!from || !to) return std::nullopt;
  return Mark{to->waited_ms - from->waited_ms, to->run_ms - from->run_ms};
}

// What the media check marks as its scenarios begin.
constexpr const char* kScenariosBegin = "scenarios begin";

// The check's waits file: the sum and the run, then its marks, "<waits> <run> <line>" each.
bool read_waits(const fs::path& file, Round& r) {
  std::ifstream in(file);
  if (!(in >> r.waited_ms >> r.check_ms)) return false;
  for (Mark m; in >> m.waited_ms >> m.run_ms;) {
    std::string line;
    std::getline(in >> std::ws, line);
    r.marks[line] = m;
  }
  return true;
}

Round run_once(const Check& check) {
  const fs::path root = own_scratch("pelu-self-checks-bench");
  fs::remove_all(root);
  auto env = scratch_environment(root);
  for (const auto& [name, value] : check.env) env[name] = value;
  const fs::path waits = root / "waits.txt";
  env["WEXA_BENCH_SMOKE_WAITS"] = waits.string();
  const fs::path landing = root / "landing.txt";
  env["WEXA_BENCH_FAMILY_LANDING"] = landing.string();
  if (check.prepare) check.prepare();
  const auto start = std::chrono::steady_clock::now();
  const Finished finished =
      run_program(PELUCLASS_PATH, check.arguments, env, nullptr, std::chrono::seconds(180));
  Round r;
  r.process_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.passed = finished.exit_code == 0 && read_waits(waits, r);
  if (!r.passed) std::fprintf(stderr, "%s failed:\n%s\n", check.goal, finished.err.c_str());
  std::ifstream landed(landing);
  if (!(landed >> r.landing_ms)) r.landing_ms = -1;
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
// What a scenario needs the class to hold before either process starts.
using ClassSeed = std::function<bool(testing_support::LocalService&, const control::ControlClient&,
                                     const testing_support::LocalClass&)>;

Round media_run(const std::map<std::string, std::string>& selectors, int grant_seconds,
                const ClassSeed& seed = {}) {
  using base::json::Json;
  Round r;
  const fs::path root = own_scratch("pelu-self-checks-bench-media");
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
  if (seed && !seed(service, teacher, *local)) return r;
  // The shared PDF scenarios start from a board holding exactly one PDF.
  if (selectors.contains("WEXA_MEDIA_PDF_VIEW") || selectors.contains("WEXA_MEDIA_INK_PDF")) {
    if (const auto seeded = testing_support::seed_board_pdf(service, teacher, *local); !seeded) {
      std::fprintf(stderr, "board PDF: %s\n", seeded.error().c_str());
      return r;
    }
  }
  // The raise scenario starts from a board holding exactly two loaded pictures.
  if (selectors.contains("WEXA_MEDIA_RAISE")) {
    if (const auto seeded = testing_support::seed_board_pictures(
            service, teacher, *local, testing_support::two_overlapping_pictures());
        !seeded) {
      std::fprintf(stderr, "board pictures: %s\n", seeded.error().c_str());
      return r;
    }
  }
  std::vector<Round> sides(2);
  std::vector<std::thread> runs;
  // The recording holds the class's sound: each side plays and records through a PulseAudio
  // of its own.
  std::vector<std::unique_ptr<testing_support::SoundServer>> sounds;
  for (int i = 0; i < 2 && selectors.contains("WEXA_MEDIA_RECORDING"); ++i)
    sounds.push_back(std::make_unique<testing_support::SoundServer>());
  for (int i = 0; i < 2; ++i) {
    const std::string role = i == 0 ? "teacher" : "student";
    auto env = scratch_environment(root / role);
    if (!sounds.empty()) env["PULSE_SERVER"] = sounds[static_cast<std::size_t>(i)]->server();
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
      Round& side = sides[static_cast<std::size_t>(i)];
      side.passed = finished.exit_code == 0 && read_waits(root / role / "waits.txt", side);
      side.outs = {finished.out};
      if (!side.passed)
        std::fprintf(stderr, "media check %s failed:\n%s\n", role.c_str(), finished.err.c_str());
    });
  }
  for (auto& run : runs) run.join();
  fs::remove_all(root);
  r.passed = sides[0].passed && sides[1].passed;
  for (const Round& side : sides) r.outs.insert(r.outs.end(), side.outs.begin(), side.outs.end());
  const std::size_t worse =
      sides[0].check_ms * sides[1].waited_ms >= sides[1].check_ms * sides[0].waited_ms ? 0 : 1;
  r.process_ms = std::max(sides[0].check_ms, sides[1].check_ms);
  r.check_ms = sides[worse].check_ms;
  r.waited_ms = sides[worse].waited_ms;
  for (const auto& [line, mark] : sides[0].marks) {
    const Span span{"", kScenariosBegin, line};
    const auto a = measure(sides[0], span);
    const auto b = measure(sides[1], span);
    if (line == kScenariosBegin || !a || !b) continue;
    r.scenarios[line] = a->run_ms * b->waited_ms >= b->run_ms * a->waited_ms ? *a : *b;
  }
  return r;
}

// The teacher's clicks in the courseware live scenario against the student's page showing them:
// "COURSEWARE_LIVE_CLICK {step} {ms}" of the one, "COURSEWARE_LIVE_SEEN {step} {ms}" of the
// other (one clock, one machine).
std::vector<double> follow_delays(const std::vector<std::string>& outs) {
  std::vector<double> delays;
  if (outs.size() != 2) return delays;
  auto times = [](const std::string& out, const std::string& kind) {
    std::map<std::string, long long> at;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with(kind + " ")) continue;
      std::istringstream fields(line.substr(kind.size() + 1));
      std::string step;
      long long ms = 0;
      if (fields >> step >> ms) at.emplace(step, ms);
    }
    return at;
  };
  const auto seen = times(outs[1], "COURSEWARE_LIVE_SEEN");
  for (const auto& [step, clicked] : times(outs[0], "COURSEWARE_LIVE_CLICK"))
    if (const auto shown = seen.find(step); shown != seen.end())
      delays.push_back(static_cast<double>(shown->second - clicked));
  return delays;
}

// The product window's teacher's day against a fresh teacher on a service with its own Janus, on
// a private X server: its run against its own waits, and two waits inside it ("{name} {ms}"
// lines the check writes) against the periods they wait for.
struct ProductRound {
  Round round;
  std::map<std::string, double> times;
};
ProductRound product_run(testing_support::LocalService& service, const std::string& display,
                         const std::map<std::string, std::string>& extra = {}) {
  ProductRound out;
  const fs::path root = own_scratch("pelu-self-checks-bench-product");
  fs::remove_all(root);
  service.seed_studio(0, 50);
  auto env = scratch_environment(root, "xcb");
  env["DISPLAY"] = display;
  env["LOCALAPPDATA"] = (root / "data").string();
  env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
  env["WEXA_CLASSROOM_URL"] = service.address();
  env["WEXA_MATERIAL_FIXTURE"] = PELU_SOURCE_DIR "/tests/fixtures/pictures/blue-4x4.png";
  env["WEXA_BENCH_SMOKE_WAITS"] = (root / "waits.txt").string();
  env["WEXA_BENCH_PRODUCT_TIMES"] = (root / "times.txt").string();
  for (const auto& [name, value] : extra) env[name] = value;
  const Finished finished =
      run_program(PELUCLASS_PATH, {"--product-ui-smoke"}, env, nullptr, std::chrono::minutes(5));
  out.round.passed = finished.exit_code == 0 && read_waits(root / "waits.txt", out.round);
  if (!out.round.passed) std::fprintf(stderr, "product check failed:\n%s\n", finished.err.c_str());
  std::ifstream times(root / "times.txt");
  std::string name;
  double ms = 0;
  while (times >> name >> ms) out.times[name] = ms;
  fs::remove_all(root);
  return out;
}

// The board scene lists of the same run, each with the material it works on made here: its
// stretch from the line before the scene to the board line against the waits it slept there.
struct SceneBench {
  const char* goal;
  std::map<std::string, std::string> env;
};
std::vector<SceneBench> scene_benches(const fs::path& dir) {
  fs::create_directories(dir);
  const auto pdf = test_pdf::make(3, 600, 760);
  std::ofstream(dir / "lesson.pdf", std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  if (!fixture_video::h264_aac(dir / "clip.mp4", 320, 240, 10.0, 25))
    std::fprintf(stderr, "ffmpeg made no MP4\n");
  std::ofstream(dir / "lesson.pptx", std::ios::binary) << upload_files::zip_of(
      {"[Content_Types].xml", "ppt/presentation.xml", "ppt/slides/slide1.xml",
       "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"});
  return {
      {"board_scene_default_vs_waits", {}},
      {"board_scene_pdf_vs_waits",
       {{"WEXA_PDF_SCENE_TEST", "1"}, {"WEXA_MATERIAL_FIXTURE", (dir / "lesson.pdf").string()}}},
      {"board_scene_video_vs_waits",
       {{"WEXA_VIDEO_SCENE_TEST", "1"}, {"WEXA_MATERIAL_FIXTURE", (dir / "clip.mp4").string()}}},
      {"board_scene_web_vs_waits", {{"WEXA_WEB_SCENE_TEST", "1"}}},
      {"board_scene_courseware_vs_waits",
       {{"WEXA_COURSEWARE_SCENE_TEST", "1"},
        {"WEXA_COURSEWARE_FIXTURE", PELU_SOURCE_DIR "/src/desktop/assets/courseware-test"}}},
      {"board_scene_pptx_vs_waits",
       {{"WEXA_COURSEWARE_SCENE_TEST", "1"},
        {"WEXA_COURSEWARE_FIXTURE", (dir / "lesson.pptx").string()}}},
  };
}
#endif

// The good test page of the courseware check, its probe aimed at the discard port.
fs::path courseware_pages() {
  const fs::path to = own_scratch("pelu-self-checks-bench-pages");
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
  const fs::path call_files = own_scratch("pelu-self-checks-bench-call");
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
  // about 3.2 s; the paste stage none; the ink stage's 17 steps about 3.1 s and its tile polls.
  // Each stage is timed from the end of the one before it to its own.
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
                      {{"classroom_window_check_vs_waits", "", "window check ends", 1.6},
                       {"material_volume_check_vs_waits", "window check ends", "volume stage ends"},
                       {"paste_check_vs_waits", "volume stage ends", "paste stage ends"},
                       {"classroom_ink_check_vs_waits", "paste stage ends", "ink stage ends"},
                       {"classroom_ui_smoke_vs_waits", "", ""}}});
  else
    std::printf("classroom_window_check_vs_waits left out: no private X server (Xvfb)\n");
  std::printf("%-28s %12s %12s %12s %8s\n", "check", "process ms", "check ms", "waits ms", "ratio");
  std::vector<std::tuple<const char*, double, double>> goals;
  double landing_goal = 1e9;
  for (const Check& check : checks) {
    const std::vector<Span> spans = spans_of(check);
    if (std::none_of(spans.begin(), spans.end(),
                     [&](const Span& s) { return std::string_view(s.goal).contains(only); }))
      continue;
    struct Figures {
      std::vector<double> run, waited, ratio;
    };
    std::vector<Figures> figures(spans.size());
    std::vector<double> process, landing;
    for (int i = 0; i < 3; ++i) {
      const Round r = run_once(check);
      if (!r.passed) continue;
      process.push_back(r.process_ms);
      for (std::size_t j = 0; j < spans.size(); ++j) {
        const auto m = measure(r, spans[j]);
        if (!m) continue;
        figures[j].run.push_back(m->run_ms);
        figures[j].waited.push_back(m->waited_ms);
        // A stretch that sleeps nothing is set against one millisecond of waits.
        figures[j].ratio.push_back(m->run_ms / std::max(m->waited_ms, 1.0));
      }
      if (r.landing_ms >= 0) landing.push_back(r.landing_ms);
    }
    for (std::size_t j = 0; j < spans.size(); ++j) {
      const Figures& f = figures[j];
      const double m = f.ratio.empty() ? 1e9 : median(f.ratio);
      std::printf("%-28s %12.1f %12.1f %12.1f %8.3f\n", spans[j].goal, median(process),
                  median(f.run), median(f.waited), m);
      goals.emplace_back(spans[j].goal, m, spans[j].limit);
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
  // The live board's scenarios, each in a run of its own: from the start of the scenarios to its
  // line.
  struct ScenarioCase {
    const char* goal;
    const char* selector;
    const char* line;
    const char* with = nullptr;  // a selector the scenario runs inside
  };
  const ScenarioCase scenario_cases[] = {
      {"media_permission_vs_waits", "WEXA_MEDIA_PERMISSION", "CLASSROOM_MEDIA_PERMISSION_OK"},
      {"screen_share_vs_waits", "WEXA_MEDIA_SCREEN_SHARE", "CLASSROOM_SCREEN_SHARE_OK"},
      {"live_video_vs_waits", "WEXA_MEDIA_LIVE_VIDEO", "CLASSROOM_LIVE_VIDEO_OK"},
      {"board_view_vs_waits", "WEXA_MEDIA_BOARD_VIEW", "CLASSROOM_BOARD_VIEW_OK"},
      {"raise_vs_waits", "WEXA_MEDIA_RAISE", "CLASSROOM_RAISE_OK"},
      {"pen_live_vs_waits", "WEXA_MEDIA_PEN", "CLASSROOM_PEN_LIVE_OK"},
      {"text_live_vs_waits", "WEXA_MEDIA_TEXT_LIVE", "CLASSROOM_TEXT_LIVE_OK"},
      {"ink_live_vs_waits", "WEXA_MEDIA_INK_TEST", "CLASSROOM_INK_LIVE_OK"},
      {"pdf_view_live_vs_waits", "WEXA_MEDIA_PDF_VIEW", "CLASSROOM_PDF_VIEW_LIVE_OK"},
      {"ink_pdf_vs_waits", "WEXA_MEDIA_INK_PDF", "CLASSROOM_INK_PDF_OK", "WEXA_MEDIA_INK_TEST"},
      {"recording_check_vs_waits", "WEXA_MEDIA_RECORDING", "CLASSROOM_RECORDING_OK"},
  };
  std::vector<std::tuple<const char*, double, double>> media_goals;
  if (room) {
    for (const ScenarioCase& c : scenario_cases) {
      if (!std::string_view(c.goal).contains(only)) continue;
      std::vector<double> run, waited, ratio;
      for (int i = 0; i < 3; ++i) {
        std::map<std::string, std::string> selectors = {{c.selector, "1"}};
        if (c.with) selectors[c.with] = "1";
        const Round r = media_run(selectors, 240);
        const auto found = r.scenarios.find(c.line);
        // A scenario that fails its first run is missed: no use waiting for two more.
        if (!r.passed && i == 0) break;
        if (!r.passed || found == r.scenarios.end() || found->second.waited_ms <= 0) continue;
        run.push_back(found->second.run_ms);
        waited.push_back(found->second.waited_ms);
        ratio.push_back(found->second.run_ms / found->second.waited_ms);
      }
      const double m = ratio.empty() ? 1e9 : median(ratio);
      std::printf("%-28s %12s %12.1f %12.1f %8.3f\n", c.goal, "-", median(run), median(waited), m);
      media_goals.emplace_back(c.goal, m, 1.5);
    }
  }
  // The courseware live scenario (its default mode) on the test package the class holds: its
  // run against its own waits, and how soon the student's page shows the teacher's click.
  if (room && (std::string_view("courseware_live_vs_waits").contains(only) ||
               std::string_view("courseware_follow_ms").contains(only))) {
    const ClassSeed courseware = [](testing_support::LocalService& on,
                                    const control::ControlClient& teacher,
                                    const testing_support::LocalClass& local) {
      const auto seeded = testing_support::seed_courseware(
          on, teacher, local, PELU_SOURCE_DIR "/src/desktop/assets/courseware-test", "课件自检");
      if (!seeded) std::fprintf(stderr, "courseware seed: %s\n", seeded.error().c_str());
      return seeded.has_value();
    };
    std::vector<double> run, waited, ratio, delays;
    for (int i = 0; i < 3; ++i) {
      const Round r = media_run({{"WEXA_MEDIA_COURSEWARE", "1"}}, 240, courseware);
      const auto found = r.scenarios.find("CLASSROOM_COURSEWARE_LIVE_OK");
      if (!r.passed && i == 0) break;
      if (!r.passed || found == r.scenarios.end() || found->second.waited_ms <= 0) continue;
      run.push_back(found->second.run_ms);
      waited.push_back(found->second.waited_ms);
      ratio.push_back(found->second.run_ms / found->second.waited_ms);
      const auto follow = follow_delays(r.outs);
      delays.insert(delays.end(), follow.begin(), follow.end());
    }
    const double m = ratio.empty() ? 1e9 : median(ratio);
    const double follow = delays.empty() ? 1e9 : median(delays);
    std::printf("%-28s %12s %12.1f %12.1f %8.3f\n", "courseware_live_vs_waits", "-", median(run),
                median(waited), m);
    std::printf("%-28s %12s %12.1f\n", "courseware_follow_ms", "-", follow);
    media_goals.emplace_back("courseware_live_vs_waits", m, 1.5);
    media_goals.emplace_back("courseware_follow_ms", follow, 1000);
  }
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
  // The teacher's day, median of 3: the run against its waits, and its 23 steps, its free board
  // and its quick class each against the waits between their lines; the lesson made elsewhere
  // against the window's own refresh period (20 s); the removal against the access probe's period
  // (5 s). On the screen its CTest case runs on.
  const char* free_board = "FREE_BOARD_OK solo=true hidden=true send=true keep=true clear=true";
  const char* quick_class = "QUICK_CLASS_OK link=true copied=true guest=true seat=true ended=true";
  // The default list's minimise runs on a picture: neither flag.
  const char* minimize_line =
      "MINIMIZE_UI_OK teacher=true student_sees=true hidden=true ink_hidden=true "
      "video_paused=false courseware_silent=false student_restore=false restored_in_place=true";
  const Span product_spans[] = {
      {"product_ui_smoke_vs_waits", "", ""},
      {"product_steps_vs_waits", "", "PRODUCT_UI_STEP_OK 22"},
      {"free_board_check_vs_waits", "PRODUCT_UI_STEP_OK 6", free_board},
      {"quick_class_check_vs_waits", free_board, quick_class},
      {"paste_sync_vs_waits", "paste sync starts",
       "PASTE_SYNC_OK screenshot=true text=true file=true student=true"},
      {"material_permission_vs_waits", "material permission starts",
       "MATERIAL_PERMISSION_UI_OK authorized_drag=false authorized_resize=false "
       "authorized_close=false shared_state=true revoked_tools=false permit_notice=true"},
      {"minimize_vs_waits", "minimize starts", minimize_line},
      // The history scenarios hung on the board steps, each from the step line before it.
      {"layout_history_vs_waits", "CLOUD_BOARD_UI_STEP_OK 10",
       "LAYOUT_HISTORY_UI_OK board_event=true move=true resize=true repeat_undo_redo=true "
       "peer_converged=true"},
      {"ink_history_vs_waits", "CLOUD_BOARD_UI_STEP_OK 1",
       "INK_UI_OK immediate=true teacher_student=true ownership=true resize=true revoke=true"},
  };
  const char* const product_periods[] = {"catalog_refresh_vs_period",
                                         "member_removal_vs_probe_period"};
  const bool product_wanted =
      std::any_of(std::begin(product_spans), std::end(product_spans),
                  [&](const Span& s) { return std::string_view(s.goal).contains(only); }) ||
      std::any_of(std::begin(product_periods), std::end(product_periods),
                  [&](const char* g) { return std::string_view(g).contains(only); });
  testing_support::XServer product_x("1600x1000x24");
  if (room && product_x.ready() && product_wanted) {
    testing_support::LocalService product_service(
        std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                 "--media-interface", testing_support::kMediaInterface});
    constexpr double kRefreshPeriodMs = 20'000;
    constexpr double kProbePeriodMs = 5'000;
    std::vector<std::vector<double>> ratios(std::size(product_spans));
    std::vector<double> catalog, removal;
    for (int i = 0; i < 3; ++i) {
      const ProductRound r = product_run(product_service, product_x.name());
      if (!r.round.passed) continue;
      for (std::size_t j = 0; j < std::size(product_spans); ++j) {
        const auto m = measure(r.round, product_spans[j]);
        if (m && m->waited_ms > 0) ratios[j].push_back(m->run_ms / m->waited_ms);
      }
      if (r.times.contains("catalog_refresh_ms"))
        catalog.push_back(r.times.at("catalog_refresh_ms") / kRefreshPeriodMs);
      if (r.times.contains("member_removal_ms"))
        removal.push_back(r.times.at("member_removal_ms") / kProbePeriodMs);
    }
    const auto or_missing = [](const std::vector<double>& v) {
      return v.empty() ? 1e9 : median(v);
    };
    for (std::size_t j = 0; j < std::size(product_spans); ++j) {
      std::printf("%-28s %12s %12s %12s %8.3f\n", product_spans[j].goal, "-", "-", "-",
                  or_missing(ratios[j]));
      bench::print_goal(product_spans[j].goal, or_missing(ratios[j]), product_spans[j].limit, true);
    }
    bench::print_goal("catalog_refresh_vs_period", or_missing(catalog), 1, true);
    bench::print_goal("member_removal_vs_probe_period", or_missing(removal), 1, true);
  } else if (product_wanted) {
    std::printf("product check goals left out: %s\n",
                room ? "no private X server (Xvfb)" : call_why.c_str());
  }
  // The shared text case, median of 3: its seven edits from the line before them to the sync's
  // line against their own waits, and the slowest edit's time until the student's board matched.
  const char* text_goals[] = {"text_sync_vs_waits", "text_op_converged_ms"};
  const bool text_wanted =
      std::any_of(std::begin(text_goals), std::end(text_goals),
                  [&](const char* g) { return std::string_view(g).contains(only); });
  if (room && product_x.ready() && text_wanted) {
    testing_support::LocalService text_service(
        std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                 "--media-interface", testing_support::kMediaInterface});
    const std::string joined = "DEVICE_LIST_PRESS_OK";
    const std::string synced =
        "TEXT_SYNC_OK two_clients=true event_transport=true create=true edit=true font=true "
        "song=true moved=true resize=true delete=true undo_redo=true";
    std::vector<double> ratios, slowest;
    for (int i = 0; i < 3; ++i) {
      const ProductRound r =
          product_run(text_service, product_x.name(), {{"WEXA_TEXT_SCENE_TEST", "1"}});
      if (!r.round.passed) continue;
      if (const auto m = measure(r.round, {"", joined, synced}); m && m->waited_ms > 0)
        ratios.push_back(m->run_ms / m->waited_ms);
      std::string before = joined;
      std::optional<double> worst;
      for (int op = 0; op <= 6; ++op) {
        const std::string line = "TEXT_SYNC_STEP_OK " + std::to_string(op);
        const auto m = measure(r.round, {"", before, line});
        if (!m) {
          worst.reset();
          break;
        }
        worst = std::max(worst.value_or(0), m->run_ms);
        before = line;
      }
      if (worst) slowest.push_back(*worst);
    }
    const auto or_missing = [](const std::vector<double>& v) {
      return v.empty() ? 1e9 : median(v);
    };
    std::printf("%-28s %12s %12s %12s %8.3f\n", "text_sync_vs_waits", "-", "-", "-",
                or_missing(ratios));
    std::printf("%-28s %12.1f %12s %12s %8s\n", "text_op_converged_ms", or_missing(slowest), "-",
                "-", "-");
    bench::print_goal("text_sync_vs_waits", or_missing(ratios), 1.5, true);
    bench::print_goal("text_op_converged_ms", or_missing(slowest), 1000, true);
  } else if (text_wanted) {
    std::printf("text case goals left out: %s\n",
                room ? "no private X server (Xvfb)" : call_why.c_str());
  }
  // From the scene's start (the check's own mark) to the board line.
  const char* scene_from = "board scene begins";
  const char* scene_to =
      "CLOUD_BOARD_UI_OK teacher_student=true image_hydration=true immediate_drag=true "
      "resize=true remove=true tombstone_undo=true texture_release=true";
  // This process's own: a bench of another checkout removes its folder when it ends.
  const fs::path scene_dir = own_scratch("pelu-self-checks-bench-scenes");
  for (const SceneBench& scene : scene_benches(scene_dir)) {
    if (!std::string_view(scene.goal).contains(only)) continue;
    if (!room || !product_x.ready()) {
      std::printf("%s left out: %s\n", scene.goal,
                  room ? "no private X server (Xvfb)" : call_why.c_str());
      continue;
    }
    std::vector<double> ratios, run, waited;
    for (int i = 0; i < 3; ++i) {
      // A service of its own each time: a run leaves its free board and quick class behind.
      testing_support::LocalService scene_service(
          std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                   "--media-interface", testing_support::kMediaInterface});
      const ProductRound r = product_run(scene_service, product_x.name(), scene.env);
      if (!r.round.passed) continue;
      const auto m = measure(r.round, Span{scene.goal, scene_from, scene_to});
      if (!m || m->waited_ms <= 0) continue;
      ratios.push_back(m->run_ms / m->waited_ms);
      run.push_back(m->run_ms);
      waited.push_back(m->waited_ms);
    }
    const double m = ratios.empty() ? 1e9 : median(ratios);
    std::printf("%-28s %12s %12.1f %12.1f %8.3f\n", scene.goal, "-",
                run.empty() ? 0.0 : median(run), waited.empty() ? 0.0 : median(waited), m);
    bench::print_goal(scene.goal, m, 1.5, true);
  }
  fs::remove_all(scene_dir);
#endif
  if (std::string_view("family_ui_smoke_vs_waits").contains(only))
    bench::print_goal("family_student_landing_ms", landing_goal, 1000, true);
  fs::remove_all(pages);
#ifdef PELU_BENCH_CALLS
  fs::remove_all(call_files);
#endif
  return 0;
}
