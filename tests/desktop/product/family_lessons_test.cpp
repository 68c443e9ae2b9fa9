// A student's lessons and course pages, offscreen against the local service: the covers, the
// progress facts, the next lesson's countdown pill on a manual clock, the latest class with and
// without a recording, one and two columns, and a course's held classes by month.
#include <QImage>

#include <chrono>

#include "desktop/app/assets.hpp"
#include "desktop/product/family_lessons.hpp"
#include "desktop/product/lesson_times.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;
using model::service::HeldClass;
using model::service::Profile;

constexpr const char* kOwnId = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";
constexpr std::int64_t kNow = 1'798'423'200'000;  // 2026-12-28 10:00 at UTC+8

control::Course course(const char* id, const char* title, const char* status) {
  control::Course c;
  c.id = id;
  c.title = title;
  c.status = status;
  return c;
}

control::Lesson lesson(const char* id, const char* course_id, const char* title, const char* start,
                       const char* end) {
  control::Lesson l;
  l.id = id;
  l.course_id = course_id;
  l.title = title;
  l.starts_at = start;
  l.ends_at = end;
  l.status = "scheduled";
  return l;
}

HeldClass held(const char* session, const char* course_id, const char* title, std::int64_t at,
               std::vector<model::service::Recording> recordings = {}) {
  HeldClass h;
  h.session_id = session;
  h.lesson_id = std::string("l-") + session;
  h.course_id = course_id;
  h.title = title;
  h.started_at = at;
  h.ended_at = at + 45 * 60'000;
  h.recordings = std::move(recordings);
  return h;
}

model::service::Recording recording(const char* id, std::optional<std::string> url) {
  return {.recording_id = id,
          .started_at = kNow - 3'600'000,
          .ended_at = kNow - 1'800'000,
          .url = std::move(url)};
}

const std::vector<control::Course> kCourses = {
    course("c-read", "阅读课", "active"), course("c-old", "旧课", "archived"),
    course("c-garden", "花园课", "active"), course("c-space", "太空课", "active"),
    course("c-four", "第四门", "active")};

TEST(FamilyLessonPieces, CoversCycleOverTheActiveCoursesOnly) {
  const struct {
    const char* id;
    const char* cover;
  } cases[] = {{"c-read", "reading"}, {"c-old", "reading"},  {"c-garden", "garden"},
               {"c-space", "space"},  {"c-four", "reading"}, {"c-none", "reading"}};
  for (const auto& c : cases) EXPECT_STREQ(cover_name(kCourses, c.id), c.cover) << c.id;
  EXPECT_EQ(active_courses(kCourses).size(), 4u);
}

TEST(FamilyLessonPieces, ProgressFactAndTeacherNames) {
  FixedZone zone{"Asia/Shanghai"};
  Profile profile;
  profile.lessons = {held("s1", "c-read", "一", kNow), held("s2", "c-read", "二", kNow),
                     held("s3", "c-read", "三", kNow), held("s4", "c-garden", "四", kNow)};
  const control::Lesson next_week =
      lesson("n1", "c-read", "", "2027-01-04T02:00:00Z", "2027-01-04T03:00:00Z");
  const control::Lesson may =
      lesson("n2", "c-space", "", "2027-05-02T16:30:00Z", "2027-05-02T17:00:00Z");
  const control::Lesson unreadable = lesson("n3", "c-four", "", "soon", "2027-05-02T17:00:00Z");
  const control::Lesson later =
      lesson("n4", "c-four", "", "2027-06-01T02:00:00Z", "2027-06-01T03:00:00Z");
  const std::vector<const control::Lesson*> upcoming{&next_week, &may, &unreadable, &later};
  const struct {
    const Profile* profile;
    const char* id;
    const char* fact;
  } cases[] = {{&profile, "c-read", "已上 3 节课"},  // held lessons win over the date
               {&profile, "c-garden", "已上 1 节课"},
               {&profile, "c-space", "5月3日开课"},  // local date, no leading zeros
               {&profile, "c-four", "还没有排课"},   // the first one does not read
               {nullptr, "c-read", "1月4日开课"},
               {&profile, "c-none", "还没有排课"}};
  for (const auto& c : cases)
    EXPECT_EQ(family::progress_fact(c.profile, c.id, upcoming), c.fact) << c.id;

  std::vector<model::service::Person> teachers(3);
  teachers[0].display_name = "王";
  teachers[1].display_name = "";
  teachers[2].display_name = "李老师";
  EXPECT_EQ(family::course_teacher_names(teachers),
            (std::vector<std::string>{"王 老师", "", "李老师"}));
  EXPECT_EQ(join_with_dots(family::course_teacher_names(teachers)), "王 老师 · 李老师");
}

class FamilyLessonsTest : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    app.set_assets(::app::assets());
  }
  // Signed in as the development student with the courses and lessons given, on the clock.
  void show(Page page, std::string id, std::vector<control::Lesson> lessons,
            std::vector<control::Course> courses = kCourses) {
    open();
    sign_in("student");
    with_root([&](ProductRoot& r, Cx& cx) {
      r.clock = &clock;
      r.data->courses = std::move(courses);
      r.data->lessons = std::move(lessons);
      r.route = ProductRoute{page, id};
      r.load_own_study_data(cx);
    });
    settle();
  }
  // Signed in as the development student on the clock, with the service's own courses and
  // lessons of the student made around kNow; TearDown makes them again around the present.
  void show_service_timetable(ProductRoute route) {
    service.seed_student_timetable(kNow);
    timetable_seeded = true;
    open();
    sign_in("student");
    with_root([&](ProductRoot& r, Cx& cx) {
      r.clock = &clock;
      r.route = std::move(route);
      r.load_own_study_data(cx);
    });
  }
  void TearDown() override {
    ProductFixture::TearDown();
    if (timetable_seeded)
      service.seed_student_timetable(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
  }
  bool timetable_seeded = false;
  // The own profile as loaded, with its held classes replaced.
  void held_classes(std::vector<HeldClass> classes) {
    with_root([&](ProductRoot& r, Cx& cx) {
      Profile p = ***r.student_data_for(kOwnId, cx);
      p.lessons = std::move(classes);
      store_profile(r, cx, kOwnId, std::move(p));
    });
  }
  std::string dump() {
    with_root([](ProductRoot&, Cx& cx) { cx.notify(); });
    driver->draw();
    return driver->dump();
  }
  static bool shows(const std::string& d, const std::string& text) {
    return d.find("\"" + text + "\"") != std::string::npos;
  }
  static bool has(const std::string& d, const std::string& id) {
    return d.find("#" + id) != std::string::npos;
  }
  // The colour at (x, y) of the window's picture, as 0xRRGGBB.
  std::uint32_t pixel(float x, float y) {
    const std::string path = std::string(::testing::TempDir()) + "family-lessons-pixel.png";
    EXPECT_TRUE(driver->save_png(path));
    return QImage(QString::fromStdString(path)).pixel(int(x), int(y)) & 0xFFFFFF;
  }
  FixedZone zone{"Asia/Shanghai"};
  base::ManualClock clock{kNow};
};

TEST_F(FamilyLessonsTest, NextLessonPillTurnsAtTheStart) {
  // The next lesson, of the second active course, starts in 90 s.
  show(Page::Lessons, "",
       {lesson("next", "c-garden", "", "2026-12-28T02:01:30Z", "2026-12-28T02:46:30Z")});
  std::string d = dump();
  EXPECT_TRUE(has(d, "family-next-picture-garden"));
  EXPECT_TRUE(shows(d, "花园课"));  // the course stands in for the lesson's empty title
  EXPECT_TRUE(has(d, "family-enter"));
  EXPECT_TRUE(shows(d, "4 门"));
  for (const char* id : {"c-read", "c-garden", "c-space", "c-four"})
    EXPECT_TRUE(has(d, std::string("family-course-") + id)) << id;
  EXPECT_FALSE(has(d, "family-course-c-old"));
  EXPECT_FALSE(shows(d, "正在上课"));
  auto pill = driver->bounds("family-next-pill");
  ASSERT_TRUE(pill);
  EXPECT_EQ(pixel(pill->left() + 3, pill->top() + pill->size.height / 2), 0xEAF2F9u);
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-lessons.png"));
  // The covers drew: the sky of each picture, the fourth card's the same as the first's.
  std::vector<std::uint32_t> skies;
  for (const char* id : {"c-read", "c-garden", "c-space", "c-four"}) {
    const auto cover = driver->bounds(std::string("family-cover-") + id);
    ASSERT_TRUE(cover) << id;
    skies.push_back(pixel(cover->left() + 4, cover->top() + 4));
    EXPECT_NE(skies.back(), 0xFFFFFFu) << id;
  }
  EXPECT_NE(skies[0], skies[1]);
  EXPECT_NE(skies[1], skies[2]);
  EXPECT_EQ(skies[0], skies[3]);

  clock.set_unix_ms(kNow + 90'000);
  d = dump();
  EXPECT_TRUE(shows(d, "正在上课")) << d;
  pill = driver->bounds("family-next-pill");
  ASSERT_TRUE(pill);
  EXPECT_EQ(pixel(pill->left() + 3, pill->top() + pill->size.height / 2), 0xE6F4ECu);

  // A lesson of an archived course gets the first picture; an unreadable end shows no lesson.
  with_root([](ProductRoot& r, Cx&) {
    r.data->lessons = {
        lesson("old", "c-old", "复习", "2026-12-28T03:00:00Z", "2026-12-28T04:00:00Z")};
  });
  d = dump();
  EXPECT_TRUE(has(d, "family-next-picture-reading"));
  EXPECT_TRUE(shows(d, "复习"));
  with_root([](ProductRoot& r, Cx&) {
    r.data->lessons = {lesson("bad", "c-read", "坏", "2026-12-28T03:00:00Z", "later")};
  });
  d = dump();
  EXPECT_TRUE(shows(d, "暂无安排"));
  EXPECT_FALSE(has(d, "family-enter"));
}

TEST_F(FamilyLessonsTest, LatestClassReplayAndColumns) {
  show(Page::Lessons, "", {});
  struct Case {
    HeldClass latest;
    bool replay;
    const char* heading;
  };
  const Case cases[] = {
      {held("a", "c-read", "第一课", kNow - 86'400'000,
            {recording("r1", "https://example.test/r1.mp4")}),
       true, "第一课"},
      {held("b", "c-read", "第二课", kNow - 86'400'000, {recording("r2", std::nullopt)}), false,
       "第二课"},
      {held("c", "c-read", "第三课", kNow - 86'400'000), false, "第三课"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    held_classes({c.latest});
    const std::string d = dump();
    EXPECT_TRUE(shows(d, c.heading)) << d;
    EXPECT_EQ(has(d, "family-replay"), c.replay);
    EXPECT_EQ(shows(d, "这节课没有录像。"), !c.replay);
    EXPECT_TRUE(shows(d, "12月27日 周日"));
  }
  // One playable recording of three opens at once.
  held_classes({held("d", "c-read", "第四课", kNow - 86'400'000,
                     {recording("x1", std::nullopt), recording("x2", "https://example.test/x2.mp4"),
                      recording("x3", std::nullopt)})});
  dump();
  ASSERT_TRUE(driver->click("family-replay"));
  settle();
  ASSERT_FALSE(handed.empty());
  EXPECT_EQ(handed.back(), "address https://example.test/x2.mp4");
}

// Two playable recordings unfold under the latest class and a second click folds them; a card
// opens its course, clearing the unfolded class; nothing while busy.
TEST_F(FamilyLessonsTest, RecordingsUnfoldAndACardOpensItsCourse) {
  show(Page::Lessons, "", {});
  held_classes({held("two", "c-space", "", kNow - 86'400'000,
                     {recording("p1", "https://example.test/p1.mp4"), recording("p2", std::nullopt),
                      recording("p3", "https://example.test/p3.mp4")})});
  std::string d = dump();
  EXPECT_TRUE(shows(d, "太空课")) << d;  // the course's title stands in for the class's
  ASSERT_TRUE(driver->click("family-replay"));
  d = dump();
  EXPECT_TRUE(has(d, "family-latest-parts"));
  EXPECT_TRUE(has(d, "student-part-p1") && has(d, "student-part-p3") && !has(d, "student-part-p2"))
      << d;
  EXPECT_TRUE(handed.empty());
  ASSERT_TRUE(driver->click("family-replay"));
  EXPECT_FALSE(has(dump(), "family-latest-parts"));
  ASSERT_TRUE(driver->click("family-replay"));
  dump();

  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  dump();
  ASSERT_TRUE(driver->click("family-course-c-space"));
  EXPECT_EQ(state().route.page, Page::Lessons);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  dump();
  ASSERT_TRUE(driver->click("family-course-c-space"));
  EXPECT_EQ(state().route.page, Page::Course);
  EXPECT_EQ(state().route.id, "c-space");
  EXPECT_FALSE(state().selected_lesson);
  settle();
  d = dump();
  EXPECT_TRUE(has(d, "family-course-picture-space")) << d;
  // The reload brought the service's own record back: it holds no class of this course.
  EXPECT_TRUE(shows(d, "这门课还没有上过。"));
}

// The service's own courses and lessons of the development student, made around kNow: a class
// of "HSK 1" in progress since 15 minutes and one of "少儿阅读" in 90 s, with their teachers.
TEST_F(FamilyLessonsTest, TheServiceTimetableOfTheStudent) {
  constexpr const char* kHsk = "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b";
  constexpr const char* kReading = "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d";
  constexpr const char* kArchived = "6f7a8b9c-0d1e-4f2a-9b3c-4d5e6f7a8b9c";
  show_service_timetable(ProductRoute{Page::Lessons, ""});
  settle();
  const auto pill_colour = [&] {
    const auto pill = driver->bounds("family-next-pill");
    EXPECT_TRUE(pill);
    return pill ? pixel(pill->left() + 3, pill->top() + pill->size.height / 2) : 0u;
  };
  const auto card_text = [](const std::string& d, const std::string& id) {
    const auto at = d.find("#family-course-" + id);
    return at == std::string::npos ? std::string() : d.substr(at, 1500);
  };

  // The class in progress is the next lesson: it started first.
  std::string d = dump();
  EXPECT_TRUE(shows(d, "正在上课")) << d;
  EXPECT_TRUE(shows(d, "第 3 课 · 家人"));
  EXPECT_TRUE(shows(d, "HSK 1 · 王老师"));
  EXPECT_TRUE(has(d, "family-next-picture-reading"));
  EXPECT_TRUE(has(d, "family-enter"));
  EXPECT_EQ(pill_colour(), 0xE6F4ECu);
  EXPECT_NE(card_text(d, kHsk).find("\"王老师 · 已上 1 节课\""), std::string::npos)
      << card_text(d, kHsk);
  EXPECT_NE(card_text(d, kReading).find("\"李 老师 · 12月28日开课\""), std::string::npos)
      << card_text(d, kReading);
  EXPECT_FALSE(has(d, std::string("family-course-") + kArchived));
  EXPECT_TRUE(shows(d, "第 1 课 · 你好"));  // the latest class of the own record
  EXPECT_TRUE(has(d, "family-replay"));
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-lessons-service.png"));

  // 90 s before that class began, the pill counted down.
  clock.set_unix_ms(kNow - 15 * 60'000 - 90'000);
  d = dump();
  EXPECT_TRUE(shows(d, "还有 2 分钟开始")) << d;
  EXPECT_FALSE(shows(d, "正在上课"));
  EXPECT_EQ(pill_colour(), 0xEAF2F9u);

  // The course of the lesson in 90 s: the second active course, its next lesson today.
  clock.set_unix_ms(kNow);
  dump();
  ASSERT_TRUE(driver->click(std::string("family-course-") + kReading));
  settle();
  d = dump();
  EXPECT_TRUE(has(d, "family-course-picture-garden")) << d;
  EXPECT_TRUE(shows(d, "少儿阅读"));
  EXPECT_TRUE(shows(d, "李 老师"));
  EXPECT_TRUE(shows(d, "今天 10:01 – 10:46"));
  EXPECT_TRUE(has(d, "family-course-enter"));
  EXPECT_TRUE(shows(d, "这门课还没有上过。"));

  // Once the first class has ended, the one that began 90 s after kNow is the next lesson; it has
  // no title of its own, so its course's stands in.
  clock.set_unix_ms(kNow + 31 * 60'000);
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Lessons, ""}; });
  d = dump();
  EXPECT_TRUE(shows(d, "正在上课")) << d;
  EXPECT_TRUE(has(d, "family-next-picture-garden"));
  EXPECT_TRUE(shows(d, "少儿阅读"));
  EXPECT_FALSE(shows(d, "第 3 课 · 家人"));
}

// A course of the service's own on the student's course page: "正在加载…" and no teacher line
// while the own record loads, its held classes once it has; after a failed load the retry card,
// the rest still drawn, and the retry brings the record.
TEST_F(FamilyLessonsTest, TheServiceCoursePageWhileTheRecordLoadsAndAfterAFailure) {
  const std::string own_path = "/v1/tenants/" + service.tenant() + "/study/students/" + kOwnId;
  show_service_timetable(ProductRoute{Page::Course, "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b"});
  settle();
  const auto reload = [&] {
    with_root([&](ProductRoot& r, Cx& cx) {
      forget_profiles(r, cx);
      r.load_own_study_data(cx);
    });
  };
  service.set_fault({{"path", own_path}, {"delayMs", 300}, {"times", 1}});
  reload();
  std::string d = dump();
  EXPECT_TRUE(shows(d, "HSK 1")) << d;  // from the course list, before the record
  EXPECT_TRUE(shows(d, "正在加载…"));
  EXPECT_FALSE(shows(d, "王老师"));
  EXPECT_TRUE(shows(d, "今天 09:45 – 10:30"));
  settle();
  d = dump();
  EXPECT_TRUE(shows(d, "王老师")) << d;
  EXPECT_TRUE(shows(d, "第 1 课 · 你好"));
  EXPECT_FALSE(shows(d, "正在加载…"));
  EXPECT_FALSE(has(d, "students-retry"));

  service.set_fault({{"path", own_path}, {"status", 500}, {"times", 1}});
  reload();
  settle();
  d = dump();
  EXPECT_TRUE(has(d, "students-retry")) << d;
  EXPECT_TRUE(shows(d, "HSK 1"));
  EXPECT_TRUE(shows(d, "今天 09:45 – 10:30"));
  EXPECT_TRUE(has(d, "family-course-enter"));
  EXPECT_FALSE(shows(d, "第 1 课 · 你好"));
  ASSERT_TRUE(driver->click("students-retry"));
  settle();
  d = dump();
  EXPECT_FALSE(has(d, "students-retry"));
  EXPECT_TRUE(shows(d, "第 1 课 · 你好"));
}

class FamilyLessonsWidthTest : public FamilyLessonsTest,
                               public ::testing::WithParamInterface<float> {};

// 1160 px: one column, the latest class under the next lesson; 1161: beside it.
TEST_P(FamilyLessonsWidthTest, LatestClassBesideOrUnderTheNextLesson) {
  window_size = {GetParam(), 900};
  show(Page::Lessons, "",
       {lesson("next", "c-read", "认字", "2026-12-28T02:01:30Z", "2026-12-28T02:46:30Z")});
  const std::string d = dump();
  const auto next = driver->bounds("family-next");
  const auto latest = driver->bounds("family-latest");
  ASSERT_TRUE(next && latest) << d;
  if (GetParam() > 1160)
    EXPECT_GT(latest->left(), next->right());
  else
    EXPECT_GE(latest->top(), next->top() + next->size.height);
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-lessons-" +
                               std::to_string(int(GetParam())) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(AtTheWideLimit, FamilyLessonsWidthTest,
                         ::testing::Values(1160.0f, 1161.0f));

// "进入课堂" enters as a student, even for a user the lesson names as its teacher; nothing while
// busy.
TEST_F(FamilyLessonsTest, EnterClassroomEntersAsAStudent) {
  show(Page::Lessons, "",
       {lesson("next", "c-read", "认字", "2026-12-28T02:01:30Z", "2026-12-28T02:46:30Z")});
  with_root([](ProductRoot& r, Cx&) { r.data->courses[0].teacher_ids = {r.user()->id}; });
  dump();
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  dump();
  ASSERT_TRUE(driver->click("family-enter"));
  const auto entering = [&] {
    return std::ranges::count_if(
        events, [](const std::string& e) { return e.starts_with("class-entering"); });
  };
  EXPECT_EQ(entering(), 0);
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  dump();
  ASSERT_TRUE(driver->click("family-enter"));
  ASSERT_EQ(entering(), 1);
  const std::string event = *std::ranges::find_if(
      events, [](const std::string& e) { return e.starts_with("class-entering"); });
  EXPECT_NE(event.find("\"lessonId\":\"next\""), std::string::npos) << event;
  EXPECT_NE(event.find("\"teacher\":false"), std::string::npos) << event;
  settle();
}

// The own record failing to load shows the retry card and the latest class's empty hint; a
// teacher on the same routes gets the home page and the staff course page.
TEST_F(FamilyLessonsTest, AFailedOwnRecordAndATeacher) {
  open();
  sign_in("student");
  service.set_fault({{"path", "/v1/tenants/" + service.tenant() + "/study/students/" + kOwnId},
                     {"status", 500},
                     {"times", 1}});
  with_root([&](ProductRoot& r, Cx& cx) {
    r.clock = &clock;
    r.route = ProductRoute{Page::Lessons, ""};
    r.load_own_study_data(cx);
  });
  settle();
  std::string d = dump();
  EXPECT_TRUE(has(d, "students-retry")) << d;
  EXPECT_TRUE(shows(d, "上完第一节课后，会显示在这里；有录像的课可以回看。"));
  EXPECT_TRUE(has(d, "family-lessons"));
  ASSERT_TRUE(driver->click("students-retry"));
  settle();
  d = dump();
  EXPECT_FALSE(has(d, "students-retry"));
  EXPECT_TRUE(shows(d, "最近一节课"));

  with_root([](ProductRoot& r, Cx&) { r.data->account.memberships[0].role = "teacher"; });
  d = dump();
  EXPECT_FALSE(has(d, "family-lessons")) << d;
  EXPECT_TRUE(has(d, "home-next"));
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Course, "c-read"}; });
  EXPECT_FALSE(has(dump(), "family-course"));
}

TEST_F(FamilyLessonsTest, NoActiveCourseShowsTheHint) {
  show(Page::Lessons, "", {}, {course("c-old", "旧课", "archived")});
  const std::string d = dump();
  EXPECT_TRUE(shows(d, "我的课程"));
  EXPECT_TRUE(shows(d, "老师为你安排课程后，会显示在这里。"));
  EXPECT_EQ(d.find(" 门\""), std::string::npos);
}

TEST_F(FamilyLessonsTest, CoursePageGroupsHeldClassesByMonth) {
  show(Page::Course, "c-garden",
       {lesson("n", "c-garden", "", "2026-12-29T02:00:00Z", "2026-12-29T02:45:00Z")});
  held_classes({held("m1", "c-garden", "三月一", 1773108000000),
                held("m2", "c-garden", "三月二", 1773972000000),
                held("m3", "c-garden", "四月", 1775095200000),
                held("m4", "c-garden", "又三月", 1772676000000),
                held("o", "c-read", "别的课", 1772676000000)});
  std::string d = dump();
  EXPECT_TRUE(shows(d, "花园课")) << d;
  EXPECT_TRUE(has(d, "family-course-picture-garden"));
  EXPECT_TRUE(shows(d, "明天 10:00 – 10:45"));
  EXPECT_TRUE(has(d, "family-course-enter"));
  std::size_t march = 0, at = 0;
  while ((at = d.find("\"2026年3月\"", at)) != std::string::npos) ++march, ++at;
  EXPECT_EQ(march, 2u);
  EXPECT_TRUE(shows(d, "2026年4月"));
  EXPECT_FALSE(shows(d, "别的课"));
  EXPECT_FALSE(shows(d, "已上的课"));
  EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "family-course.png"));

  // An unknown course still draws its lessons and held classes.
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{Page::Course, "c-gone"}; });
  d = dump();
  EXPECT_TRUE(shows(d, "课程不可用"));
  EXPECT_TRUE(shows(d, "这门课暂时没有排课。"));
  EXPECT_TRUE(shows(d, "这门课还没有上过。"));
  EXPECT_TRUE(has(d, "family-back"));
}

}  // namespace
}  // namespace product::testing
