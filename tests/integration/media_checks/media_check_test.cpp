// The launcher of the two-process media check: the class seeded on the local classroom service
// with its own Janus in a network namespace of this test, a fresh barrier folder and handshake
// files per run, both processes started offscreen and read to their end, and the service acting
// on the handshakes (the replacement and the dismissal of the media room).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../shell/run_program.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/room/room_client.hpp"
#include "janus/janus_child.hpp"
#include "local_service.hpp"
#include "support/board_pdf.hpp"
#include "support/board_pictures.hpp"
#include "support/call/media_namespace.hpp"
#include "support/call/sound_server.hpp"
#include "support/call/x_server.hpp"
#include "support/local_class.hpp"
#include "support/seeded_courseware.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing_support::LocalService;

constexpr const char* kAutoJoinLine = "CLASSROOM_AUTO_JOIN_OK before_peer=true capture=false";
constexpr const char* kMediaLine =
    "CLASSROOM_MEDIA_OK server_grant=true native_audio_video=true capture=false "
    "exit_callback=true";
constexpr const char* kDismissLine = "CLASSROOM_DISMISS_OK server_callback_reason=2 capture=false";
constexpr const char* kRotateLine =
    "CLASSROOM_ROTATE_OK new_room=true remote_frames=true old_room_dismissed=true";
constexpr const char* kRenewalLine =
    "CLASSROOM_MEDIA_RENEWAL_OK original_expiry_passed=true sdk_updates=true "
    "continuous_audio_video=true fresh_rejoin=true capture=false";
constexpr const char* kTextLiveLine =
    "CLASSROOM_TEXT_LIVE_OK typing=true composition=true commit=true edit=true move_live=true "
    "move_saved=true";
constexpr const char* kInkLiveLine =
    "CLASSROOM_INK_LIVE_OK rtc_packets=true painted_before_mouse_up=true both_roles=true "
    "durable_handoff=true";

constexpr const char* kPdfViewLine =
    "CLASSROOM_PDF_VIEW_LIVE_OK teacher_leads=true authorized_student_follows=true "
    "render_before_commit=true durable_handoff=true capture=false";
constexpr const char* kInkPdfLine =
    "CLASSROOM_INK_PDF_OK attached_preview=true page_turn_while_drawing=true stable_page=true "
    "restored=true move_while_drawing=true delete_cancels=true revoke_cancels=true";

constexpr const char* kPermissionLine =
    "CLASSROOM_MEDIA_PERMISSION_OK revoke_audio_video=true "
    "combined_board_material_grant_revoke=true no_reconnect=true disabled_controls=true "
    "microphone_given_back_reopens=true camera_waits=true own_mute_kept=true "
    "local_mute_preserved=true actual_frames=true capture=false";
constexpr const char* kLiveVideoLine =
    "CLASSROOM_LIVE_VIDEO_OK immediate_insert=true shared_transform=true student_readonly=true "
    "restored=true shared_texture=true delete_keeps_call=true capture=false";
std::string screen_share_line(bool capture) {
  return std::string(
             "CLASSROOM_SCREEN_SHARE_OK teacher=true student_allowed=true "
             "one_at_a_time=true revoke_stops=true capture=") +
         (capture ? "true" : "false");
}
constexpr const char* kBoardViewLine =
    "CLASSROOM_BOARD_VIEW_OK scroll=true page=true zoom=true resize=true follower_resize=true "
    "follower_locked=true restore=true storage_offline=true capture=false";
constexpr const char* kRaiseLine =
    "CLASSROOM_RAISE_OK pressed_comes_front=true both_sides=true title_bar=true "
    "unauthorized_keeps_order=true";
constexpr const char* kPenLiveLine =
    "CLASSROOM_PEN_LIVE_OK teacher_seen=true follows=true put_down=true student_seen=true "
    "leaves=true eraser_seen=true arrow_seen=true erase_live=true erase_synced=true";

// The lines of the output that start with `prefix`, in order.
std::vector<std::string> lines_starting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) lines.push_back(line);
  return lines;
}

// The check's own lines, in order.
std::vector<std::string> result_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("CLASSROOM_")) lines.push_back(line);
  return lines;
}

std::string folder_text(const fs::path& folder) {
  std::string all;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

struct Side {
  std::string role;
  std::map<std::string, std::string> env;
  Finished done;
};

// One board fault of one side and the sentence it ends that side with.
struct BoardFault {
  const char* selector;
  const char* faulty_role;
  const char* fault;
  std::string sentence;  // the start of the failure line
  bool observer_fails = false;
};

class MediaCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
  }

  void SetUp() override {
    if (!janus_child::installed())
      GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    if (!ready_) GTEST_SKIP() << why_;
    std::string pattern = (fs::temp_directory_path() / "pelu-media-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    if (!root.empty() && !HasFailure()) fs::remove_all(root, ec);
  }

  // The class on a fresh service whose grants last `grant_seconds`.
  void expect_board_fault_fails(const BoardFault& c);

  void seed(int grant_seconds) {
    service.emplace(std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                             "--media-interface",
                                             testing_support::kMediaInterface});
    // The class starts in the media room of epoch "1", as the permission steps print it.
    service->set_classroom(Json{{"expiresIn", grant_seconds}, {"mediaEpoch", "1"}});
    auto teacher = *control::ControlClient::create(service->address());
    auto student = *control::ControlClient::create(service->address());
    ASSERT_TRUE(control::dev_login(teacher, "teacher"));
    ASSERT_TRUE(control::dev_login(student, "student"));
    auto made = testing_support::make_local_class(teacher, student, "课堂媒体验收");
    ASSERT_TRUE(made) << made.error();
    local = *made;
    barrier = root / "barrier";
    fs::create_directory(barrier);
    fs::permissions(barrier, fs::perms::owner_all);
  }

  // The class of `seed` with exactly one PDF on its board, its corner at (x, y).
  void seed_with_pdf(int grant_seconds, double x = 120, double y = 90) {
    seed(grant_seconds);
    auto teacher = *control::ControlClient::create(service->address());
    ASSERT_TRUE(control::dev_login(teacher, "teacher"));
    const auto seeded = testing_support::seed_board_pdf(*service, teacher, local, 3, x, y);
    ASSERT_TRUE(seeded) << seeded.error();
  }

  // The class of `seed` with two overlapping pictures on its board.
  void seed_with_pictures(int grant_seconds) {
    seed(grant_seconds);
    auto teacher = *control::ControlClient::create(service->address());
    ASSERT_TRUE(control::dev_login(teacher, "teacher"));
    const auto seeded = testing_support::seed_board_pictures(
        *service, teacher, local, testing_support::two_overlapping_pictures());
    ASSERT_TRUE(seeded) << seeded.error();
  }

  Side side(const std::string& role, const std::map<std::string, std::string>& extra) {
    Side s;
    s.role = role;
    s.env = scratch_environment(root / role);
    fs::create_directories(root / role / "recordings");
    s.env["WEXA_MEDIA_ROLE"] = role;
    s.env["WEXA_CLASSROOM_URL"] = service->address();
    s.env["WEXA_MEDIA_TENANT"] = local.tenant;
    s.env["WEXA_MEDIA_LESSON"] = local.lesson_id;
    s.env["WEXA_MEDIA_COURSE"] = local.course_id;
    s.env["WEXA_MEDIA_INK_BARRIER"] = barrier.string();
    s.env["WEXA_MEDIA_AUTO_JOIN_READY"] = (root / "auto-join-ready").string();
    s.env["WEXA_RECORDING_DIR"] = (root / role / "recordings").string();
    for (const auto& [name, value] : extra) s.env[name] = value;
    return s;
  }

  // Both processes to their end; `on_poll` runs every 50 ms meanwhile (the handshakes). The
  // teacher starts once `teacher_may_start` holds (at once without it). A process that fails
  // stops its peer, by the peer's process id, if the peer has not ended 20 s later.
  // Both sides of one class with the same settings, seeded with the grant's life and run to
  // their end.
  std::pair<Side, Side> run_both(int grant_seconds, const std::map<std::string, std::string>& env,
                                 std::chrono::milliseconds deadline) {
    seed(grant_seconds);
    std::pair<Side, Side> sides{side("teacher", env), side("student", env)};
    run(sides.first, sides.second, deadline);
    return sides;
  }

  void run(Side& teacher, Side& student, std::chrono::milliseconds deadline,
           const std::function<void()>& on_poll = {},
           const std::function<bool()>& teacher_may_start = {}) {
    std::atomic<int> running{2};
    std::atomic<pid_t> pids[2] = {-1, -1};
    std::atomic<bool> failed{false};
    auto start = [&](Side& s, int index, bool wait_for_start) {
      return std::thread([&, index, wait_for_start, deadline] {
        for (int i = 0; wait_for_start && i < 1200 && !teacher_may_start(); ++i)
          std::this_thread::sleep_for(50ms);  // the launcher's poll of the service
        s.done = run_program(
            PELUCLASS_PATH, {"--classroom-media-smoke"}, s.env,
            [&pids, index](const Finished&, pid_t pid) { pids[index] = pid; }, deadline);
        if (s.done.exit_code != 0) failed = true;
        --running;
      });
    };
    std::thread t = start(teacher, 0, static_cast<bool>(teacher_may_start));
    std::thread u = start(student, 1, false);
    bool stopped = false;
    // The peer of a failed process gets a while to end by itself: it may have passed (a case
    // that expects one side to fail) and be on its way out.
    std::optional<std::chrono::steady_clock::time_point> failed_at;
    while (running.load() > 0) {
      if (on_poll) on_poll();
      if (failed.load() && !failed_at) failed_at = std::chrono::steady_clock::now();
      if (failed_at && !stopped && std::chrono::steady_clock::now() - *failed_at > peer_grace) {
        stopped = true;
        for (auto& pid : pids)
          if (pid.load() > 0) ::kill(pid.load(), SIGKILL);
      }
      std::this_thread::sleep_for(50ms);  // the launcher's handshake poll
    }
    t.join();
    u.join();
  }

  void expect_failed(const Side& s, const std::string& sentence) {
    EXPECT_EQ(s.done.exit_code, 1) << s.role << " signal " << s.done.signal << "\n" << s.done.err;
    EXPECT_NE(s.done.err.find(sentence + "\n"), std::string::npos) << s.role << "\n" << s.done.err;
  }

  // A failure whose sentence starts with `start` (its counts and times vary from run to run).
  void expect_failed_starting(const Side& s, const std::string& start) {
    EXPECT_EQ(s.done.exit_code, 1) << s.role << " signal " << s.done.signal << "\n" << s.done.err;
    EXPECT_NE(s.done.err.find(start), std::string::npos) << s.role << "\n" << s.done.err;
  }

  void expect_passed(const Side& s, const std::vector<std::string>& lines) {
    EXPECT_EQ(s.done.exit_code, 0) << s.role << " signal " << s.done.signal << "\n"
                                   << s.done.out << "\n"
                                   << s.done.err;
    EXPECT_FALSE(s.done.timed_out) << s.role;
    EXPECT_EQ(result_lines(s.done.out), lines) << s.role << "\n" << s.done.err;
    // Map keys and the media server's tokens stay out of every line and log.
    const std::string seen = s.done.out + s.done.err + folder_text(root / s.role / "logs");
    EXPECT_EQ(seen.find("pmk-"), std::string::npos) << s.role;
    EXPECT_EQ(seen.find(",janus,janus.plugin.videoroom:"), std::string::npos) << s.role;
  }

  static inline bool ready_ = false;
  static inline std::string why_;
  // How long the peer of a failed process may take to end by itself.
  std::chrono::seconds peer_grace = 20s;
  std::optional<LocalService> service;
  testing_support::LocalClass local;
  fs::path root;
  fs::path barrier;
};

// No scenario: the teacher enters the call alone first, both see the other's media, both leave
// by themselves and see the call end.
TEST_F(MediaCheck, BothSeeTheOthersMediaAndLeave) {
  auto [teacher, student] = run_both(120, {}, 3min);
  expect_passed(teacher, {kAutoJoinLine, kMediaLine});
  expect_passed(student, {kMediaLine});
}

// The service dismisses the media room once both are ready: both calls end with reason 2, and
// the room is gone from the media server.
TEST_F(MediaCheck, TheServiceDismissesTheRoom) {
  seed(120);
  Side teacher =
      side("teacher", {{"WEXA_MEDIA_DISMISS_READY", (root / "dismiss-teacher").string()}});
  Side student =
      side("student", {{"WEXA_MEDIA_DISMISS_READY", (root / "dismiss-student").string()}});
  bool dismissed = false;
  run(teacher, student, 3min, [&] {
    if (dismissed || !fs::exists(root / "dismiss-teacher") || !fs::exists(root / "dismiss-student"))
      return;
    dismissed = true;
    service->dismiss_media_room();
  });
  EXPECT_TRUE(dismissed);
  expect_passed(teacher, {kAutoJoinLine, kDismissLine, kMediaLine});
  expect_passed(student, {kDismissLine, kMediaLine});
  EXPECT_FALSE(service->media_room_exists());
}

// Once both are ready the service moves the class to a new media room under a new epoch and
// destroys the old one: both follow the class into the new room and see the other there. The
// dismissal after it holds each in the new call until both have seen it.
TEST_F(MediaCheck, BothFollowTheClassIntoANewMediaRoom) {
  seed(120);
  auto handshakes = [&](const std::string& role) {
    return std::map<std::string, std::string>{
        {"WEXA_MEDIA_ROTATE_READY", (root / ("rotate-" + role)).string()},
        {"WEXA_MEDIA_DISMISS_READY", (root / ("dismiss-" + role)).string()}};
  };
  Side teacher = side("teacher", handshakes("teacher"));
  Side student = side("student", handshakes("student"));
  auto both = [&](const char* name) {
    return fs::exists(root / (std::string(name) + "-teacher")) &&
           fs::exists(root / (std::string(name) + "-student"));
  };
  std::optional<Json> rotated;
  bool dismissed = false;
  run(teacher, student, 3min, [&] {
    if (!rotated && both("rotate")) rotated = service->rotate_media_room();
    if (rotated && !dismissed && both("dismiss")) {
      dismissed = true;
      service->dismiss_media_room();
    }
  });
  ASSERT_TRUE(rotated);
  EXPECT_NE((*rotated)["room"], (*rotated)["old"]);
  EXPECT_EQ((*rotated)["rejoined"], true);
  EXPECT_FALSE(service->media_room_exists((*rotated)["old"].get<std::string>()));
  EXPECT_TRUE(dismissed);
  expect_passed(teacher, {kAutoJoinLine, kRotateLine, kDismissLine, kMediaLine});
  expect_passed(student, {kRotateLine, kDismissLine, kMediaLine});
}

// A call that outlives its 250 s grant: the renewal scenario, then the usual close. About five
// minutes of wall time: the scenario watches the grant's whole life.
TEST_F(MediaCheck, TheCallOutlivesItsGrant) {
  auto [teacher, student] = run_both(250, {{"WEXA_MEDIA_RENEWAL", "1"}}, 8min);
  expect_passed(teacher, {kAutoJoinLine, kRenewalLine, kMediaLine});
  expect_passed(student, {kRenewalLine, kMediaLine});
}

// The teacher types, composes, commits, rewrites and moves a text box; the student sees every
// state live before it is saved, then saved. Both print every step.
TEST_F(MediaCheck, TheStudentSeesTheTextBeforeItIsSaved) {
  auto [teacher, student] = run_both(240, {{"WEXA_MEDIA_TEXT_LIVE", "1"}}, 4min);
  expect_passed(teacher, {kAutoJoinLine, kTextLiveLine, kMediaLine});
  expect_passed(student, {kTextLiveLine, kMediaLine});
  for (const Side* s : {&teacher, &student})
    for (int step = 0; step <= 8; ++step)
      EXPECT_NE(s->done.out.find("TEXT_LIVE_STEP_OK " + std::to_string(step) + "\n"),
                std::string::npos)
          << s->role << " step " << step;
  for (int step = 0; step <= 8; ++step)
    EXPECT_TRUE(fs::exists(barrier / ("text-" + std::to_string(step) + "-student"))) << step;
}

// Both draw at once and each paints the other's stroke before the pen is up; then two durable
// strokes and no preview on either board.
TEST_F(MediaCheck, BothSeeTheOthersInkWhileThePenIsDown) {
  auto [teacher, student] = run_both(240, {{"WEXA_MEDIA_INK_TEST", "1"}}, 4min);
  expect_passed(teacher, {kAutoJoinLine, kInkLiveLine, kMediaLine});
  expect_passed(student, {kInkLiveLine, kMediaLine});
  EXPECT_TRUE(fs::exists(barrier / "ink-done-teacher"));
  EXPECT_TRUE(fs::exists(barrier / "ink-done-student"));
}

// A slow host needs a single received and painted message, and still passes.
TEST_F(MediaCheck, ASlowHostNeedsOnlyOneInkMessage) {
  auto [teacher, student] =
      run_both(240, {{"WEXA_MEDIA_INK_TEST", "1"}, {"WEXA_MEDIA_SLOW_HOST", "1"}}, 4min);
  expect_passed(teacher, {kAutoJoinLine, kInkLiveLine, kMediaLine});
  expect_passed(student, {kInkLiveLine, kMediaLine});
}

// The teacher leads the one shared PDF and scrolls it, before and after giving the student the
// board and materials: the student shows the live position before its commit, then both the
// committed one.
TEST_F(MediaCheck, TheStudentFollowsTheTeachersPdfLive) {
  seed_with_pdf(240);
  if (HasFatalFailure()) return;
  Side teacher = side("teacher", {{"WEXA_MEDIA_PDF_VIEW", "1"}});
  Side student = side("student", {{"WEXA_MEDIA_PDF_VIEW", "1"}});
  run(teacher, student, 4min);
  expect_passed(teacher, {kAutoJoinLine, kPdfViewLine, kMediaLine});
  expect_passed(student, {kPdfViewLine, kMediaLine});
  for (const char* name : {"view-1-ready", "view-1-done", "view-2-ready", "view-2-done"})
    for (const char* role : {"teacher", "student"})
      EXPECT_TRUE(fs::exists(barrier / (std::string(name) + "-" + role))) << name << " " << role;
}

// Both strokes on the shared PDF, then strokes in progress through a page turn and back, a move
// of the PDF, its deletion and the student's board withdrawn.
TEST_F(MediaCheck, InkOnThePdfStaysWithItsPage) {
  seed_with_pdf(240);
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> on_pdf = {{"WEXA_MEDIA_INK_TEST", "1"},
                                                     {"WEXA_MEDIA_INK_PDF", "1"}};
  Side teacher = side("teacher", on_pdf);
  Side student = side("student", on_pdf);
  run(teacher, student, 4min);
  expect_passed(teacher, {kAutoJoinLine, kInkPdfLine, kInkLiveLine, kMediaLine});
  expect_passed(student, {kInkPdfLine, kInkLiveLine, kMediaLine});
  for (const char* name :
       {"initial", "drawing", "hidden", "restored", "moved", "deleted", "revoked"})
    for (const char* role : {"teacher", "student"})
      EXPECT_TRUE(fs::exists(barrier / (std::string(name) + "-" + role))) << name << " " << role;
}

// The live board's scenarios one after the other, in chain order.
TEST_F(MediaCheck, TheLiveBoardScenariosRunInChainOrder) {
  seed(300);
  const std::map<std::string, std::string> both = {{"WEXA_MEDIA_INK_TEST", "1"},
                                                   {"WEXA_MEDIA_TEXT_LIVE", "1"}};
  Side teacher = side("teacher", both);
  Side student = side("student", both);
  run(teacher, student, 5min);
  expect_passed(teacher, {kAutoJoinLine, kTextLiveLine, kInkLiveLine, kMediaLine});
  expect_passed(student, {kTextLiveLine, kInkLiveLine, kMediaLine});
}

// The live board's scenarios and the shared PDF's in one class with one PDF, in chain order:
// the PDF's scenarios start from the board the text left, the ink from the PDF's reading. The
// PDF lies right of the text's box and its move.
TEST_F(MediaCheck, TheLiveBoardAndPdfScenariosRunInChainOrder) {
  seed_with_pdf(300, 560, 60);
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> all = {{"WEXA_MEDIA_TEXT_LIVE", "1"},
                                                  {"WEXA_MEDIA_PDF_VIEW", "1"},
                                                  {"WEXA_MEDIA_INK_TEST", "1"},
                                                  {"WEXA_MEDIA_INK_PDF", "1"}};
  Side teacher = side("teacher", all);
  Side student = side("student", all);
  run(teacher, student, 5min);
  expect_passed(
      teacher, {kAutoJoinLine, kTextLiveLine, kPdfViewLine, kInkPdfLine, kInkLiveLine, kMediaLine});
  expect_passed(student, {kTextLiveLine, kPdfViewLine, kInkPdfLine, kInkLiveLine, kMediaLine});
}

// The teacher withdraws and gives back the student's audio, video and board-and-materials
// rights: eight permission commands (the student's own steps send none), each sent while the
// class is still in the media room it started in.
TEST_F(MediaCheck, TheTeachersGrantsReachTheCallWithoutAReconnect) {
  auto [teacher, student] = run_both(120, {{"WEXA_MEDIA_PERMISSION", "1"}}, 5min);
  expect_passed(teacher, {kAutoJoinLine, kPermissionLine, kMediaLine});
  expect_passed(student, {kPermissionLine, kMediaLine});
  const std::vector<std::string> steps = lines_starting(teacher.done.out, "PERMISSION_STEP ");
  const std::vector<std::string> fields = {"0 field=audio allowed=false before_audio=true",
                                           "1 field=video allowed=false",
                                           "2 field=audio allowed=true before_audio=false",
                                           "4 field=video allowed=true",
                                           "6 field=audio allowed=false before_audio=true",
                                           "7 field=audio allowed=true before_audio=false",
                                           "8 field=operation allowed=true",
                                           "9 field=operation allowed=false"};
  ASSERT_EQ(steps.size(), fields.size()) << teacher.done.out;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_TRUE(steps[i].starts_with("PERMISSION_STEP " + fields[i])) << steps[i];
    EXPECT_TRUE(steps[i].ends_with(" epoch=1")) << steps[i];
  }
  EXPECT_TRUE(lines_starting(student.done.out, "PERMISSION_STEP ").empty());
}

// The student's host goes on sending its tone after the withdrawal while its status shows the
// microphone off: the media server mutes the feed for the class's withdrawn right, so the
// teacher's settle still finds the quiet it waits for, and the scenario passes on both sides.
TEST_F(MediaCheck, AStudentHostThatKeepsSendingIsNotHeardAfterTheWithdrawal) {
  seed(120);
  Side teacher = side("teacher", {{"WEXA_MEDIA_PERMISSION", "1"}});
  Side student = side("student", {{"WEXA_MEDIA_PERMISSION", "1"},
                                  {"PELU_FAULT_POINT", "withdrawn-microphone-keeps-sending"}});
  run(teacher, student, 5min);
  expect_passed(teacher, {kAutoJoinLine, kPermissionLine, kMediaLine});
  expect_passed(student, {kPermissionLine, kMediaLine});
}

// The generated screen: the teacher shares and stops, the granted student shares while the
// teacher's picker stays closed, and the revoked right ends the student's share.
TEST_F(MediaCheck, OneScreenIsSharedAtATimeAndOnlyWithTheRight) {
  auto [teacher, student] = run_both(120, {{"WEXA_MEDIA_SCREEN_SHARE", "1"}}, 5min);
  expect_passed(teacher, {kAutoJoinLine, screen_share_line(false), kMediaLine});
  expect_passed(student, {screen_share_line(false), kMediaLine});
  const std::vector<std::string> steps = {
      "SCREEN_SHARE_STEP_OK teacher-shares", "SCREEN_SHARE_STEP_OK teacher-stops",
      "SCREEN_SHARE_STEP_OK student-allowed-shares", "SCREEN_SHARE_STEP_OK teacher-blocked",
      "SCREEN_SHARE_STEP_OK student-revoked"};
  EXPECT_EQ(lines_starting(teacher.done.out, "SCREEN_SHARE_STEP_OK "), steps);
  EXPECT_EQ(lines_starting(student.done.out, "SCREEN_SHARE_STEP_OK "), steps);
}

// Both clients on a private X server with capture on: a real screen is shared, chosen with its
// thumbnail, never a window.
TEST_F(MediaCheck, ARealScreenIsSharedWithItsThumbnail) {
  testing_support::XServer x("1280x720x24");
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  x.window("Notes", 50, 60, 640, 360, 0x10C040, 4242);
  seed(120);
  std::map<std::string, std::string> capture = {{"WEXA_MEDIA_SCREEN_SHARE", "1"},
                                                {"WEXA_MEDIA_SCREEN_CAPTURE", "1"},
                                                {"DISPLAY", x.name()},
                                                {"QT_QPA_PLATFORM", "xcb"}};
#if defined(__SANITIZE_ADDRESS__)
  // The X capture's plugins leave an allocation whose stack ends in a module already unloaded,
  // which no suppression can name; the in-process suites check our own code's leaks.
  capture["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  Side teacher = side("teacher", capture);
  Side student = side("student", capture);
  run(teacher, student, 5min);
  expect_passed(teacher, {kAutoJoinLine, screen_share_line(true), kMediaLine});
  expect_passed(student, {screen_share_line(true), kMediaLine});
}

// The call pictures on the shared board: listed at once, moved for both, out of the student's
// reach, rebuilt alike, one frame image per participant, and the call going on without them.
TEST_F(MediaCheck, TheCallPicturesAreTheTeachersToArrangeForEveryone) {
  auto [teacher, student] = run_both(120, {{"WEXA_MEDIA_LIVE_VIDEO", "1"}}, 5min);
  expect_passed(teacher, {kAutoJoinLine, kLiveVideoLine, kMediaLine});
  expect_passed(student, {kLiveVideoLine, kMediaLine});
  // Every step's layout agreed on both sides, each file written whole.
  for (int step = 0; step < 7; ++step)
    for (const char* role : {"teacher", "student"})
      EXPECT_TRUE(fs::exists(barrier / ("live-" + std::to_string(step) + "-" + role)))
          << step << " " << role;
}

// A student's board that arranges the call pictures as the teacher's does: its drag and delete
// move its own board, and the student's read-only step fails with its sentence.
TEST_F(MediaCheck, AStudentsBoardThatArrangesTheCallPicturesFailsItsReadOnlyStep) {
  seed(120);
  Side teacher = side("teacher", {{"WEXA_MEDIA_LIVE_VIDEO", "1"}});
  Side student = side(
      "student", {{"WEXA_MEDIA_LIVE_VIDEO", "1"}, {"PELU_FAULT_POINT", "student-board-arranges"}});
  run(teacher, student, 4min);
  expect_failed_starting(
      student, "assertion `left == right` failed: a student changed the teacher's picture");
  EXPECT_TRUE(result_lines(student.done.out).empty()) << student.done.out;
}

// The three in chain order in one class: each starts from the state the one before left.
TEST_F(MediaCheck, PermissionsScreenShareAndCallPicturesInChainOrder) {
  seed(120);
  const std::map<std::string, std::string> all = {{"WEXA_MEDIA_LIVE_VIDEO", "1"},
                                                  {"WEXA_MEDIA_SCREEN_SHARE", "1"},
                                                  {"WEXA_MEDIA_PERMISSION", "1"}};
  Side teacher = side("teacher", all);
  Side student = side("student", all);
  run(teacher, student, 8min);
  expect_passed(teacher, {kAutoJoinLine, kPermissionLine, screen_share_line(false), kLiveVideoLine,
                          kMediaLine});
  expect_passed(student, {kPermissionLine, screen_share_line(false), kLiveVideoLine, kMediaLine});
}

// The student's board follows the teacher's through page jumps, scrolling, zooming and both
// windows' resizes, cannot be moved away, and comes back after losing its view state.
TEST_F(MediaCheck, TheStudentsBoardFollowsTheTeachers) {
  auto [teacher, student] = run_both(250, {{"WEXA_MEDIA_BOARD_VIEW", "1"}}, 5min);
  expect_passed(teacher, {kAutoJoinLine, kBoardViewLine, kMediaLine});
  expect_passed(student, {kBoardViewLine, kMediaLine});
}

// Each side sees the other's pointer live with its label and tool, and the teacher's eraser
// cutting the stroke before the commit; then both boards hold the same two ends.
TEST_F(MediaCheck, EachSideSeesTheOthersPenLive) {
  auto [teacher, student] = run_both(250, {{"WEXA_MEDIA_PEN", "1"}}, 5min);
  expect_passed(teacher, {kAutoJoinLine, kPenLiveLine, kMediaLine});
  expect_passed(student, {kPenLiveLine, kMediaLine});
  std::vector<std::string> steps;
  for (int n = 0; n < 9; ++n) steps.push_back("PEN_LIVE_STEP_OK " + std::to_string(n));
  EXPECT_EQ(lines_starting(teacher.done.out, "PEN_LIVE_STEP_OK"), steps);
  EXPECT_EQ(lines_starting(student.done.out, "PEN_LIVE_STEP_OK"), steps);
}

// Two pictures on the board: a title drag and a press each bring their window to the front on
// both sides, and the student's press, without the right to arrange, keeps the order.
TEST_F(MediaCheck, APressedWindowComesToTheFrontForBoth) {
  seed_with_pictures(250);
  if (HasFatalFailure()) return;
  Side teacher = side("teacher", {{"WEXA_MEDIA_RAISE", "1"}});
  Side student = side("student", {{"WEXA_MEDIA_RAISE", "1"}});
  run(teacher, student, 4min);
  expect_passed(teacher, {kAutoJoinLine, kRaiseLine, kMediaLine});
  expect_passed(student, {kRaiseLine, kMediaLine});
  const std::vector<std::string> steps = {"move-upper", "press-lower", "drag-upper",
                                          "student-presses"};
  std::vector<std::string> lines;
  for (const std::string& step : steps) {
    lines.push_back("RAISE_STEP_OK " + step);
    for (const char* role : {"teacher", "student"})
      EXPECT_TRUE(fs::exists(barrier / ("raise-" + step + "-" + role))) << step << " " << role;
  }
  EXPECT_EQ(lines_starting(teacher.done.out, "RAISE_STEP_OK"), lines);
  EXPECT_EQ(lines_starting(student.done.out, "RAISE_STEP_OK"), lines);
}

// The board view, pen live and raise scenarios in chain order in one class with the two
// pictures: each starts from the board the one before it left.
TEST_F(MediaCheck, TheBoardViewPenAndRaiseScenariosRunInChainOrder) {
  seed_with_pictures(300);
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> all = {
      {"WEXA_MEDIA_RAISE", "1"}, {"WEXA_MEDIA_PEN", "1"}, {"WEXA_MEDIA_BOARD_VIEW", "1"}};
  Side teacher = side("teacher", all);
  Side student = side("student", all);
  run(teacher, student, 5min);
  expect_passed(teacher, {kAutoJoinLine, kBoardViewLine, kPenLiveLine, kRaiseLine, kMediaLine});
  expect_passed(student, {kBoardViewLine, kPenLiveLine, kRaiseLine, kMediaLine});
}

// Faults, each ending its process with its sentence and status 1.

// The teacher's press raises the lower picture on its own board only: the student never sees
// it in front, and the teacher waits for the student at that step's barrier.
TEST_F(MediaCheck, ARaiseSeenOnlyByTheTeacherFailsTheStudentsPressStep) {
  seed_with_pictures(250);
  if (HasFatalFailure()) return;
  Side teacher =
      side("teacher", {{"WEXA_MEDIA_RAISE", "1"}, {"PELU_FAULT_POINT", "raise-stays-local"}});
  Side student = side("student", {{"WEXA_MEDIA_RAISE", "1"}});
  run(teacher, student, 4min);
  expect_failed_starting(student, "press-lower: student has [");
  expect_failed(teacher, "press-lower: peer barrier");
  for (const Side* s : {&teacher, &student})
    EXPECT_EQ(lines_starting(s->done.out, "RAISE_STEP_OK"),
              std::vector<std::string>{"RAISE_STEP_OK move-upper"})
        << s->role;
}

// A board fault on one side: the faulty side (or the observer, for a pointer left behind) ends
// with its sentence; the peer is left waiting and stopped, so only that sentence is asserted.
void MediaCheck::expect_board_fault_fails(const BoardFault& c) {
  SCOPED_TRACE(c.fault);
  TearDown();
  SetUp();
  seed(250);
  const bool teacher_faulty = std::string(c.faulty_role) == "teacher";
  std::map<std::string, std::string> plain = {{c.selector, "1"}};
  std::map<std::string, std::string> faulty = {{c.selector, "1"}, {"PELU_FAULT_POINT", c.fault}};
  Side teacher = side("teacher", teacher_faulty ? faulty : plain);
  Side student = side("student", teacher_faulty ? plain : faulty);
  run(teacher, student, 4min);
  const Side& failed = (teacher_faulty && !c.observer_fails) ? teacher : student;
  EXPECT_EQ(failed.done.exit_code, 1) << failed.role << "\n" << failed.done.err;
  EXPECT_NE(failed.done.err.find(c.sentence), std::string::npos) << failed.role << "\n"
                                                                 << failed.done.err;
  EXPECT_EQ(result_lines(failed.done.out).size(), failed.role == "teacher" ? 1u : 0u)
      << failed.done.out;
}

TEST_F(MediaCheck, BoardViewFaultsEndTheirSideWithTheirSentence) {
  for (const BoardFault& c : std::vector<BoardFault>{
           {"WEXA_MEDIA_BOARD_VIEW", "student", "board-ignores-followed-view",
            "board viewport did not converge, step=0\n"},
           {"WEXA_MEDIA_BOARD_VIEW", "student", "board-view-follower-unlocked",
            "a student moved its camera, step=0\n"},
       })
    expect_board_fault_fails(c);
}

// The pointer left behind fails its observer, the student; the erase committed at once fails the
// teacher, who waits for the student to see the cut before committing it.
TEST_F(MediaCheck, PenFaultsEndTheirSideWithTheirSentence) {
  for (const BoardFault& c : std::vector<BoardFault>{
           {"WEXA_MEDIA_PEN", "teacher", "pen-pointer-stays", "pen step 2: saw [RemotePen", true},
           {"WEXA_MEDIA_PEN", "teacher", "pen-erase-commits-at-once",
            "the student never saw the eraser cut\n"},
       })
    expect_board_fault_fails(c);
}

// The student already in the call when the teacher first gets there: the teacher did not enter
// alone before anyone came.
TEST_F(MediaCheck, AStudentInTheCallFirstFailsTheTeacher) {
  seed(120);
  Side teacher = side("teacher", {});
  Side student = side("student", {});
  student.env.erase("WEXA_MEDIA_AUTO_JOIN_READY");
  // The class open before either starts, so that the student may enter first.
  auto opener = *control::ControlClient::create(service->address());
  ASSERT_TRUE(control::dev_login(opener, "teacher"));
  const auto opened =
      opener.request<Json>("POST", "v1/tenants/" + local.tenant + "/sessions",
                           Json{{"lessonId", local.lesson_id},
                                {"policy", control::room::RoomClient::session_policy(false)}});
  ASSERT_TRUE(opened) << opened.error();
  run(teacher, student, 3min, {}, [&] { return service->media_room_participants() >= 1; });
  expect_failed(teacher, "teacher should connect before student enters");
}

// A new media room under the old epoch is no new room to the check: both fail once the wait for
// the replacement is over, with what they saw last (the call itself does move).
TEST_F(MediaCheck, ARotationKeepingTheEpochFailsBoth) {
  seed(120);
  Side teacher = side("teacher", {{"WEXA_MEDIA_ROTATE_READY", (root / "rotate-teacher").string()}});
  Side student = side("student", {{"WEXA_MEDIA_ROTATE_READY", (root / "rotate-student").string()}});
  bool rotated = false;
  run(teacher, student, 3min, [&] {
    if (rotated || !fs::exists(root / "rotate-teacher") || !fs::exists(root / "rotate-student"))
      return;
    rotated = true;
    service->rotate_media_room(true);
  });
  ASSERT_TRUE(rotated);
  for (const Side* s : {&teacher, &student}) {
    EXPECT_EQ(s->done.exit_code, 1) << s->role << "\n" << s->done.err;
    EXPECT_NE(s->done.err.find("replacement room failed epoch="), std::string::npos)
        << s->role << "\n"
        << s->done.err;
    EXPECT_EQ(s->done.out.find(kRotateLine), std::string::npos) << s->role;
  }
}

// A dismissal whose reason does not come through fails the check although the call ended.
TEST_F(MediaCheck, ADismissalWithoutItsReasonFails) {
  seed(120);
  Side teacher = side("teacher", {{"WEXA_MEDIA_DISMISS_READY", (root / "dismiss-teacher").string()},
                                  {"PELU_FAULT_POINT", "media-check-exit-reason"}});
  Side student =
      side("student", {{"WEXA_MEDIA_DISMISS_READY", (root / "dismiss-student").string()}});
  bool dismissed = false;
  run(teacher, student, 3min, [&] {
    if (dismissed || !fs::exists(root / "dismiss-teacher") || !fs::exists(root / "dismiss-student"))
      return;
    dismissed = true;
    service->dismiss_media_room();
  });
  expect_failed(teacher,
                "assertion `left == right` failed: expected server room dismissal callback "
                "(left: none, right: 2)");
  expect_passed(student, {kDismissLine, kMediaLine});
}

// The teacher's call pictures listed only once the server could have answered: the insert is not
// immediate, and the teacher's first live video step fails.
TEST_F(MediaCheck, ACallPictureListedOnlyAfterTheServerFailsTheInsert) {
  seed(120);
  Side teacher = side("teacher", {{"WEXA_MEDIA_LIVE_VIDEO", "1"},
                                  {"PELU_FAULT_POINT", "call-picture-insert-waits"}});
  Side student = side("student", {{"WEXA_MEDIA_LIVE_VIDEO", "1"}});
  run(teacher, student, 4min);
  expect_failed_starting(teacher, "assertion `left == right` failed: insert waited for server");
  EXPECT_EQ(student.done.out.find(kLiveVideoLine), std::string::npos) << student.done.out;
}

// The teacher's box reaches the student only at its commit: the student never sees "你好" live.
TEST_F(MediaCheck, TextSeenOnlyAfterItsCommitFailsTheFirstTypedStep) {
  seed(240);
  Side teacher = side(
      "teacher", {{"WEXA_MEDIA_TEXT_LIVE", "1"}, {"PELU_FAULT_POINT", "live_text_only_committed"}});
  Side student = side("student", {{"WEXA_MEDIA_TEXT_LIVE", "1"}});
  run(teacher, student, 4min);
  expect_failed_starting(student, "text live step 1: saw ");
  EXPECT_NE(student.done.err.find("expected (live: \"你好\" plain, saved: none)\n"),
            std::string::npos)
      << student.done.err;
  expect_failed(teacher, "text live step 1 peer barrier");
}

// A composition whose marked range goes out in UTF-16 units, not bytes, fails step 2: the range
// splits a character, so the student never shows the composition as typed.
TEST_F(MediaCheck, ACompositionSentInUnitsFailsTheCompositionStep) {
  seed(240);
  Side teacher = side(
      "teacher", {{"WEXA_MEDIA_TEXT_LIVE", "1"}, {"PELU_FAULT_POINT", "live_text_marks_utf16"}});
  Side student = side("student", {{"WEXA_MEDIA_TEXT_LIVE", "1"}});
  run(teacher, student, 4min);
  expect_failed_starting(student, "text live step 2: saw ");
  EXPECT_NE(student.done.err.find("expected (live: \"你好shi\" composing 6..9, saved: none)\n"),
            std::string::npos)
      << student.done.err;
  expect_failed(teacher, "text live step 2 peer barrier");
}

// The teacher's stroke reaches the student only once it is durable: nothing was painted while
// the pen was down.
TEST_F(MediaCheck, InkSeenOnlyOnceDurableFailsTheStroke) {
  seed(240);
  Side teacher = side(
      "teacher", {{"WEXA_MEDIA_INK_TEST", "1"}, {"PELU_FAULT_POINT", "live_ink_only_durable"}});
  Side student = side("student", {{"WEXA_MEDIA_INK_TEST", "1"}});
  run(teacher, student, 4min);
  expect_failed_starting(student,
                         "RTC ink not painted before mouse-up/persistence: "
                         "last(received,preview,painted,durable)=(0, 0, 0, 0) peak=(0, 0, 0, 0) "
                         "loop_ms=");
}

// The courseware live scenario on the test package, which the class holds before either starts.

constexpr const char* kCoursewarePackage = PELU_SOURCE_DIR "/src/desktop/assets/courseware-test";

// The lines of one timed kind ("COURSEWARE_LIVE_CLICK", "COURSEWARE_LIVE_SEEN") without their
// times: "next", "page2", "anim0 {...}".
std::vector<std::string> timed_steps(const std::string& out, const std::string& kind) {
  std::vector<std::string> steps;
  for (const std::string& line : lines_starting(out, kind + " ")) {
    std::istringstream in(line.substr(kind.size() + 1));
    std::string step, at, rest;
    in >> step >> at;
    std::getline(in >> std::ws, rest);
    EXPECT_FALSE(at.empty() || at.find_first_not_of("0123456789") != std::string::npos) << line;
    steps.push_back(rest.empty() ? step : step + " " + rest);
  }
  return steps;
}

class CoursewareLive : public MediaCheck {
 protected:
  // Both sides with the same mode settings, on a class holding `coursewares` copies.
  std::pair<Side, Side> run_courseware(const std::map<std::string, std::string>& mode,
                                       int coursewares = 1) {
    seed(240);
    auto teacher = *control::ControlClient::create(service->address());
    EXPECT_TRUE(control::dev_login(teacher, "teacher"));
    for (int i = 0; i < coursewares; ++i) {
      const auto seeded = testing_support::seed_courseware(
          *service, teacher, local, kCoursewarePackage, "课件自检 " + std::to_string(i + 1));
      EXPECT_TRUE(seeded) << seeded.error();
    }
    std::map<std::string, std::string> env = mode;
    env["WEXA_MEDIA_COURSEWARE"] = "1";
    std::pair<Side, Side> sides{side("teacher", env), side("student", env)};
    run(sides.first, sides.second, 5min);
    return sides;
  }
};

// The teacher's next step reaches the student; granted, the student's pick reaches the teacher.
TEST_F(CoursewareLive, TheStudentsPageFollowsAndTheGrantedStudentLeads) {
  auto [teacher, student] = run_courseware({});
  const std::string line =
      "CLASSROOM_COURSEWARE_LIVE_OK follow=true grant=true student_commit=true capture=false";
  expect_passed(teacher, {kAutoJoinLine, line, kMediaLine});
  expect_passed(student, {line, kMediaLine});
  EXPECT_EQ(timed_steps(teacher.done.out, "COURSEWARE_LIVE_CLICK"),
            std::vector<std::string>{"next"});
  EXPECT_EQ(timed_steps(student.done.out, "COURSEWARE_LIVE_CLICK"),
            std::vector<std::string>{"pick"});
  for (const Side* s : {&teacher, &student})
    EXPECT_EQ(timed_steps(s->done.out, "COURSEWARE_LIVE_SEEN"),
              (std::vector<std::string>{"next", "pick"}))
        << s->role;
  EXPECT_TRUE(fs::exists(barrier / "courseware-finish-student"));
}

// The teacher turns the deck twice; the student's page reaches each page.
TEST_F(CoursewareLive, TheStudentsDeckTurnsWithTheTeachers) {
  auto [teacher, student] = run_courseware({{"WEXA_MEDIA_DECK", "1"}});
  const std::string line =
      "CLASSROOM_COURSEWARE_LIVE_OK deck=true follow=true pages=3 capture=false";
  expect_passed(teacher, {kAutoJoinLine, line, kMediaLine});
  expect_passed(student, {line, kMediaLine});
  EXPECT_EQ(timed_steps(teacher.done.out, "COURSEWARE_LIVE_CLICK"),
            (std::vector<std::string>{"page2", "page3"}));
  EXPECT_TRUE(timed_steps(student.done.out, "COURSEWARE_LIVE_CLICK").empty());
  for (const Side* s : {&teacher, &student})
    EXPECT_EQ(timed_steps(s->done.out, "COURSEWARE_LIVE_SEEN"),
              (std::vector<std::string>{"deck-load", "page2", "page3"}))
        << s->role;
}

// Four clicks on the page's elements, one after a pause: next, pick, page back, start again.
// The deck selector set as well changes nothing: the animation wins.
TEST_F(CoursewareLive, EachAnimationStepShowsOnBothPages) {
  const std::vector<std::string> states = {
      R"({"step":1,"page":2,"log":[],"picked":[]})",
      R"({"step":1,"page":2,"log":[],"picked":["脑"]})",
      R"({"step":1,"page":1,"log":[],"picked":["脑"]})",
      R"({"step":0,"page":1,"log":[],"picked":[]})",
  };
  const int clicks[] = {0, 1, 2, 5};
  Json list = Json::array();
  for (std::size_t i = 0; i < states.size(); ++i) {
    Json step{{"click", clicks[i]}, {"expect", Json::parse(states[i])}};
    if (i == 2) step["pause"] = 1;
    list.push_back(step);
  }
  auto [teacher, student] =
      run_courseware({{"WEXA_MEDIA_ANIM", list.dump()}, {"WEXA_MEDIA_DECK", "1"}});
  const std::string line = "CLASSROOM_COURSEWARE_LIVE_OK anim=true steps=4";
  expect_passed(teacher, {kAutoJoinLine, line, kMediaLine});
  expect_passed(student, {line, kMediaLine});
  EXPECT_EQ(timed_steps(teacher.done.out, "COURSEWARE_LIVE_CLICK"),
            (std::vector<std::string>{"anim0", "anim1", "anim2", "anim3"}));
  // The teacher sees each step's own state; the student each step's or a later one's. Values
  // compare as JSON, whatever order the document keeps their keys in.
  const auto value = [](const std::string& text) { return nlohmann::json::parse(text); };
  for (const Side* s : {&teacher, &student}) {
    const std::vector<std::string> seen = timed_steps(s->done.out, "COURSEWARE_LIVE_SEEN");
    ASSERT_EQ(seen.size(), states.size() + 1) << s->role << "\n" << s->done.out;
    EXPECT_EQ(seen[0], "deck-load");
    for (std::size_t i = 0; i < states.size(); ++i) {
      SCOPED_TRACE(s->role + " " + seen[i + 1]);
      const auto space = seen[i + 1].find(' ');
      ASSERT_NE(space, std::string::npos);
      EXPECT_EQ(seen[i + 1].substr(0, space), "anim" + std::to_string(i));
      const auto shown = value(seen[i + 1].substr(space + 1));
      if (s == &teacher) {
        EXPECT_EQ(shown, value(states[i]));
      } else {
        EXPECT_TRUE(std::any_of(states.begin() + static_cast<std::ptrdiff_t>(i), states.end(),
                                [&](const std::string& later) { return shown == value(later); }));
      }
    }
  }
}

// Three marks on the character set: logged on both pages, uploaded by the teacher's client
// alone. The literacy mode wins over the deck's selector.
TEST_F(CoursewareLive, TheTeachersMarksAreLoggedForBothAndSentOnce) {
  auto [teacher, student] =
      run_courseware({{"WEXA_MEDIA_LITERACY", "1"}, {"WEXA_MEDIA_DECK", "1"}});
  const std::string prefix = "CLASSROOM_COURSEWARE_LIVE_OK literacy=true marks=";
  const auto marks =
      nlohmann::json::parse(R"([{"hanzi":"脑","correct":true},{"hanzi":"脑","correct":true},)"
                            R"({"hanzi":"脑","correct":false}])");
  const auto line_of = [&](const Side& s) {
    for (const std::string& line : result_lines(s.done.out))
      if (line.starts_with(prefix)) return line;
    return std::string();
  };
  for (const Side* s : {&teacher, &student})
    EXPECT_EQ(nlohmann::json::parse(line_of(*s).substr(std::min(prefix.size(), line_of(*s).size())),
                                    nullptr, false),
              marks)
        << s->role << "\n"
        << s->done.out << "\n"
        << s->done.err;
  expect_passed(teacher, {kAutoJoinLine, "CLASSROOM_LITERACY_SENT sent=3 status=识字记录已存 3 条",
                          line_of(teacher), kMediaLine});
  expect_passed(student, {line_of(student), kMediaLine});
  EXPECT_EQ(timed_steps(teacher.done.out, "COURSEWARE_LIVE_CLICK"),
            (std::vector<std::string>{"set", "mark1", "mark2", "mark3"}));
  for (const Side* s : {&teacher, &student})
    EXPECT_EQ(timed_steps(s->done.out, "COURSEWARE_LIVE_SEEN"),
              (std::vector<std::string>{"mark1", "mark2", "mark3"}))
        << s->role;
}

// An empty animation list still waits for the deck and clicks nothing; a text that is no JSON
// list ends both sides before any wait.
TEST_F(CoursewareLive, AnEmptyAnimationRunsNoStepAndOtherTextIsRefused) {
  {
    auto [teacher, student] = run_courseware({{"WEXA_MEDIA_ANIM", "[]"}});
    const std::string line = "CLASSROOM_COURSEWARE_LIVE_OK anim=true steps=0";
    expect_passed(teacher, {kAutoJoinLine, line, kMediaLine});
    expect_passed(student, {line, kMediaLine});
    EXPECT_TRUE(timed_steps(teacher.done.out, "COURSEWARE_LIVE_CLICK").empty());
    for (const Side* s : {&teacher, &student})
      EXPECT_EQ(timed_steps(s->done.out, "COURSEWARE_LIVE_SEEN"),
                std::vector<std::string>{"deck-load"})
          << s->role;
  }
  TearDown();
  SetUp();
  auto [teacher, student] = run_courseware({{"WEXA_MEDIA_ANIM", R"({"click":0})"}});
  for (const Side* s : {&teacher, &student}) {
    expect_failed(*s, "WEXA_MEDIA_ANIM is a JSON list");
    EXPECT_EQ(s->done.out.find("COURSEWARE_LIVE_SEEN"), std::string::npos) << s->role;
  }
}

// Two coursewares on the board: neither side is ever in step, and both end at the first wait
// with the board's sync summary.
TEST_F(CoursewareLive, TwoCoursewaresNeverConverge) {
  auto [teacher, student] = run_courseware({}, 2);
  for (const Side* s : {&teacher, &student}) {
    expect_failed_starting(*s, "courseware live: load did not converge: ready=");
    EXPECT_EQ(s->done.out.find("CLASSROOM_COURSEWARE_LIVE_OK"), std::string::npos) << s->role;
  }
}

// Shared PDF faults on the teacher's side, each to the teacher's sentence: a page turn that
// leaves the teacher's stroke open, and a grant of the board that hands the student the PDF's
// control with it.
TEST_F(MediaCheck, PdfFaultsEndTheTeacherWithTheirSentence) {
  struct Case {
    std::map<std::string, std::string> selectors;
    const char* fault;
    std::string sentence;  // the start of the failure line
  };
  const std::vector<Case> cases = {
      {{{"WEXA_MEDIA_INK_TEST", "1"}, {"WEXA_MEDIA_INK_PDF", "1"}},
       "page_turn_keeps_stroke",
       "page turn did not close/hide original-page ink\n"},
      {{{"WEXA_MEDIA_PDF_VIEW", "1"}},
       "grant_hands_pdf_control",
       "the teacher does not lead the PDF (round 2, epoch "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TearDown();
    SetUp();
    seed_with_pdf(240);
    if (HasFatalFailure()) return;
    std::map<std::string, std::string> faulty = c.selectors;
    faulty["PELU_FAULT_POINT"] = c.fault;
    Side teacher = side("teacher", faulty);
    Side student = side("student", c.selectors);
    run(teacher, student, 4min);
    expect_failed_starting(teacher, c.sentence);
    EXPECT_EQ(result_lines(teacher.done.out), std::vector<std::string>{kAutoJoinLine})
        << teacher.done.out;
    EXPECT_NE(student.done.exit_code, 0) << student.done.out;
  }
}

// ---- the class recording: each side with a PulseAudio of its own, so that the call's tone, the
// page's tone and the recorder's capture are real.

constexpr const char* kRecordingStudentLine =
    "CLASSROOM_RECORDING_OK student=true told=true untold_before=true untold_after=true";

class RecordingCheck : public MediaCheck {
 protected:
  void SetUp() override {
    MediaCheck::SetUp();
    if (IsSkipped()) return;
    // A side that fails leaves its peer waiting for a marker that never comes: the peer is
    // stopped soon.
    peer_grace = 3s;
    for (auto& [role, pulse] :
         {std::pair{"teacher", &teacher_pulse}, std::pair{"student", &student_pulse}}) {
      sounds.push_back(std::make_unique<testing_support::SoundServer>());
      ASSERT_TRUE(sounds.back()->ready()) << role << "'s sound server did not start";
      *pulse = sounds.back()->server();
    }
  }
  // Both sides of a recording run; `teacher_env` adds to the teacher's settings, `switches` are
  // the service's recording switches.
  std::pair<Side, Side> run_recording(const std::map<std::string, std::string>& teacher_env,
                                      const Json& switches, std::chrono::milliseconds deadline) {
    seed(240);
    if (!switches.empty()) service->set_recording_switches(switches);
    std::map<std::string, std::string> env = teacher_env;
    env["WEXA_MEDIA_RECORDING"] = "1";
    env["PULSE_SERVER"] = teacher_pulse;
    std::pair<Side, Side> sides{
        side("teacher", env),
        side("student", {{"WEXA_MEDIA_RECORDING", "1"}, {"PULSE_SERVER", student_pulse}})};
    run(sides.first, sides.second, deadline);
    return sides;
  }
  // The teacher's stretches in the order they started.
  std::vector<fs::path> stretches() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root / "teacher" / "recordings"))
      if (e.path().extension() == ".mp4") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  std::vector<std::unique_ptr<testing_support::SoundServer>> sounds;
  std::string teacher_pulse, student_pulse;
};

std::string ffprobe(const fs::path& file) {
  std::string out;
  const std::string command =
      "ffprobe -v error -show_entries stream=codec_type,width,height "
      "-show_entries format=duration -of json '" +
      file.string() + "' 2>/dev/null";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The teacher records on request only, the student is told exactly while it runs, the first
// stretch holds the picture, the share, the call and the page, and it reaches the lesson with a
// link that serves its very bytes; a new size starts a new stretch, and off ends it.
TEST_F(RecordingCheck, TheClassRecordingHoldsTheClassAndReachesTheLesson) {
  auto [teacher, student] = run_recording({}, Json::object(), 5min);
  expect_passed(student, {kRecordingStudentLine, kMediaLine});
  EXPECT_EQ(teacher.done.exit_code, 0) << teacher.done.out << "\n" << teacher.done.err;
  const auto lines = result_lines(teacher.done.out);
  ASSERT_EQ(lines.size(), 3u) << teacher.done.out << "\n" << teacher.done.err;
  EXPECT_EQ(lines[0], kAutoJoinLine);
  // Every key of the teacher's line in its order, the sizes each a label with "(no)" when not
  // offered.
  static const std::regex kTeacherLine(
      R"(CLASSROOM_RECORDING_OK duration_ms=\d+ frames=\d+ audio_ms=\d+ quiet_seconds=\d+ )"
      R"(played_while_muted_db=\[[-0-9., ]+\] page_sound_db=\[[-0-9., ]+\] share_differs=true )"
      R"(uploaded_bytes=\d+ sizes=720p/1080p/2K(\(no\))?/4K(\(no\))? switched_to=(\d+) )"
      R"(capture=false)");
  std::smatch teacher_line;
  EXPECT_TRUE(std::regex_match(lines[1], teacher_line, kTeacherLine)) << lines[1];
  EXPECT_EQ(lines[2], kMediaLine);
  const auto probes = lines_starting(teacher.done.out, "RECORDING_PROBE ");
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_NE(probes[0].find(" status={"), std::string::npos) << probes[0];

  // The first stretch: listed once under the lesson, as long as the line says, and what ffprobe
  // reads of it agrees with the client's probe.
  const std::vector<fs::path> files = stretches();
  ASSERT_GE(files.size(), 3u);  // the first, the next of the same size, the new size
  const std::uint64_t first_bytes = fs::file_size(files[0]);
  EXPECT_NE(lines[1].find(" uploaded_bytes=" + std::to_string(first_bytes) + " "),
            std::string::npos)
      << lines[1];
  const Json held = service->recordings()["recordings"];
  std::size_t complete = 0;
  for (const auto& [id, r] : held.items())
    complete += r["complete"] == true && r["bytes"] == first_bytes;
  EXPECT_EQ(complete, 1u) << held.dump() << " " << first_bytes;
  const auto probed = Json::parse(ffprobe(files[0]), nullptr, false);
  ASSERT_TRUE(probed.is_object()) << ffprobe(files[0]);
  bool picture = false, sound = false;
  for (const Json& stream : probed["streams"]) {
    if (stream["codec_type"] == "video")
      picture = stream["width"] == 1920 && stream["height"] == 1080;
    if (stream["codec_type"] == "audio") sound = true;
  }
  EXPECT_TRUE(picture) << probed.dump();
  EXPECT_TRUE(sound) << probed.dump();
  const double seconds = std::stod(probed["format"]["duration"].get<std::string>());
  const auto at = lines[1].find("duration_ms=") + 12;
  const double line_seconds = std::stod(lines[1].substr(at, lines[1].find(' ', at) - at)) / 1000;
  EXPECT_NEAR(seconds, line_seconds, 1.0);

  // The last stretch has the size the line says it switched to.
  if (teacher_line.size() < 4) return;
  const auto last = Json::parse(ffprobe(files.back()), nullptr, false);
  ASSERT_TRUE(last.is_object()) << ffprobe(files.back());
  bool switched = false;
  for (const Json& stream : last["streams"])
    if (stream["codec_type"] == "video")
      switched = stream["height"] == std::stoi(teacher_line[3].str());
  EXPECT_TRUE(switched) << last.dump() << " " << lines[1];
}

// Each fault ends the teacher's check with its sentence and status 1.
TEST_F(RecordingCheck, ARecordingThatStartsUnaskedFails) {
  auto [teacher, student] =
      run_recording({{"PELU_FAULT_POINT", "recording-starts-unasked"}}, Json::object(), 3min);
  expect_failed(teacher, "recording began by itself");
}

TEST_F(RecordingCheck, AnUploadThatNeverCompletesFails) {
  auto [teacher, student] = run_recording({}, Json{{"completeStatus", 503}}, 5min);
  expect_failed_starting(teacher, "the recording did not upload: {");
}

TEST_F(RecordingCheck, ALinkServingAByteMoreFails) {
  auto [teacher, student] = run_recording({}, Json{{"linkExtraBytes", 1}}, 5min);
  const std::vector<fs::path> files = stretches();
  ASSERT_FALSE(files.empty());
  const std::uint64_t bytes = fs::file_size(files[0]);
  expect_failed(teacher, "the uploaded recording differs: " + std::to_string(bytes + 1) + " of " +
                             std::to_string(bytes) + " bytes");
}

TEST_F(RecordingCheck, AStretchThatOutlivesItsOffFails) {
  auto [teacher, student] =
      run_recording({{"PELU_FAULT_POINT", "recording-outlives-off"}}, Json::object(), 5min);
  expect_failed(teacher, "recording went on after it was turned off");
}

}  // namespace
