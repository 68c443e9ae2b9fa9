// The hand-written answers in tests/fixtures/service, which the local classroom service sends
// as well: each reads as the record written out here, field by field, so that a key spelt wrong
// in a fixture (and an optional field left none by it) cannot pass on both sides.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../model/read_everywhere.hpp"
#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "core/model/menus.hpp"
#include "core/model/service/class_entry.hpp"
#include "core/model/service/grant_check.hpp"
#include "core/model/service/local_files.hpp"
#include "core/model/service/page.hpp"
#include "core/model/service/preparation.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"
#include "core/model/service/sign_in.hpp"
#include "support/fixture_text.hpp"

namespace model::service {
namespace {

using model::testing::read_split_everywhere;

// A failed read is reported with the fixture's name and the error text, and then a default T
// stands in for the missing value. The caller's comparison still runs and the remaining fixtures
// of the same test are still tried, so T has to be default constructible.
template <class T>
T read_fixture(const std::string& name) {
  auto result = read_split_everywhere<T>(testing_support::fixture_text(name));
  EXPECT_TRUE(result) << name << ": " << result.error().text();
  return result.value_or(T{});
}

constexpr const char* kTeacher = "0b4f5a52-6a1e-4c83-9d2e-1f7a3c9e5b10";
constexpr const char* kTenant = "7d1c2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
constexpr const char* kCourseId = "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b";
// Both texts occur in more than one fixture: bare in auth-email-verify and behind a prefix in
// oidc-token. The access text is also in the guest entry and the refresh text in the saved login,
// so a change here touches all of them.
constexpr const char* kAccess = "oFYf1knNtrqnhAVfBRuteW6gr-8X_KOCGVSd7rpOjBo";
constexpr const char* kRefresh = "1swKCIwHaDxlzSZoYMq42Us6GTexdCDZ2jDKKZwJ-3c";

// The quick class, the joined entry and the guest entry must all carry this same lesson. Values
// are given by position, and the empty first initializer holds the place before the id. Times
// compare as text, so Z in place of +00:00 would not match, though it names the same instant.
Lesson quick_lesson() {
  return Lesson{{},
                "ad1e2f3a-4b5c-4d6e-8f7a-8b9c0d1e2f3a",
                kCourseId,
                "快速课堂",
                "2026-12-21T10:00:00+00:00",
                "2026-12-21T11:00:00+00:00",
                "UTC",
                "scheduled",
                "1"};
}

TEST(ServiceFixtures, SignIn) {
  EXPECT_EQ(read_fixture<Configuration>("auth-config.email.configuration.json"),
            (Configuration{{},
                           "email",
                           "http://127.0.0.1:47100/oidc",
                           "peluclass-desktop",
                           "peluclass-api",
                           false}));
  EXPECT_EQ(
      read_fixture<Configuration>("auth-config.browser.configuration.json"),
      (Configuration{
          {}, "", "http://127.0.0.1:47100/oidc", "peluclass-desktop", "peluclass-api", true}));
  EXPECT_EQ(read_fixture<Discovery>("oidc-discovery.discovery.json"),
            (Discovery{{},
                       "http://127.0.0.1:47100/oidc",
                       "http://127.0.0.1:47100/oidc/authorize",
                       "http://127.0.0.1:47100/oidc/token",
                       "http://127.0.0.1:47100/oidc/revoke",
                       std::nullopt,
                       std::vector<std::string>{"openid", "profile", "offline_access"}}));
  EXPECT_EQ(read_fixture<Token>("oidc-token.token.json"),
            (Token{{},
                   std::string("oidc-access-") + kAccess,
                   "Bearer",
                   3600,
                   std::string("oidc-refresh-") + kRefresh,
                   std::string("eyJhbGciOiJFZERTQSJ9.e30.c2lnbmF0dXJl")}));
  const auto challenge = read_fixture<Challenge>("auth-email-code.challenge.json");
  EXPECT_EQ(challenge, (Challenge{{}, "LdAL134CIs7YgmZUganB2fkHMJ0W4F7QB6HqY5KEd6k", 600, 60}));
  EXPECT_EQ(challenge.challenge.size(), 43u);  // what the product window accepts
  const auto tokens = read_fixture<Tokens>("auth-email-verify.tokens.json");
  EXPECT_EQ(tokens, (Tokens{{}, kAccess, kRefresh, 900}));
  // The comparison above already fixes both texts, so these lengths guard the constants: if
  // kAccess and the fixture were changed together to 40 characters, the comparison would still
  // hold and this check would fail.
  EXPECT_EQ(tokens.access_token.size(), 43u);
  EXPECT_EQ(tokens.refresh_token.size(), 43u);
}

TEST(ServiceFixtures, AccountCoursesLessonsAndMembers) {
  const Account account{{},
                        User{{}, kTeacher, "王老师"},
                        {Membership{{}, kTenant, "owner"},
                         Membership{{}, "2f9e8d7c-6b5a-4f3e-9d2c-1b0a9f8e7d6c", "teacher"}},
                        {PendingInvitation{{},
                                           "c6a1f0e2-3b4d-4e5f-8a9b-0c1d2e3f4a5b",
                                           "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d",
                                           "佩露中文工作室",
                                           "李校长",
                                           "teacher",
                                           "2026-12-28T12:00:00+08:00"}}};
  EXPECT_EQ(read_fixture<Account>("account.account.json"), account);

  // The two courses differ in each field, among them one teacher against none, so a value read
  // from the wrong entry shows. "3" and "12" stay text and are not turned into numbers.
  const CoursePage courses{
      {},
      {Course{{}, kCourseId, "HSK 1 · 周末班", {kTeacher}, "active", "3"},
       Course{{}, "6f7a8b9c-0d1e-4f2a-9b3c-4d5e6f7a8b9c", "少儿识字", {}, "archived", "12"}},
      "courses-page-2"};
  EXPECT_EQ(read_fixture<CoursePage>("tenant-courses.page-course.json"), courses);

  const LessonPage lessons{{},
                           {Lesson{{},
                                   "8b9c0d1e-2f3a-4b4c-8d5e-6f7a8b9c0d1e",
                                   kCourseId,
                                   "第 1 课 · 你好",
                                   "2026-12-26T10:00:00+08:00",
                                   "2026-12-26T10:45:00+08:00",
                                   "Asia/Shanghai",
                                   "scheduled",
                                   "1"}},
                           std::nullopt};
  EXPECT_EQ(read_fixture<LessonPage>("tenant-lessons.page-lesson.json"), lessons);

  const CourseMemberPage members{
      {},
      {CourseMember{{}, Enrollment{{}, kTeacher, "teacher", "active", "1"}, "王老师", true},
       CourseMember{
           {},
           Enrollment{{}, "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f", "student", "removed", "4"},
           "小明",
           false}},
      std::nullopt};
  EXPECT_EQ(read_fixture<CourseMemberPage>("course-enrollments.page-course-member.json"), members);

  EXPECT_EQ(read_fixture<Lesson>("tenant-free-board.lesson.json"),
            (Lesson{{},
                    "9c0d1e2f-3a4b-4c5d-9e6f-7a8b9c0d1e2f",
                    kCourseId,
                    "自由白板",
                    "2026-12-21T10:00:00+00:00",
                    "2026-12-21T11:00:00+00:00",
                    "UTC",
                    "scheduled",
                    "1"}));
}

TEST(ServiceFixtures, ClassEntry) {
  EXPECT_EQ(
      read_fixture<QuickClass>("tenant-quick-class.quick-class.json"),
      (QuickClass{{}, "peluclass://quick/QK7Z3M", quick_lesson(), Student{{}, "小明", true}}));
  // The two flags have opposite values, so a reader that swapped their keys is caught; with equal
  // flags it would pass.
  EXPECT_EQ(read_fixture<About>("quick-class-about.about.json"),
            (About{{}, "王老师", true, false}));
  const Entry entry{{}, kTenant, "teacher", quick_lesson()};
  EXPECT_EQ(read_fixture<Entry>("quick-class-join.entry.json"), entry);
  // Kept in a variable because its expiry is parsed as well: equality shows only that the text is
  // the expected one, not that it is a valid time.
  const auto guest = read_fixture<GuestEntry>("quick-class-guest.guest-entry.json");
  EXPECT_EQ(guest, (GuestEntry{{},
                               std::string("guest-") + kAccess,
                               "2026-12-21T12:00:00Z",
                               Entry{{}, kTenant, "student", quick_lesson()}}));
  EXPECT_TRUE(base::rfc3339::parse(guest.expires_at));  // what the guest join requires
  EXPECT_EQ(
      read_fixture<ClassStage>("session-stage.class-stage.json"),
      (ClassStage{
          {}, preparation::LessonStage::teach, "2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z"}));
}

TEST(ServiceFixtures, MediaGrantsPassTheCredentialChecks) {
  // The token and map key end in the opening characters of kAccess and kRefresh, but as literals
  // of their own, so changing those constants leaves them as they are.
  Grant expected{{},
                 "trtc",
                 "e1f2a3b4-c5d6-4e7f-8a9b-0c1d2e3f4a5b",
                 "f2a3b4c5-d6e7-4f8a-9b0c-1d2e3f4a5b6c",
                 "2",
                 "1400000001",
                 "u_0b4f5a52",
                 "room_e1f2a3b4",
                 "local-media-token-oFYf1knNtrqnhAVfBRuteW6gr",
                 "local-private-map-key-1swKCIwHaDxlzSZoYMq42U",
                 "2026-12-21T10:02:00Z",
                 "advanced",
                 std::nullopt};
  EXPECT_EQ(read_fixture<Grant>("session-credentials.no-relay.grant.json"), expected);
  // From here the same record serves the second fixture, so the two files must agree in everything
  // but the relay. The ticket is one text split over three literals, 128 base64 characters for 96
  // bytes; the key has 44 characters with one padding sign, which gives 32 bytes.
  expected.relay = RelayFields{{},
                               "127.0.0.1:47101",
                               "AwoRGB8mLTQ7QklQV15lbHN6gYiPlp2kq7K5wMfO1dzj6vH4/"
                               "wYNFBsiKTA3PkVMU1phaG92fYSLkpmgp661vMPK0djf5u30+"
                               "wIJEBceJSwzOkFIT1ZdZGtyeYCHjpWc",
                               "8D9a4+xUeLwLrxKgSculhECQ/Jt1GhmzoOPiETy7HMU="};
  const auto grant = read_fixture<Grant>("session-credentials.grant.json");
  EXPECT_EQ(grant, expected);
  // Two minutes before its expiry, for the session and plan it names.
  const base::ManualClock clock(*base::rfc3339::parse_ms("2026-12-21T10:00:00Z"));
  // The session and participant come from the grant itself, so those two comparisons hold by
  // construction. The epoch, vendor user and room are written out and do test the fixture.
  const GrantExpectation plan{grant.class_session_id, grant.participant_id, "2", "u_0b4f5a52",
                              "room_e1f2a3b4"};
  // The 120 s left lie inside the accepted window, which the table in grant_check_test.cpp shows
  // to run from 15 to 310 whole seconds.
  const auto checked = check_grant(grant, plan, clock);
  ASSERT_TRUE(checked) << checked.error();
  ASSERT_TRUE(checked->relay);
  EXPECT_EQ(checked->relay->ticket.size(), 96u);
}

constexpr const char* kStudent = "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a";
constexpr const char* kOtherStudent = "4d0f6c21-1c5a-4b63-9b2f-5d94ae3f2a8b";
constexpr const char* kLessonId = "8b9c0d1e-2f3a-4b4c-8d5e-6f7a8b9c0d1e";
constexpr const char* kBank = "b7a1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";

StudyCourse study_course() {
  return StudyCourse{{}, kCourseId, "HSK 1", {Person{{}, kTeacher, "王老师"}}};
}

// The counts fit together: 80 + 15 + 10 + 8 + 7 is 120, the second total, and the 180 after them
// brings it to 300, the first. All six differ, so two swapped keys cannot give the same record,
// and the -2 shows that a negative number survives the read.
study::Literacy bank_summary() {
  return study::Literacy{{}, kBank, "常用字 300", 300, 120, {{}, 80, 15, 10, 8, 7, 180}, -2, 1};
}

TEST(ServiceFixtures, Roster) {
  // Times here are milliseconds since the Unix epoch, not text as on the lesson page. The roster's
  // own time is a Monday midnight at +08:00; the last class, 381,600,000 ms later, falls on Friday
  // at 10:00 there, and the next lesson on Saturday at 10:00. The first student has the optional
  // parts filled and the second has them none, so both cases are read.
  const Roster roster{
      {},
      1766332800000,
      Week{{}, 3, 5, 1},
      {RosterStudent{{},
                     kStudent,
                     "小明",
                     {study_course()},
                     NextLesson{{}, kLessonId, "第 2 课 · 谢谢", 1766800800000},
                     LastClass{{}, 1766714400000, false},
                     HomeworkCounts{{}, 1, 2, 1, 3, 1},
                     12,
                     bank_summary()},
       RosterStudent{
           {}, kOtherStudent, "Lily", {}, std::nullopt, std::nullopt, {}, 0, std::nullopt}}};
  EXPECT_EQ(read_fixture<Roster>("study-students.roster.json"), roster);
  EXPECT_EQ(read_fixture<Roster>("study-students.empty.roster.json"),
            (Roster{{}, 1766332800000, {}, {}}));
}

TEST(ServiceFixtures, Profiles) {
  // Filled field by field. Whatever is not assigned keeps its default and is compared all the
  // same, so an unexpected value in one of those fields fails too.
  Profile profile;
  profile.student = Person{{}, kStudent, "小明"};
  profile.courses = {study_course()};
  // The class lasts 2,700,000 ms, the 45 minutes that class_minutes must give below. Its recording
  // starts one minute later and stops one minute earlier, 43 minutes in all, so a length taken
  // from the recording would be noticed.
  profile.lessons = {
      HeldClass{{},
                kLessonId,
                kCourseId,
                "第 1 课 · 你好",
                "c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f",
                1766714400000,
                1766717100000,
                true,
                {Recording{{},
                           "e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7a80",
                           1766714460000,
                           1766717040000,
                           "https://media.peluclass.example/recordings/e5f6a7b8.mp4"}}}};
  // The fuller of the two homeworks. Its times run in order: created_at, the submission, the
  // review one hour after that, then due_at.
  Homework read;
  read.id = "f1e2d3c4-b5a6-4978-8695-a4b3c2d1e0f9";
  read.course_id = kCourseId;
  read.lesson_id = kLessonId;
  read.kind = study::HomeworkKind::read;
  read.title = "读一读：你好";
  read.instructions = "每个字读两遍。";
  read.chars = {"你", "好"};
  read.due_at = 1766887200000;
  read.created_at = 1766717200000;
  read.created_by = Person{{}, kTeacher, "王老师"};
  read.status = study::HomeworkStatus::reviewed;
  read.latest = Submission{{},
                           "cards",
                           42000,
                           1766800000000,
                           Review{{},
                                  3,
                                  "读得很好！",
                                  Reviewer{{}, "王老师"},
                                  1766803600000,
                                  2,
                                  {ReviewMark{{}, "你", true}, ReviewMark{{}, "好", false}}}};
  read.example = Example{{}, 15000};
  // A text here, whereas the package of StudentFile further down is a record; the two share only
  // the name.
  read.package = "starter";
  // Sets no course, lesson, times or latest, so the fixture must read to the defaults there. The
  // result sits in work instead, with its optional parts none.
  Homework interactive;
  interactive.id = "a9b8c7d6-e5f4-4a3b-8c2d-1e0f9a8b7c6d";
  interactive.kind = study::HomeworkKind::interactive;
  interactive.title = "连一连";
  interactive.status = study::HomeworkStatus::open;
  interactive.work = Work{{}, std::nullopt, 4, WorkReview{{}, 2, std::nullopt, {}, 0}};
  profile.homework = {read, interactive};
  profile.stars = 12;
  // The character marked failed is also the only one in the list that follows. The closing summary
  // is the one in the roster, so both fixtures must give the same counts.
  profile.literacy = study::LiteracyDetail{
      {},
      1850,
      {study::Char{{}, "你", study::LiteracyStatus::stable},
       study::Char{{}, "好", study::LiteracyStatus::failed}},
      {"好"},
      {study::LiteracyTest{
          {}, "d4c3b2a1-0f9e-4d8c-8b7a-6f5e4d3c2b1a", 1766718000000, "app", 20, 17}},
      bank_summary()};
  StudentFile file;
  file.english_name = "Ming";
  file.birth_date = "2017-05-04";
  file.country = "德国";
  file.interests = {"画画", "足球"};
  file.status = "paused";
  file.status_note = "寒假回国";
  file.started_on = "2025-09-01";
  file.entry_level = "零基础";
  file.plan = Plan{{}, "2025-09-05", {"口语", "认字"}, "认识 300 个常用字"};
  file.timeline = {TimelineEntry{{}, "2025-09-01", "start", "开始上课", "第一次课很顺利"}};
  file.books = {Book{{}, "轻松学中文 1", "课本", "current", 12, 5, "第 6 课开始"}};
  file.package = Package{{}, 20, "2025-09-01", 8, 12};
  file.updated_at = 1766717300000;
  // Copied once it is complete: a field set on file after this line would not reach the expected
  // profile.
  profile.file = file;
  EXPECT_EQ(read_fixture<Profile>("study-student.profile.json"), profile);
  EXPECT_EQ(class_minutes(profile.lessons[0]), 45);

  // Only the person is given. Empty lists, a zero count and no literacy or file must read as a
  // valid profile, not as an error.
  EXPECT_EQ(
      read_fixture<Profile>("study-student.minimal.profile.json"),
      (Profile{{}, Person{{}, kOtherStudent, "Lily"}, {}, {}, {}, 0, std::nullopt, std::nullopt}));
}

TEST(ServiceFixtures, Preparations) {
  using preparation::Item;
  using preparation::LessonStage;
  using preparation::Source;
  using preparation::Stage;
  // One stage has a note and the other none, and the item's three closing values are none as well:
  // they must stay so and not become empty texts.
  const Preparation expected{
      {},
      "9a8b7c6d-5e4f-4a3b-9c2d-1e0f2a3b4c5d",
      "第 1 课 · 你好",
      "7",
      {Stage{{}, LessonStage::warmup, 5, "打招呼"},
       Stage{{}, LessonStage::teach, 30, std::nullopt}},
      {Item{{},
            "11111111-2222-4333-8444-555555555555",
            "你好 课件",
            Source{{},
                   Source::AssetVersion{"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
                                        "b2c3d4e5-f6a7-4b8c-9d0e-1f2a3b4c5d6e",
                                        "c3d4e5f6-a7b8-4c9d-8e1f-2a3b4c5d6e7f"}},
            LessonStage::teach,
            "先读后写",
            std::nullopt,
            std::nullopt,
            std::nullopt}}};
  EXPECT_EQ(read_fixture<Preparation>("preparation.preparation.json"), expected);
  EXPECT_EQ(read_fixture<SummaryPage>("preparations.page-summary.json"),
            (SummaryPage{{},
                         {Summary{{},
                                  "9a8b7c6d-5e4f-4a3b-9c2d-1e0f2a3b4c5d",
                                  "第 1 课 · 你好",
                                  "7",
                                  1,
                                  "2026-12-20T08:30:00Z"}},
                         "after 1"}));
}

TEST(ServiceFixtures, LocalFiles) {
  const auto saved = read_fixture<Saved>("saved-login.saved.json");
  EXPECT_EQ(saved, (Saved{{}, "urn:vizoziv:email", "", kRefresh}));
  // Written back, the record must equal the file byte for byte, so the fixture's key order and
  // spacing have to be the writer's own. to_text() gives no final newline, so the one that ends
  // the fixture is added here.
  EXPECT_EQ(saved.to_text() + "\n",
            testing_support::fixture_text("saved-login.saved.json"));  // the writer's form
  const auto kept = read_fixture<Kept>("cached-menu.kept.json");
  EXPECT_EQ(kept.user, kTeacher);
  EXPECT_EQ(kept.tenant, kTenant);
  EXPECT_EQ(kept.menu.at("version"), 3);
  EXPECT_EQ(kept.menu.at("role"), "teacher");
  ASSERT_EQ(kept.menu.at("items").size(), 1u);
  // The menu is held as raw JSON, so its entry needs a second read into a menus::Item; the
  // assertion stops the test before a title is taken from a failed result.
  const auto item = menus::Item::read(kept.menu.at("items").at(0));
  ASSERT_TRUE(item) << item.error().text();
  EXPECT_EQ(item->title.zh, "首页");
  // Covers the menu keys that no line above names as well: one lost on the way would change the
  // text.
  EXPECT_EQ(kept.to_text() + "\n", testing_support::fixture_text("cached-menu.kept.json"));
}

}  // namespace
}  // namespace model::service
