// "--product-ui-smoke" and "--login-ui-smoke" of the client program as the product runs them:
// the lines on standard output in order and exactly, the exit status, no error record and no
// secret on either stream; then the faults each check is there to catch, each to its sentence;
// and a class link handed over from a second start to the running window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../core/control/temp_folder.hpp"
#include "../shell/run_program.hpp"
#include "desktop/media/fixture_video.hpp"
#include "local_service.hpp"
#include "support/call/media_namespace.hpp"
#include "support/call/x_server.hpp"
#include "support/pdf_fixture.hpp"
#include "support/upload_files.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::Json;
using testing_support::LocalService;

const char* kLoginLine =
    "LOGIN_UI_OK standalone=true states=10 validation=true password_privacy=true no_network=true";

std::string step(int n) {
  return "PRODUCT_UI_STEP_OK " + std::to_string(n);
}

// The board scene's lines: the stage bar's, a step line per step of the list after the lines of
// the scenarios hung on it (in the order of the loop's table), then the result lines. The
// list's own scenario lines, by step; "{shots}" stands for the courseware picture folder.
using HookLines = std::map<int, std::vector<std::string>>;

constexpr std::string_view kCoursewareShot = "COURSEWARE_SHOT ok {shots}/";

std::string courseware_shot(const std::string& name) {
  return std::string(kCoursewareShot) + name + ".png";
}

const std::string kPermissionLine =
    "MATERIAL_PERMISSION_UI_OK authorized_drag=false authorized_resize=false "
    "authorized_close=false shared_state=true revoked_tools=false permit_notice=true";

std::string minimize_line(bool video, bool courseware) {
  return std::string(
             "MINIMIZE_UI_OK teacher=true student_sees=true hidden=true ink_hidden=true "
             "video_paused=") +
         (video ? "true" : "false") + " courseware_silent=" + (courseware ? "true" : "false") +
         " student_restore=false restored_in_place=true";
}

// After step 3 the material permission and the minimise of the material inserted first.
HookLines step_three(bool video) {
  return {{3, {kPermissionLine, minimize_line(video, false)}}};
}

// One own-stroke history: its ten steps, then its result line.
void ink_history_lines(std::vector<std::string>& lines) {
  const std::pair<int, bool> steps[] = {{37, true},  {38, false}, {39, false}, {37, false},
                                        {38, false}, {40, true},  {37, false}, {38, true},
                                        {37, false}, {37, false}};
  for (const auto& [action, removed] : steps)
    lines.push_back("INK_HISTORY_STEP_OK " + std::to_string(action) +
                    (removed ? " removed=true" : " removed=false"));
  lines.push_back(
      "INK_HISTORY_UI_OK create=true resize=true delete=true undo_redo=true stable_identity=true "
      "peer_bitmap=true");
}

// What the scenarios hung on a step print before its step line.
void hook_lines(int step, std::vector<std::string>& lines) {
  if (step == 2)
    lines.push_back(
        "LAYOUT_HISTORY_UI_OK board_event=true move=true resize=true repeat_undo_redo=true "
        "peer_converged=true");
  if (step == 8)
    lines.push_back(
        "LAYOUT_FRONT_UI_OK two_objects=true one_commit=true unchanged_neighbour=true "
        "repeat_undo_redo=true");
  if (step == 10) {
    ink_history_lines(lines);  // the teacher's strokes
    ink_history_lines(lines);  // the student's
    lines.push_back(
        "INK_UI_OK immediate=true teacher_student=true ownership=true resize=true revoke=true");
  }
}

std::vector<std::string> scene_lines(const std::vector<int>& steps,
                                     const std::vector<std::string>& results,
                                     const HookLines& hooks = {}, const fs::path& shots = {}) {
  const bool pptx = std::ranges::find(steps, 65) != steps.end();
  std::vector<std::string> lines{
      "STAGE_BAR_OK teacher_only=true latest_preparation=true warmup_first=true "
      "switch_recorded=true"};
  // A courseware picture's line, printed only with a picture folder.
  const auto shot = [&](const char* name) {
    if (!shots.empty()) lines.push_back("COURSEWARE_SHOT ok " + (shots / name).string() + ".png");
  };
  for (const int n : steps) {
    if (n == 4) {  // before the step
      if (pptx) {
        shot("pptx-student-rejoined-page3");
        lines.push_back("PPTX_REJOIN_OK page=3");
      }
      lines.push_back("CLOUD_BOARD_REJOIN_OK new_entity=true saved_placement=true");
    }
    if (n == 61 || n == 65) {
      lines.push_back("MENU_PAGE_CLICK_OK step=" + std::to_string(n));
      if (pptx) lines.push_back("PAGE_FOCUS_HOVER_OK");
    }
    if (n == 66) {
      shot("pptx-teacher-ink");
      lines.push_back("COURSEWARE_INK_OK above_page=true");
      shot("pptx-teacher-narrow");
      lines.push_back("COURSEWARE_WINDOW_OK narrow=true opaque=true");
      shot("pptx-student-reward");
      shot("pptx-device-check");
    }
    if (const auto h = hooks.find(n); h != hooks.end())
      for (std::string line : h->second) {
        if (const auto at = line.find("{shots}"); at != std::string::npos)
          line.replace(at, 7, shots.string());
        lines.push_back(std::move(line));
      }
    if (n == 50) {
      lines.push_back(
          "IMPORT_UI_OK upload=true course_preparation=true insert=true student_download=true "
          "files=2");
      lines.push_back("STAGE_IMPORT_OK step=review files=2");
    }
    hook_lines(n, lines);
    lines.push_back("CLOUD_BOARD_UI_STEP_OK " + std::to_string(n));
  }
  lines.insert(lines.end(), results.begin(), results.end());
  lines.push_back(
      "CLOUD_BOARD_UI_OK teacher_student=true image_hydration=true immediate_drag=true "
      "resize=true remove=true tombstone_undo=true texture_release=true");
  return lines;
}

HookLines default_hooks() {
  HookLines hooks = step_three(false);
  hooks[52] = {"PASTE_SYNC_STEP_OK screenshot", "PASTE_SYNC_STEP_OK text",
               "PASTE_SYNC_STEP_OK file",
               "PASTE_SYNC_OK screenshot=true text=true file=true student=true"};
  return hooks;
}

// The list a run without any scene variable works through.
std::vector<std::string> default_scene() {
  return scene_lines({0, 1, 10, 2, 3, 50, 51, 52, 4, 5}, {}, default_hooks());
}

// Every line of a passing run, in order; the picture lines only with a folder.
std::string expected_lines(const std::optional<fs::path>& shots,
                           const std::vector<std::string>& scene = default_scene()) {
  std::vector<std::string> lines;
  auto shot = [&](const char* name) {
    if (shots) lines.push_back("UI_SHOT ok " + shots->string() + "/" + name + ".png");
  };
  for (int n = 0; n <= 6; ++n) lines.push_back(step(n));
  lines.push_back("FREE_BOARD_OK solo=true hidden=true send=true keep=true clear=true");
  lines.push_back("QUICK_CLASS_OK link=true copied=true guest=true seat=true ended=true");
  lines.push_back(step(7));
  lines.push_back("PRODUCT_MENUS_OK filter=true schedule_day=true schedule_time=true");
  for (const char* name : {"home-cards", "courses-cards", "courses-filter", "course-schedule-day",
                           "course-schedule-time"})
    shot(name);
  for (int n = 8; n <= 21; ++n) {
    lines.push_back(step(n));
    if (n == 8) shot("enter-unprepared");
    if (n == 14) shot("library-grid");
    if (n == 17) shot("library-preview");
  }
  lines.push_back(
      "PRODUCT_HOME_OK empty=true next_lesson=true course_card=true this_week=true "
      "recent_material=true");
  lines.push_back(step(22));
  // The class with its second participant, then the course and the class window.
  lines.push_back("CLASSROOM_CHROME_OK members=true chat=true close=true");
  lines.push_back("DEVICE_LIST_PRESS_OK");
  if (shots) {
    for (const char* name : {"room-device-check", "room-device-check-pick", "room-members-reward",
                             "room-reward-flash"})
      shot(name);
    lines.push_back("REWARD_SYNC_OK teacher=1 student=1");
    shot("room-imports");
  }
  lines.insert(lines.end(), scene.begin(), scene.end());
  lines.push_back(
      "MEMBERS_UI_OK course_roster=true remove=true restore=true classroom_revoked=true "
      "invitation=true actual_render=true");
  lines.push_back("CATALOG_REFRESH_OK lesson_from_elsewhere=true");
  lines.push_back(
      "CLASS_WINDOW_OK own_window=true one_at_a_time=true home_kept=true leave_closes=true "
      "released=true");
  lines.push_back("DIAGNOSTICS_UPLOADED");
  lines.push_back(
      "PRODUCT_UI_SMOKE_OK actual_service=true actual_render=true chinese_ime=true "
      "create_course=true routes=20 classroom=true material_upload=true preparation=true "
      "image_preview=true");
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// No record of ours at error level, and nothing a sign-in handed out or took in.
void expect_clean(const Finished& run) {
  for (const std::string* stream : {&run.out, &run.err}) {
    EXPECT_EQ(("\n" + *stream).find("\nERROR"), std::string::npos) << *stream;
    for (const char* secret : {"dev-teacher-", "dev-student-", "Bearer ", "accessToken",
                               "refreshToken", "佩露中\U0001F331abcdefg", "246810"})
      EXPECT_EQ(stream->find(secret), std::string::npos) << secret;
  }
}

class ProductChecks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() == 0) network_ = testing_support::make_media_namespace(&why_);
  }

  // The teacher's day needs the service's Janus in the private network: root, as CI runs.
  void need_the_call() {
    if (::geteuid() != 0) GTEST_SKIP() << "the class call runs in a network namespace: root only";
    ASSERT_TRUE(network_) << why_;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    fresh_service();
  }
  // A service of its own, its teacher without courses, lessons or materials.
  void fresh_service() {
    service.reset();
    service.emplace(std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                             "--media-interface",
                                             testing_support::kMediaInterface});
    fresh_teacher();
  }
  void fresh_teacher() { service->seed_studio(0, 50); }

  Finished run(const std::vector<std::string>& arguments,
               std::map<std::string, std::string> extra = {}) {
    auto env = scratch_environment(folder.path(), "xcb");
    env["DISPLAY"] = x.name();
    env["LOCALAPPDATA"] = (folder.path() / "data").string();
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";  // the tests run as root
#if defined(__SANITIZE_ADDRESS__)
    // The whole product in one process: the browser engine and the call's libraries, built
    // without frame pointers, leave allocations whose stacks end in no known module, which no
    // suppression can name. The in-process suites check our own code's leaks.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
    if (service) {
      env["WEXA_CLASSROOM_URL"] = service->address();
      env["WEXA_MATERIAL_FIXTURE"] = PELU_FIXTURE_PICTURE;
    }
    for (auto& [name, value] : extra) env[name] = value;
    return run_program(PELUCLASS_PATH, arguments, env, nullptr, std::chrono::minutes(3));
  }
  Finished product_run(std::map<std::string, std::string> extra = {}) {
    return run({"--product-ui-smoke"}, std::move(extra));
  }

  static inline bool network_ = false;
  static inline std::string why_;
  TempFolder folder;
  testing_support::XServer x{"1600x1000x24"};
  std::optional<LocalService> service;
};

TEST_F(ProductChecks, ATeachersDayTwiceAgainstOneServiceWithItsPicturesTheFirstTime) {
  need_the_call();
  const fs::path shots = folder.path() / "shots";
  fs::create_directories(shots);
  const Finished first = product_run({{"WEXA_UI_SHOT_DIR", shots.string()}});
  EXPECT_EQ(first.out, expected_lines(shots)) << first.err;
  EXPECT_EQ(first.exit_code, 0) << first.err;
  expect_clean(first);
  // The pictures without lines of their own: the free board's leave choice and the quick class.
  for (const char* name : {"free-board", "quick-class-teacher", "quick-join-account",
                           "quick-join-name", "quick-join-ended"})
    EXPECT_GT(fs::file_size(shots / (std::string(name) + ".png")), 0u) << name;

  // The same service again: the free board the first run cleared opens empty, the quick class
  // it ended gives way to a new one. Only the teacher's courses go, for the home page.
  fresh_teacher();
  const Finished second = product_run();
  EXPECT_EQ(second.out, expected_lines(std::nullopt)) << second.err;
  EXPECT_EQ(second.exit_code, 0) << second.err;
  expect_clean(second);
}

TEST_F(ProductChecks, EachFaultEndsTheRunWithItsSentenceAndAFailedStatus) {
  need_the_call();
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    Json sign_in;  // null: the development sign-in
    const char* sentence;
    std::string last_line;         // what the run printed last before it failed
    bool shots = false;            // with a picture folder
    Json service_fault = nullptr;  // a fault switch of the service
  };
  const std::string free_board =
      "FREE_BOARD_OK solo=true hidden=true send=true keep=true clear=true";
  const std::vector<Case> cases = {
      {"a service not for development only",
       {},
       Json{{"mode", "email"}},
       "assertion failed: config is present and development-only",
       step(0)},
      {"a call picture on the free board",
       {{"PELU_FAULT_POINT", "solo-call-pictures"}},
       nullptr,
       "a free board put a call picture up",
       step(6)},
      {"a class link that is not copied",
       {{"PELU_FAULT_POINT", "class-link-not-copied"}},
       nullptr,
       "assertion `left == right` failed: the link is copied",
       free_board},
      {"a menu that stays open at a press outside",
       {{"PELU_FAULT_POINT", "filter-ignores-outside-press"}},
       nullptr,
       "a press outside left a menu open",
       step(7)},
  };
  const std::string passing = expected_lines(std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed run leaves its free board as it was: each case has a service of its own.
    fresh_service();
    if (!c.sign_in.is_null()) service->set_sign_in(c.sign_in);
    const Finished run = product_run(c.env);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.sentence), std::string::npos) << run.err;
    // The passing run's lines up to the failure, and none after it.
    EXPECT_TRUE(passing.starts_with(run.out)) << run.out;
    EXPECT_TRUE(run.out.ends_with(c.last_line + "\n")) << run.out;
  }
}

// The faults of the run's later scenarios, each a whole run of its own up to its sentence.
struct LateFault {
  const char* name;
  std::map<std::string, std::string> env;
  const char* sentence;
  std::string last_line;  // "{shots}" stands for the picture folder
  bool shots = false;
  Json service_fault = nullptr;  // a fault switch on the service's diagnostics route
};

void PrintTo(const LateFault& fault, std::ostream* out) {
  *out << fault.name;
}

const LateFault kLateFaults[] = {
    {"a student whose connection only dropped is not one removed",
     {{"PELU_FAULT_POINT", "student-cut-before-removal"}},
     "removed student retained live classroom control",
     default_scene().back()},
    {"a reward counted twice",
     {{"PELU_FAULT_POINT", "reward-counted-twice"}},
     "reward did not reach both participants",
     "UI_SHOT ok {shots}/room-device-check-pick.png",
     true},
    {"a student board that stops taking the teacher's changes once it shows the insert",
     {{"PELU_FAULT_POINT", "student-board-misses-changes"}},
     "cloud scene UI phase 1 did not converge",
     "CLOUD_BOARD_UI_STEP_OK 0"},
    {"a layout redo that rounds one frame value",
     {{"PELU_FAULT_POINT", "layout-redo-rounds"}},
     "undo/redo roundtrip drifted or changed object identity",
     "CLOUD_BOARD_UI_STEP_OK 10"},
    {"an undo of an erase that re-creates the stroke under a new id",
     {{"PELU_FAULT_POINT", "erase-undo-new-id"}},
     "stroke identity, attachment or geometry drifted",
     "INK_HISTORY_STEP_OK 37 removed=false"},
    {"a student still writing after the pen was taken back",
     {{"PELU_FAULT_POINT", "board-revoke-lost"}},
     "student board revocation missing",
     "INK_HISTORY_UI_OK create=true resize=true delete=true undo_redo=true stable_identity=true "
     "peer_bitmap=true"},
    {"a rejoined student board that shows the old placement",
     {{"PELU_FAULT_POINT", "rejoin-shows-old-placement"}},
     "rejoined board did not restore saved placement",
     "CLOUD_BOARD_UI_STEP_OK 52"},
    {"a second entry that opens a second class window",
     {{"PELU_FAULT_POINT", "class-window-twice"}},
     "a second class window",
     "CATALOG_REFRESH_OK lesson_from_elsewhere=true"},
    {"a stray handle that keeps the class left alive",
     {{"PELU_FAULT_POINT", "class-handle-kept"}},
     "the class left is still alive after its window closed",
     "CATALOG_REFRESH_OK lesson_from_elsewhere=true"},
    {"the service refusing the diagnostics upload",
     {},
     "the service did not take the diagnostics upload",
     "CLASS_WINDOW_OK own_window=true one_at_a_time=true home_kept=true leave_closes=true "
     "released=true",
     false,
     Json{{"status", 503}}},
    {"a revoked student who keeps the pen",
     {{"PELU_FAULT_POINT", "revoked-student-keeps-pen"}},
     "a revoked student keeps a writing tool",
     "CLOUD_BOARD_UI_STEP_OK 2"},
    {"an authorised student whose drag moves the teacher's window",
     {{"PELU_FAULT_POINT", "authorized-student-moves-window"}},
     "an authorized student changed the layout",
     "CLOUD_BOARD_UI_STEP_OK 2"},
    {"a student who restores a minimised window",
     {{"PELU_FAULT_POINT", "student-restores-window"}},
     "a student restored a window",
     "MATERIAL_PERMISSION_UI_OK authorized_drag=false authorized_resize=false "
     "authorized_close=false shared_state=true revoked_tools=false permit_notice=true"},
    {"a paste sync that fails right after its first paste gives the clipboard back and ends",
     {{"PELU_FAULT_POINT", "paste-sync-fails-after-paste"}},
     "a forced failure after the paste",
     "CLOUD_BOARD_UI_STEP_OK 51"},
    {"a screenshot pasted beside the centre of the view",
     {{"PELU_FAULT_POINT", "pasted-picture-off-centre"}},
     "the screenshot is not centred in view: ",
     "CLOUD_BOARD_UI_STEP_OK 51"},
    {"a pasted text that never leaves the teacher's board",
     {{"PELU_FAULT_POINT", "board-texts-never-sent"}},
     "the pasted text did not reach the student",
     "PASTE_SYNC_STEP_OK screenshot"},
    {"one error logged anywhere in the run",
     {{"PELU_FAULT_POINT", "product-check-logs-error"}},
     "errors logged during the product check (left: 1, right: 0)",
     "DIAGNOSTICS_UPLOADED"},
};

class ProductLateFaults : public ProductChecks, public ::testing::WithParamInterface<LateFault> {};

TEST_P(ProductLateFaults, EndTheRunWithTheirSentenceAndAFailedStatus) {
  need_the_call();
  const LateFault& c = GetParam();
  SCOPED_TRACE(c.name);
  if (!c.service_fault.is_null()) {
    Json fault = c.service_fault;
    fault["path"] = "/v1/tenants/" + service->tenant() + "/diagnostics";
    service->set_fault(fault);
  }
  const fs::path shots = folder.path() / "shots";
  fs::create_directories(shots);
  auto env = c.env;
  if (c.shots) env["WEXA_UI_SHOT_DIR"] = shots.string();
  std::string last = c.last_line;
  if (const auto at = last.find("{shots}"); at != std::string::npos)
    last.replace(at, 7, shots.string());
  const Finished run = product_run(env);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(c.sentence), std::string::npos) << run.err;
  const std::string passing = expected_lines(c.shots ? std::optional(shots) : std::nullopt);
  EXPECT_TRUE(passing.starts_with(run.out)) << run.out;
  EXPECT_TRUE(run.out.ends_with(last + "\n")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProductLateFaults, ::testing::ValuesIn(kLateFaults));

// The shared text case: the teacher's day up to the second participant, then seven text edits
// that reach the student field for field, and a refused text that stays local until discarded.
TEST_F(ProductChecks, TextEditsReachTheStudentAndARefusedTextIsDiscardedUnsent) {
  need_the_call();
  const Finished run = product_run({{"WEXA_TEXT_SCENE_TEST", "1"}});
  std::string expected = expected_lines(std::nullopt);
  const std::string joined = "DEVICE_LIST_PRESS_OK\n";
  expected.resize(expected.find(joined) + joined.size());
  for (int op = 0; op <= 6; ++op) expected += "TEXT_SYNC_STEP_OK " + std::to_string(op) + "\n";
  expected +=
      "TEXT_SYNC_OK two_clients=true event_transport=true create=true edit=true font=true "
      "song=true moved=true resize=true delete=true undo_redo=true\n"
      "TEXT_REFUSED_OK leave_asks=true discard=true\n";
  EXPECT_EQ(run.out, expected) << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  expect_clean(run);
  // The refused text was never stored: the class document holds no text of that size.
  EXPECT_EQ(run.err.find("太大的字"), std::string::npos);
}

// One board scene list per run, each against a service and a private network of its own; the
// material the lesson is prepared with is the kind the list works on.
struct SceneList {
  const char* name;
  std::map<std::string, std::string> env;  // "{dir}" stands for the run's fixture folder
  const char* material;                    // "picture", "pdf", "mp4"
  std::vector<int> steps;
  std::vector<std::string> results;
  HookLines hooks;
};

void PrintTo(const SceneList& list, std::ostream* out) {
  *out << list.name;
}

const SceneList kSceneLists[] = {
    {"default", {}, "picture", {0, 1, 10, 2, 3, 50, 51, 52, 4, 5}, {}, default_hooks()},
    {"pdf",
     {{"WEXA_PDF_SCENE_TEST", "1"}},
     "pdf",
     {0, 1, 10, 2, 3, 19, 20, 21, 8, 9, 22, 23, 24, 25, 26, 27, 28, 30, 29, 4, 5},
     {"PDF_BOARD_UI_OK upload=true native_render=true local_page_immediate=true "
      "teacher_student_page_sync=true independent_instances=true restored_page=true "
      "local_reading=true detached_teacher_updates=true return_follow=true"},
     step_three(false)},
    {"video",
     {{"WEXA_VIDEO_SCENE_TEST", "1"}},
     "mp4",
     {0, 1, 10, 2, 3, 13, 14, 15, 4, 5},
     {"VIDEO_BOARD_UI_OK upload=true preview=true native_frames=true play=true seek=true "
      "pause=true shared_clock=true annotations=true restore=true release=true"},
     step_three(true)},
    {"web",
     {{"WEXA_WEB_SCENE_TEST", "1"}},
     "picture",
     {0, 1, 2, 3, 16, 17, 18, 4, 5},
     {"WEB_BOARD_UI_OK saved_link=true preparation=true native_snapshot=true "
      "isolated_interaction=true restored_reference=true released=true"}},
    {"courseware",
     {{"WEXA_COURSEWARE_SCENE_TEST", ""}, {"WEXA_COURSEWARE_FIXTURE", PELU_COURSEWARE_PACKAGE}},
     "picture",
     {60, 4, 5},
     {"COURSEWARE_BOARD_UI_OK package_upload=true offline_package=true teacher_commit=true "
      "student_follow=true grant=true student_commit=true take_back=true rejoin_restore=true"}},
    // The built-in test courseware: its commit, the student's grant and control, by presses.
    {"builtin_courseware",
     {{"WEXA_COURSEWARE_SCENE_TEST", "1"}},
     "picture",
     {60, 61, 62, 63, 4, 5},
     {"COURSEWARE_BOARD_UI_OK package_upload=true offline_package=true teacher_commit=true "
      "student_follow=true grant=true student_commit=true take_back=true rejoin_restore=true"},
     {{61, {courseware_shot("teacher-commit"), courseware_shot("student-follow")}},
      {63, {courseware_shot("teacher-student-control"), courseware_shot("student-control")}}}},
    {"pptx",
     {{"WEXA_COURSEWARE_SCENE_TEST", "1"}, {"WEXA_COURSEWARE_FIXTURE", "{dir}/课件.PPTX"}},
     "picture",
     {60, 65, 66, 4, 5},
     {"PPTX_BOARD_UI_OK pptx_upload=true server_conversion=true offline_package=true "
      "teacher_pages=true student_follow=true rejoin_restore=true"},
     {{60, {courseware_shot("pptx-teacher-page1"), courseware_shot("pptx-student-page1")}},
      {65, {courseware_shot("pptx-teacher-page2"), courseware_shot("pptx-student-page2")}},
      {66,
       {courseware_shot("pptx-teacher-page3"), courseware_shot("pptx-student-page3"),
        minimize_line(false, true)}}}},
};

// A presentation of three empty slides.
void write_pptx(const fs::path& path) {
  std::ofstream(path, std::ios::binary) << upload_files::zip_of(
      {"[Content_Types].xml", "ppt/presentation.xml", "ppt/slides/slide1.xml",
       "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"});
}

class ProductBoardScenes : public ProductChecks, public ::testing::WithParamInterface<SceneList> {};

TEST_P(ProductBoardScenes, RunTheirListAndPrintTheirBoardLines) {
  need_the_call();
  const SceneList& list = GetParam();
  const fs::path fixtures = folder.path() / "fixtures";
  fs::create_directories(fixtures);
  std::map<std::string, std::string> env = list.env;
  for (auto& [name, value] : env)
    if (const auto at = value.find("{dir}"); at != std::string::npos)
      value.replace(at, 5, fixtures.string());
  if (list.name == std::string_view("pptx")) write_pptx(env.at("WEXA_COURSEWARE_FIXTURE"));
  if (list.material == std::string_view("pdf")) {
    const auto bytes = test_pdf::make(3, 600, 760);
    std::ofstream(fixtures / "课文.pdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    env["WEXA_MATERIAL_FIXTURE"] = (fixtures / "课文.pdf").string();
  } else if (list.material == std::string_view("mp4")) {
    // Past the seek to seven seconds.
    ASSERT_TRUE(fixture_video::h264_aac(fixtures / "clip.mp4", 320, 240, 10.0, 25));
    env["WEXA_MATERIAL_FIXTURE"] = (fixtures / "clip.mp4").string();
  }
  // The pictures the list's lines name, taken only with a folder.
  std::vector<std::string> pictures;
  for (const auto& [step, lines] : list.hooks)
    for (const std::string& line : lines)
      if (line.starts_with(kCoursewareShot))
        pictures.push_back(line.substr(kCoursewareShot.size()));
  const fs::path shots = folder.path() / "courseware-shots";
  if (!pictures.empty()) {
    fs::create_directories(shots);
    env["WEXA_COURSEWARE_SHOT_DIR"] = shots.string();
  }
  const auto started = std::chrono::steady_clock::now();
  const Finished run = product_run(env);
  std::fprintf(stderr, "%s list: %.1f s\n", list.name,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  EXPECT_EQ(run.out,
            expected_lines(std::nullopt, scene_lines(list.steps, list.results, list.hooks, shots)))
      << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  expect_clean(run);
  for (const std::string& name : pictures) {
    const fs::path shot = shots / name;  // a run that stopped early took only some
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ProductBoardScenes, ::testing::ValuesIn(kSceneLists),
                         [](const ::testing::TestParamInfo<SceneList>& p) {
                           return std::string(p.param.name);
                         });

// The PowerPoint list up to its narrowed deck, which a stripe of the window lets through.
TEST_F(ProductChecks, ANarrowedDeckThatLetsTheDesktopThroughEndsTheRun) {
  need_the_call();
  const fs::path deck = folder.path() / "课件.pptx";
  write_pptx(deck);
  const Finished run = product_run({{"WEXA_COURSEWARE_SCENE_TEST", "1"},
                                    {"WEXA_COURSEWARE_FIXTURE", deck.string()},
                                    {"PELU_FAULT_POINT", "narrowed-deck-see-through"}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("the narrowed deck window lets the desktop show through"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.out.ends_with("COURSEWARE_INK_OK above_page=true\n")) << run.out;
}

TEST_F(ProductChecks, TheSignInScreenWithoutAnyNetwork) {
  // As root in a network of its own with no interface up; elsewhere without any service.
  auto env = scratch_environment(folder.path());
  env["LOCALAPPDATA"] = (folder.path() / "data").string();
  const Finished finished =
      ::geteuid() == 0
          ? run_program("/usr/bin/unshare", {"--net", PELUCLASS_PATH, "--login-ui-smoke"}, env,
                        nullptr, std::chrono::minutes(1))
          : run_program(PELUCLASS_PATH, {"--login-ui-smoke"}, env, nullptr,
                        std::chrono::minutes(1));
  EXPECT_EQ(finished.out, std::string(kLoginLine) + "\n") << finished.err;
  EXPECT_EQ(finished.exit_code, 0) << finished.err;
  expect_clean(finished);
}

// A class link given to a second start while the window runs: the second start hands it over and
// ends at once, and the running window reads the linked class on its next look.
TEST_F(ProductChecks, ALinkHandedOverByASecondStartIsReadByTheRunningWindow) {
  service.emplace(std::vector<std::string>{"--no-media-server"});
  auto env = scratch_environment(folder.path());
  env["LOCALAPPDATA"] = (folder.path() / "data").string();
  env["WEXA_CLASSROOM_URL"] = service->address();
  std::vector<std::string> text;
  for (const auto& [name, value] : env) text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const fs::path log = folder.path() / "first.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = PELUCLASS_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  } stop{first};
  // The window is up once the board fonts were probed; its instance socket is open before.
  auto started = [&] {
    std::ifstream in(log);
    const std::string seen((std::istreambuf_iterator<char>(in)), {});
    return seen.find("TEXT_SHAPE_OK") != std::string::npos;
  };
  for (int i = 0; i < 600 && !started(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(started()) << "the first start did not open its window";

  const Finished second = run_program(PELUCLASS_PATH, {"peluclass://join/K7Z3M9QRST"}, env, nullptr,
                                      std::chrono::seconds(30));
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_FALSE(second.timed_out);
  EXPECT_EQ(second.err.find("TEXT_SHAPE_OK"), std::string::npos)
      << "the second start opened a window";
  bool read = false;
  for (int i = 0; i < 600 && !read; ++i) {
    read = !service->requests_to("/v1/quick-classes/K7Z3M9QRST").empty();
    if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(read) << "the running window did not read the handed-over link";
}

}  // namespace
