// The family pages check, "--family-ui-smoke", run as the product runs it: offscreen, every
// folder in a scratch place, against this program's local service with the development
// student's study record seeded. Its choices from the student's data are tested on their own
// first; then whole runs, each to its lines, its shots and its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../shell/check_lines.hpp"
#include "../shell/run_program.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/product/family_check/plan.hpp"
#include "desktop/product/family_check/rows.hpp"
#include "local_service.hpp"
#include "support/study_website.hpp"

namespace {

namespace fs = std::filesystem;
namespace fc = product::family_check;
using namespace std::chrono_literals;
using testing_support::LocalService;
using testing_support::StudyWebsite;
using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- the check's own choices

TEST(FamilyCheckPlan, MenuWatchSecondsAreDecimalDigitsWithAnOptionalPlus) {
  // The largest value is 2^64 - 1; one more does not fit and gives nothing rather than wrapping.
  // One plus sign is taken, but no minus, blank or unit, and a sign alone is no number.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::uint64_t>>> cases = {
      {"0", 0},
      {"+5", 5},
      {"3", 3},
      {"18446744073709551615", 18446744073709551615ull},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
      {"5s", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++5", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, seconds] : cases) {
    SCOPED_TRACE(text.value_or("(absent)"));
    // Turns the optional string into an optional view of it; cases outlives the call, so the view
    // stays valid. An absent setting and an unreadable one give the same result.
    EXPECT_EQ(fc::watch_seconds(text ? std::optional<std::string_view>(*text) : std::nullopt),
              seconds);
  }
}

// Sets just the id and status, since the status decides the tab an item falls into.
model::service::Homework homework(std::string id, model::study::HomeworkStatus status) {
  model::service::Homework item;
  item.id = std::move(id);
  item.status = status;
  return item;
}

// Numbering starts at 1 in each tab and follows the items' order. The to-do tab comes first even
// when a done item is listed first.
TEST(FamilyCheckPlan, HomeworkShotsFollowTheTabsAndNumberEachItem) {
  using S = model::study::HomeworkStatus;
  struct Case {
    std::vector<model::service::Homework> items;
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> opened;
  };
  // An empty tab still gets one shot, with no item to open. Its name begins with 07 in the done
  // tab as well, whereas a numbered done shot begins with 08.
  const std::vector<Case> cases = {
      {{homework("a", S::open), homework("b", S::open), homework("c", S::reviewed)},
       {"07-homework-todo-1", "07-homework-todo-2", "08-homework-done-1"},
       {"a", "b", "c"}},
      {{}, {"07-homework-todo-none", "07-homework-done-none"}, {std::nullopt, std::nullopt}},
      // A returned item is to do again; a submitted one is done.
      {{homework("s", S::submitted), homework("r", S::returned)},
       {"07-homework-todo-1", "08-homework-done-1"},
       {"r", "s"}},
      {{homework("d", S::reviewed)},
       {"07-homework-todo-none", "08-homework-done-1"},
       {std::nullopt, "d"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> opened;
    for (const fc::HomeworkShot& shot : fc::homework_shots(cases[i].items)) {
      names.push_back(shot.name);
      opened.push_back(shot.item);
      // Tab 0 is to do and tab 1 is done; the name tells which, for the "none" shots too.
      EXPECT_EQ(shot.tab, shot.name.find("-todo-") != std::string::npos ? 0 : 1) << shot.name;
    }
    EXPECT_EQ(names, cases[i].names);
    EXPECT_EQ(opened, cases[i].opened);
  }
}

// Addressed recordings come first, then default-built ones with no url. held("s1", "c1", 2, 1)
// gives three recordings, of which two count as parts.
model::service::HeldClass held(std::string session, std::string course, int addressed,
                               int without_address) {
  model::service::HeldClass h;
  h.session_id = std::move(session);
  h.course_id = std::move(course);
  for (int i = 0; i < addressed; ++i) {
    model::service::Recording r;
    r.url = "https://media.example/" + std::to_string(i) + ".mp4";
    h.recordings.push_back(r);
  }
  for (int i = 0; i < without_address; ++i) h.recordings.emplace_back();
  return h;
}

// The first class with at least two addressed recordings is chosen and its course is taken next;
// with none chosen, the first class's course is. The press on the lessons page is for a chosen
// class that is also the first one.
TEST(FamilyCheckPlan, ReplayPartsNeedTwoAddressedRecordings) {
  struct Case {
    const char* what;
    std::vector<model::service::HeldClass> classes;
    std::optional<std::string> chosen;
    bool pressed;
    std::optional<std::string> course;
  };
  const std::vector<Case> cases = {
      {"two addressed and one without",
       {held("s1", "c1", 2, 1), held("s2", "c2", 3, 0)},
       "s1",
       true,
       "c1"},
      {"one addressed and one without is never chosen",
       {held("s1", "c1", 1, 1)},
       std::nullopt,
       false,
       "c1"},
      {"the second class: no press, its course next",
       {held("s1", "c1", 1, 0), held("s2", "c2", 2, 0)},
       "s2",
       false,
       "c2"},
      {"no held class", {}, std::nullopt, false, std::nullopt},
      {"a class of no course", {held("s1", "", 0, 2)}, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fc::ReplayChoice choice = fc::choose_replay(c.classes);
    EXPECT_EQ(choice.chosen ? std::optional(choice.chosen->session_id) : std::nullopt, c.chosen);
    EXPECT_EQ(choice.press_on_lessons, c.pressed);
    // No held class leaves the course unset, while a class without a course gives an empty string;
    // the two are different results.
    EXPECT_EQ(choice.course_id, c.course);
  }
}

// The printed form matters beyond this test, as the whole runs below compare the program's output
// with lines in it.
TEST(FamilyCheckPlan, RowsPrintAndCompareAsTheLinesShowThem) {
  EXPECT_EQ(fc::rows_text(fc::default_sidebar("student", "课程")),
            R"([("课程", true), ("作业", false), ("学习档案", false), ("自由白板", false)])");
  EXPECT_EQ(fc::rows_text({}), "[]");
  // Quote, backslash and line break are escaped, so a title can neither end its quotes early nor
  // split a line in two.
  EXPECT_EQ(fc::rows_text({{"a\"b\\c\n", false}}), R"([("a\"b\\c\n", false)])");
  const std::vector<std::string> teacher = {"首页",   "我的课程", "我的学生", "课程表",  "备课空间",
                                            "素材库", "快速上课", "自由白板", "账号设置"};
  // An admin's and an owner's built-in sidebar are a teacher's, 首页 lit.
  for (const char* role : {"teacher", "admin", "owner"}) {
    SCOPED_TRACE(role);
    const fc::Rows rows = fc::default_sidebar(role, "首页");
    EXPECT_EQ(fc::titles(rows), teacher);
    EXPECT_EQ(fc::lit_titles(rows), std::vector<std::string>{"首页"});
  }
  const fc::Rows student = fc::default_sidebar("student", "课程");
  // Three sidebars follow that differ from the student's in one way each: which row is lit, the
  // order, the length. The comparison must notice all three.
  fc::Rows other_lit = student;
  other_lit[0].lit = false;
  other_lit[1].lit = true;
  fc::Rows reordered = student;
  std::swap(reordered[1], reordered[2]);
  fc::Rows longer = student;
  longer.push_back({"练习", false});
  for (const fc::Rows& differs : {other_lit, reordered, longer})
    EXPECT_FALSE(fc::same_rows(differs, student)) << fc::rows_text(differs);
  EXPECT_TRUE(fc::same_rows(student, fc::default_sidebar("student", "课程")));
  // An empty sidebar passes, as it has no wrong row. Once there are rows, 作业 must be lit and no
  // other may be.
  EXPECT_TRUE(fc::only_homework_lit({}));
  EXPECT_TRUE(fc::only_homework_lit({{"课程", false}, {"作业", true}}));
  EXPECT_FALSE(fc::only_homework_lit({{"课程", true}, {"作业", true}}));
  EXPECT_FALSE(fc::only_homework_lit({{"作业", false}}));
}

// Two conditions must both hold: the name differs from the student's, and the role is not student.
// An empty role passes, since it is not the student role.
TEST(FamilyCheckPlan, TheTeacherSignInIsAnotherNameOutsideTheStudentRole) {
  struct Case {
    const char* name;
    const char* role;
    bool passes;
  };
  for (const Case& c : std::vector<Case>{{"王老师", "teacher", true},
                                         {"王老师", "admin", true},
                                         {"王老师", "owner", true},
                                         {"王老师", "", true},
                                         {"本地学生", "teacher", false},
                                         {"王老师", "student", false}}) {
    SCOPED_TRACE(std::string(c.name) + " " + c.role);
    EXPECT_EQ(fc::is_teacher_sign_in(c.name, "本地学生", c.role), c.passes);
  }
}

// ---------------------------------------------------------------- whole runs

constexpr const char* kStudent = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";
constexpr const char* kHsk = "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b";
constexpr const char* kReading = "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d";

// Runs from 1766714460000 to 1766717040000, which is 2,580,000 ms or 43 minutes, inside the 45
// minutes of held_class below. Without a url the recording is listed but is no part to replay.
Json recording(const std::string& id, bool addressed) {
  Json r = {{"recordingId", id}, {"startedAt", 1766714460000}, {"endedAt", 1766717040000}};
  if (addressed) r["url"] = "https://media.peluclass.example/recordings/" + id + ".mp4";
  return r;
}

// The lesson id is derived from the session's, so distinct sessions give distinct lessons.
Json held_class(const std::string& session, const char* course, const std::string& title,
                Json recordings) {
  return {{"lessonId", "l-" + session},
          {"courseId", course},
          {"title", title},
          {"sessionId", session},
          {"startedAt", 1766714400000},
          {"endedAt", 1766717100000},
          {"attended", true},
          {"recordings", std::move(recordings)}};
}

Json homework_item(const std::string& id, const char* status) {
  return {{"id", id},
          {"kind", "read"},
          {"title", std::string("作业 ") + id},
          {"chars", Json::array()},
          {"status", status}};
}

// The student's record: held classes, homework in every status, literacy with a bank, a file.
Json seeded_profile(Json lessons, Json homework) {
  // The literacy numbers agree with each other: 10 + 5 + 2 + 2 + 1 are the 20 tested, and the 280
  // untested make up the bank's 300. Keep those sums when changing a count.
  return {
      {"student", {{"userId", kStudent}, {"displayName", "本地学生"}}},
      {"courses",
       Json::array({{{"id", kHsk}, {"title", "HSK 1"}, {"teachers", Json::array()}},
                    {{"id", kReading}, {"title", "少儿阅读"}, {"teachers", Json::array()}}})},
      {"lessons", std::move(lessons)},
      {"homework", std::move(homework)},
      {"stars", 5},
      {"literacy",
       {{"bankId", "bank-300"},
        {"bankTitle", "常用字 300"},
        {"size", 300},
        {"tested", 20},
        {"counts",
         {{"stable", 10}, {"new", 5}, {"due", 2}, {"failed", 2}, {"lost", 1}, {"untested", 280}}},
        {"stableGainedSince", 1},
        {"testsSince", 1},
        {"medianRightMs", 1500},
        {"chars", Json::array({{{"z", "你"}, {"status", "stable"}}})},
        {"review", Json::array()},
        {"tests", Json::array({{{"testId", "t1"},
                                {"at", 1766718000000},
                                {"source", "app"},
                                {"tested", 20},
                                {"right", 17}}})}}},
      {"file", {{"englishName", "Ming"}, {"status", "studying"}}},
  };
}

// By tab this makes two to do, h-open and h-returned, and two done, h-reviewed and h-submitted.
// h-open comes first, so it is the item the website run opens.
Json every_status_homework() {
  return Json::array({homework_item("h-open", "open"), homework_item("h-reviewed", "reviewed"),
                      homework_item("h-returned", "returned"),
                      homework_item("h-submitted", "submitted")});
}

// The first class in two addressed parts and one without, the second in one part.
Json first_class_in_parts() {
  // The class in parts stands first, so the check can press replay on the lessons page itself. The
  // third recording has no url and adds no part.
  return Json::array({held_class("s-parts", kHsk, "第 1 课",
                                 Json::array({recording("r1", true), recording("r2", true),
                                              recording("r3", false)})),
                      held_class("s-one", kReading, "绘本", Json::array({recording("r4", true)}))});
}

// The same four entries as the built-in student menu, with extra appended behind them, so passing
// entries lengthens the sidebar without changing its start.
Json student_menu(Json extra) {
  Json menu = {
      {"version", 2},
      {"role", "student"},
      {"items", Json::array({{{"id", "lessons"},
                              {"title", {{"zh", "课程"}}},
                              {"section", "main"},
                              {"target", {{"kind", "native"}, {"page", "lessons"}}}},
                             {{"id", "homework"},
                              {"title", {{"zh", "作业"}}},
                              {"section", "main"},
                              {"target", {{"kind", "native"}, {"page", "homework"}}}},
                             {{"id", "record"},
                              {"title", {{"zh", "学习档案"}}},
                              {"section", "main"},
                              {"target", {{"kind", "native"}, {"page", "record"}}}},
                             {{"id", "freeboard"},
                              {"title", {{"zh", "自由白板"}}},
                              {"section", "more"},
                              {"target", {{"kind", "native"}, {"page", "freeboard"}}}}})},
  };
  for (Json& item : extra) menu["items"].push_back(std::move(item));
  return menu;
}

struct CheckRun {
  Finished finished;
  // Lines from standard output come first, then those of standard error, so order holds within a
  // stream but not between the two.
  std::vector<std::string> lines;  // the check's own, without the shell's
  std::vector<std::string> shots;  // the names of the UI_SHOT lines, in order
  // Goes false at a UI_SHOT line that does not report ok with a .png in the run's folder; such a
  // line is left out of shots.
  bool shots_ok = true;
  fs::path shot_dir;

  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.starts_with(prefix)) out.push_back(line);
    return out;
  }
  // The failure sentence, written last on standard error (a page engine may add lines of its own
  // after it).
  bool ends_with_failure(const std::string& sentence) const {
    // Matches the start of a line, since some sentences are followed by text that varies, such as
    // the reason a sign-in failed.
    for (const std::string& line : check_lines(finished.err))
      if (line.starts_with(sentence)) return true;
    return false;
  }
  bool has(const std::string& line) const { return std::ranges::find(lines, line) != lines.end(); }
};

// Runs the real program as a child process against the shared service. A test sets the service up
// before run_check and can read the requests it received afterwards.
class FamilyCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    // The timetable is seeded from the present time in milliseconds since the epoch, so it depends
    // on when the test runs.
    service.seed_student_timetable(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
  }
  void TearDown() override { service.reset(); }

  // The service's own menus would differ from the built-in ones: their answer fails, and the
  // window falls back to the built-in menus.
  void fail_menus() {
    // The path names no role, so this one fault fails the student's and the teacher's menu alike.
    service.set_fault(Json{{"path", "/v1/tenants/" + service.tenant() + "/menu"}, {"status", 503}});
  }

  // With `shots`, into a folder of the run's.
  CheckRun run_check(std::map<std::string, std::string> extra,
                     const std::function<void(const std::string& so_far)>& watch = nullptr,
                     bool shots = true) {
    auto env = scratch_environment(scratch.path());
    // A data folder of its own per run: no menu cached by an earlier run answers for this one.
    env["LOCALAPPDATA"] = (scratch.path() / ("data-" + std::to_string(++runs))).string();
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";  // the tests run as root
    env["WEXA_CLASSROOM_URL"] = service.address();
    // Made even for a run without shots, so a test can check that the folder stayed empty.
    fs::create_directories(scratch.path() / "shots");
    // This call throws if the folder is missing, so scratch_environment must have made tmp by now;
    // replace leaves the rights to the owner alone.
    fs::permissions(scratch.path() / "tmp", fs::perms::owner_all, fs::perm_options::replace);
    if (shots) env["WEXA_UI_SHOT_DIR"] = (scratch.path() / "shots").string();
    // Applied last, so a test's own values win over the defaults above.
    for (auto& [name, value] : extra) env[name] = value;
    CheckRun r;
    r.shot_dir = scratch.path() / "shots";
    // The callback sees the output so far while the program is still running, which lets a test
    // change the service in the middle of a run.
    r.finished = run_program(
        PELUCLASS_PATH, {"--family-ui-smoke"}, env,
        [&](const Finished& so_far, pid_t) {
          if (watch) watch(so_far.out + so_far.err);
        },
        90s);
    // Warnings, lines that start with qt. and blank lines are dropped, so noise of that kind does
    // not upset the exact comparisons in the tests.
    for (const std::string* stream : {&r.finished.out, &r.finished.err})
      for (std::string& line : check_lines(*stream))
        if (!line.starts_with("WARN") && !line.starts_with("qt.") && !line.empty())
          r.lines.push_back(std::move(line));
    const std::string prefix = "UI_SHOT ok " + r.shot_dir.string() + "/desktop-";
    for (const std::string& line : r.starting("UI_SHOT ")) {
      if (!line.starts_with(prefix) || !line.ends_with(".png")) {
        r.shots_ok = false;
        continue;
      }
      // Cuts the prefix and the four characters of .png, so a path ending in
      // desktop-01-lessons.png gives 01-lessons.
      r.shots.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 4));
    }
    return r;
  }

  // Nothing but the two development sign-ins (and the diagnostics log the program sends of
  // its own) wrote to the service: the emptied pages lived in the window's memory only.
  void expect_no_write() {
    for (const Json& request : service.requests()) {
      if (request["method"] == "GET") continue;
      const std::string path = request["path"];
      // Compared by ending, so both /dev/login and /v1/dev/login are accepted.
      EXPECT_TRUE(path.ends_with("dev/login") || path.ends_with("/diagnostics")) << request.dump();
    }
  }

  LocalService& service = LocalService::get();
  TempFolder scratch;
  // Numbers the data folders of the runs in one test: data-1, then data-2.
  int runs = 0;
};

const std::string kOk = "FAMILY_UI_OK student=true pages=true empty=true teacher=true";
// The built-in teacher sidebar with 首页 lit, as rows_text prints it; its nine titles are those the
// plan test expects of default_sidebar.
const std::string kTeacherMenu =
    R"(FAMILY_MENU teacher [("首页", true), ("我的课程", false), ("我的学生", false), )"
    R"(("课程表", false), ("备课空间", false), ("素材库", false), ("快速上课", false), )"
    R"(("自由白板", false), ("账号设置", false)])";
// The shots that follow the homework steps, in the order they are taken. Website and menu-change
// shots are not among them; a test that expects those has to insert them at their place.
const std::vector<std::string> kLaterShots = {"09-record-overview",
                                              "09-record-plan",
                                              "09-record-books",
                                              "09-record-chars",
                                              "10-personal",
                                              "13-narrow-lessons",
                                              "13-narrow-homework",
                                              "13-narrow-record-overview",
                                              "13-narrow-record-plan",
                                              "13-narrow-record-books",
                                              "13-narrow-record-chars",
                                              "14-empty-record-overview",
                                              "14-empty-record-plan",
                                              "14-empty-record-books",
                                              "14-empty-record-chars",
                                              "15-empty-personal",
                                              "16-empty-record-chars-no-bank",
                                              "17-empty-homework",
                                              "18-empty-lessons",
                                              "20-teacher-home",
                                              "21-teacher-courses",
                                              "21-teacher-students",
                                              "21-teacher-schedule",
                                              "21-teacher-preparations",
                                              "21-teacher-materials",
                                              "21-teacher-account"};

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// No website address is given, so neither FAMILY_SITE lines nor the 11 and 12 shots are expected.
TEST_F(FamilyCheck, TheSeededStudentWalksEveryPageWithTheBuiltInMenus) {
  fail_menus();
  service.set_study_profile(seeded_profile(first_class_in_parts(), every_status_homework()));
  const CheckRun r = run_check({});
  ASSERT_EQ(r.finished.exit_code, 0) << r.finished.err;
  const auto family = r.starting("FAMILY_");
  // The four are the student menu, the profile, the teacher menu and the final verdict. The check
  // is fatal because they are read by index below.
  ASSERT_EQ(family.size(), 4u) << r.finished.err;
  EXPECT_EQ(
      family[0],
      R"(FAMILY_MENU student [("课程", true), ("作业", false), ("学习档案", false), ("自由白板", false)])");
  // The number of courses, which stands between the two checked ends, is left open.
  EXPECT_TRUE(family[1].starts_with("FAMILY_PROFILE name=本地学生 courses=")) << family[1];
  EXPECT_TRUE(family[1].ends_with(" held=2 homework=4 file=true literacy=true")) << family[1];
  EXPECT_EQ(family[2], kTeacherMenu);
  EXPECT_EQ(family[3], kOk);
  EXPECT_TRUE(r.shots_ok) << r.finished.err;
  // 02-lessons-replay-parts is there because the first class has two addressed parts, and each
  // homework tab has two shots for its two items.
  EXPECT_EQ(r.shots,
            joined({"01-lessons", "02-lessons-replay-parts", "03-course", "04-course-replay-parts",
                    "05-schedule", "06-schedule-month-before", "07-homework-todo-1",
                    "07-homework-todo-2", "08-homework-done-1", "08-homework-done-2"},
                   kLaterShots));
  // A printed line is not enough: the picture must be in the folder and hold bytes. file_size
  // throws for a missing one, which fails the test.
  for (const std::string& name : r.shots)
    EXPECT_GT(fs::file_size(r.shot_dir / ("desktop-" + name + ".png")), 0u) << name;
  // The emptied pages lived in the window's memory only.
  expect_no_write();
}

TEST_F(FamilyCheck, ConfiguredMenusAreWatchedAndTheirLinksNeverOpenTheBrowser) {
  // Nothing held and nothing to do: no course steps and the homework tabs' empty shots.
  service.set_study_profile(seeded_profile(Json::array(), Json::array()));
  StudyWebsite website;
  // The callback runs again and again with growing output; this flag makes the menu change once.
  bool changed = false;
  // Mid-watch the student's menu grows a link for the browser and one to a page of the website.
  const CheckRun r = run_check(
      {{"WEXA_MENU_CONFIGURED", ""},
       {"WEXA_MENU_WATCH", "3"},
       {"WEXA_WEBSITE_URL", website.base()}},
      [&](const std::string& so_far) {
        // Waiting for the watch line means the sidebar has been read before it changes. A menu set
        // earlier would be taken as the starting one, and no change would be seen.
        if (changed || so_far.find("FAMILY_MENU_WATCH ") == std::string::npos) return;
        changed = true;
        service.set_menu("student",
                         student_menu(Json::array(
                             {{{"id", "help"},
                               {"title", {{"zh", "帮助"}}},
                               {"section", "more"},
                               {"target", {{"kind", "web"}, {"url", "https://example.com/help"}}}},
                              {{"id", "learn"},
                               {"title", {{"zh", "练字"}}},
                               {"section", "more"},
                               {"target", {{"kind", "web"}, {"url", "/study/learn/"}}}}})));
      });
  ASSERT_EQ(r.finished.exit_code, 0) << r.finished.err;
  // The service's own student menu ends in 练习, where the built-in one ends in 自由白板, so this line
  // also shows that the configured menu was used.
  const std::string configured =
      R"([("课程", true), ("作业", false), ("学习档案", false), ("练习", false)])";
  const std::string changed_rows =
      R"([("课程", true), ("作业", false), ("学习档案", false), ("自由白板", false), ("帮助", false), ("练字", false)])";
  // A link to a page of the website opens in the window and lights its own entry, while 帮助 points
  // elsewhere and is merely reported.
  const std::string learn_lit =
      R"([("课程", false), ("作业", false), ("学习档案", false), ("自由白板", false), ("帮助", false), ("练字", true)])";
  // Order matters here: start, watch, change, the two links, then the teacher. The last expected
  // line is taken from the run itself, so just its place is checked; at(0) throws, failing the
  // test, if there is none.
  EXPECT_EQ(r.starting("FAMILY_MENU"),
            (std::vector<std::string>{
                "FAMILY_MENU student " + configured, "FAMILY_MENU_WATCH 3s from " + configured,
                "FAMILY_MENU_CHANGED 1 " + changed_rows, "FAMILY_MENU_WEB help outside the App",
                "FAMILY_MENU_WEB learn in the App, sidebar " + learn_lit,
                r.starting("FAMILY_MENU teacher ").at(0)}))
      << r.finished.err;
  // The menu gave the address /study/learn/ without a host, and it has been resolved against the
  // website's base.
  EXPECT_EQ(
      r.starting("FAMILY_SITE 19-menu-change-1-learn "),
      std::vector<std::string>{R"(FAMILY_SITE 19-menu-change-1-learn title="练字" status=None )" +
                               website.base() + "study/learn/"});
  ASSERT_EQ(r.starting("FAMILY_PROFILE").size(), 1u);
  EXPECT_TRUE(
      r.starting("FAMILY_PROFILE")[0].ends_with(" held=0 homework=0 file=true literacy=true"));
  EXPECT_TRUE(r.has(kOk));
  // The teacher's pages are those the service's teacher menu offers.
  std::vector<std::string> expected = {"01-lessons", "05-schedule", "06-schedule-month-before",
                                       "07-homework-todo-none", "07-homework-done-none"};
  // Derives the expected order from kLaterShots: the menu-change shots go in before the teacher's
  // home page and the practice page after 10-personal. The list stops at the first 21- name, as
  // those pages depend on the service's teacher menu.
  for (const std::string& name : kLaterShots) {
    if (name == "20-teacher-home") {
      expected.push_back("19-menu-change-1");
      expected.push_back("19-menu-change-1-learn");
    }
    if (name.starts_with("21-")) break;
    expected.push_back(name);
    // Nothing to do: no homework page of the website; the practice page of the bank opens.
    if (name == "10-personal") expected.push_back("12-site-learn");
  }
  // The teacher pages are cut from the end of a copy, and the size check below asks that there was
  // at least one.
  std::vector<std::string> shots = r.shots;
  while (!shots.empty() && shots.back().starts_with("21-teacher-")) shots.pop_back();
  EXPECT_EQ(shots, expected);
  EXPECT_GT(r.shots.size(), shots.size());
  expect_no_write();
}

TEST_F(FamilyCheck, WebsitePagesOpenInsideTheWindowAndComeBack) {
  fail_menus();
  // The only class in parts is the second: nothing pressed on the lessons page, its course next.
  service.set_study_profile(seeded_profile(
      Json::array({held_class("s-one", kReading, "绘本", Json::array({recording("r4", true)})),
                   held_class("s-parts", kHsk, "第 1 课",
                              Json::array({recording("r1", true), recording("r2", true)}))}),
      every_status_homework()));
  StudyWebsite website;
  const CheckRun r = run_check({{"WEXA_WEBSITE_URL", website.base()}});
  ASSERT_EQ(r.finished.exit_code, 0) << r.finished.err;
  const auto sites = r.starting("FAMILY_SITE ");
  // One page for the homework and one for practice; fatal, as both are read by index.
  ASSERT_EQ(sites.size(), 2u) << r.finished.err;
  // Both pages finish opening, with their titles less the brand.
  EXPECT_TRUE(sites[0].starts_with(R"(FAMILY_SITE 11-site-homework title="作业" status=None )"))
      << sites[0];
  // The homework page is addressed by item id, and h-open is the first item to do.
  EXPECT_TRUE(sites[0].ends_with(" " + website.base() + "study/homework/?id=h-open")) << sites[0];
  EXPECT_TRUE(sites[1].starts_with(R"(FAMILY_SITE 12-site-learn title="练字" status=None )"))
      << sites[1];
  // Both ids come from the seeded profile: the student's user id and the literacy bank's.
  EXPECT_TRUE(sites[1].ends_with(" " + website.base() + "study/learn/?student=" + kStudent +
                                 "&bank=bank-300"))
      << sites[1];
  EXPECT_TRUE(r.has(kOk));
  // min keeps the end iterator inside a short list, so a run with fewer than five shots fails the
  // comparison instead of reading past the end.
  const std::vector<std::string> first(r.shots.begin(),
                                       r.shots.begin() + std::min<std::size_t>(5, r.shots.size()));
  // There is no 02 shot, since the class in parts is not the first; 04 still shows its parts on
  // the course page.
  EXPECT_EQ(first, (std::vector<std::string>{"01-lessons", "03-course", "04-course-replay-parts",
                                             "05-schedule", "06-schedule-month-before"}));
  EXPECT_NE(std::ranges::find(r.shots, "11-site-homework"), r.shots.end());
  EXPECT_NE(std::ranges::find(r.shots, "12-site-learn"), r.shots.end());
}

// Each wrong sidebar, page or sign-in ends the check with its sentence and status 1.
TEST_F(FamilyCheck, WrongSidebarsAndSignInsEndInTheirSentences) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::map<std::string, std::string> env;
    std::string sentence;  // the failure line starts with it
  };
  const std::vector<Case> cases = {
      {"a student sidebar with one entry more",
       [&] {
         // A fifth entry behind the usual four: the menu itself loads, but the sidebar no longer
         // equals the default one.
         service.set_menu(
             "student",
             student_menu(Json::array({{{"id", "more"},
                                        {"title", {{"zh", "更多"}}},
                                        {"section", "more"},
                                        {"target", {{"kind", "native"}, {"page", "schedule"}}}}})));
       },
       {},
       "assertion `left == right` failed: a student's default sidebar, 课程 lit"},
      {"a personal page that lights 学习档案",
       [&] { fail_menus(); },
       {{"PELU_FAULT_POINT", "family_personal_lights_record"}},
       "个人资料 is behind the name, not an entry"},
      {"a service that is not a development one",
       [&] {
         fail_menus();
         service.set_sign_in(Json{{"mode", "email"}});
       },
       {},
       "family UI: a development server only"},
      {"a refused development sign-in",
       [&] {
         fail_menus();
         // Both sign-in paths are faulted, so the refusal holds whichever one the program asks.
         service.set_fault(Json{{"path", "/dev/login"}, {"status", 403}});
         service.set_fault(Json{{"path", "/v1/dev/login"}, {"status", 403}});
       },
       {},
       "family UI: the student signing in: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the faults, menu and sign-in mode of the case before, which could otherwise end this
    // run with the wrong sentence.
    service.reset();
    c.setup();
    // Without a shot folder: no UI_SHOT line and no picture.
    const CheckRun r = run_check(c.env, nullptr, false);
    EXPECT_TRUE(r.starting("UI_SHOT").empty());
    EXPECT_TRUE(fs::is_empty(r.shot_dir));
    // Status 1 and no signal together mean that the program ended by itself after a failed check
    // and was not killed.
    EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
    EXPECT_EQ(r.finished.signal, 0);
    ASSERT_FALSE(r.lines.empty()) << r.finished.err;
    EXPECT_TRUE(r.ends_with_failure(c.sentence)) << r.finished.err;
    EXPECT_FALSE(r.has(kOk));
  }
}

TEST_F(FamilyCheck, WebsiteFaultsEndInTheirSentences) {
  StudyWebsite website;
  // These faults are switched on inside the program through its environment; the service and the
  // website answer as usual.
  for (const auto& [fault, sentence] : std::vector<std::pair<std::string, std::string>>{
           {"family_site_lights_lessons", "a homework's page keeps 作业 lit"},
           {"family_back_elsewhere", "‹ 返回 comes back to 作业"}}) {
    SCOPED_TRACE(fault);
    service.reset();
    fail_menus();
    // Homework must be present, because both faults show around the page of a homework item.
    service.set_study_profile(seeded_profile(Json::array(), every_status_homework()));
    const CheckRun r =
        run_check({{"WEXA_WEBSITE_URL", website.base()}, {"PELU_FAULT_POINT", fault}});
    EXPECT_EQ(r.finished.exit_code, 1) << r.finished.err;
    ASSERT_FALSE(r.lines.empty()) << r.finished.err;
    EXPECT_TRUE(r.ends_with_failure(sentence)) << r.finished.err;
    // The homework page was reported before the failure, so the run got as far as opening it and
    // failed on what came after.
    EXPECT_EQ(r.starting("FAMILY_SITE 11-site-homework ").size(), 1u);
  }
}

}  // namespace
