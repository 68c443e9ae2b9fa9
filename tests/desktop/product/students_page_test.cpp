// The students page offscreen against the local service: the roster slot's loading, failure,
// retry, answers out of order and a studio switch; the page's blocks, search, chips, menus and
// rows at both layouts, with pixels read from the frame.
#include <chrono>
#include <limits>
#include <thread>

#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "desktop/product/students/week.hpp"
#include "fixed_zone.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;
constexpr const char* kMing = "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a";

bool has(const std::string& dump, const std::string& id) {
  return dump.find("#" + id + " ") != std::string::npos;
}
bool shows(const std::string& dump, const std::string& text) {
  return dump.find(text) != std::string::npos;
}
std::int64_t ms(const char* rfc3339) {
  return *base::rfc3339::parse_ms(rfc3339);
}

// A canonical id for student i.
std::string student_id(int i) {
  char text[37];
  std::snprintf(text, sizeof text, "3c9e5b10-0b4f-4a52-8a1e-%012d", i);
  return text;
}

Json course(const char* id, const char* title, const char* teacher) {
  return Json{{"id", id},
              {"title", title},
              {"teachers", Json::array({Json{{"userId", teacher}, {"displayName", "王老师"}}})}};
}

Json student(int i, std::string name, Json courses) {
  return Json{{"userId", student_id(i)},
              {"displayName", std::move(name)},
              {"courses", std::move(courses)},
              {"nextLesson", nullptr},
              {"lastClass", nullptr},
              {"homework",
               {{"toReview", 0},
                {"open", 0},
                {"overdue", 0},
                {"givenSince", 0},
                {"givenSinceHandedIn", 0}}},
              {"stars", 0},
              {"literacy", nullptr}};
}

Json literacy(std::uint32_t due, std::int32_t gained, std::uint32_t tests) {
  return Json{
      {"bankId", "b7a1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d"},
      {"bankTitle", "常用字 300"},
      {"size", 300},
      {"tested", 120},
      {"counts",
       {{"stable", 80}, {"new", 15}, {"due", due}, {"failed", 8}, {"lost", 7}, {"untested", 180}}},
      {"stableGainedSince", gained},
      {"testsSince", tests}};
}

// A typical studio of 30 students with the edge cases among them: no next lesson, more handed
// in than given, literacy due 11 and 12, names in mixed scripts.
Json studio_roster(std::int64_t since, std::int64_t now) {
  const Json c1 = course("5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b", "HSK 1", "teacher-x");
  const Json c2 = course("6e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b", "少儿中文", "teacher-y");
  Json students = Json::array();
  const char* names[] = {"小明", "Lily", "Ана", "李雷", "Ōta", "Ümit", "김민준", "小红"};
  for (int i = 0; i < 30; ++i) {
    Json s = student(i, std::string(names[i % 8]) + std::to_string(i),
                     i % 3 == 0 ? Json::array({c1, c2}) : Json::array({i % 2 ? c1 : c2}));
    if (i % 4 != 3)
      s["nextLesson"] = {{"lessonId", "8b9c0d1e-2f3a-4b4c-8d5e-6f7a8b9c0d1e"},
                         {"title", "第 2 课"},
                         {"startsAt", now + (i + 1) * 3'600'000LL}};
    if (i % 5 == 0) s["lastClass"] = {{"startedAt", since + 3'600'000}, {"attended", i % 10 != 0}};
    s["homework"]["givenSince"] = 2;
    s["homework"]["givenSinceHandedIn"] = i == 7 ? 3 : 1;  // 7 hands in more than given
    s["homework"]["open"] = i == 7 ? 0 : 1;
    if (i % 6 == 1) s["homework"]["toReview"] = 1 + i % 3;
    if (i == 2) s["homework"]["overdue"] = 1;
    if (i == 4) s["literacy"] = literacy(11, 3, 1);
    if (i == 5) s["literacy"] = literacy(12, -2, 2);
    s["stars"] = i == 6 ? -3 : i;
    students.push_back(std::move(s));
  }
  return Json{{"since", since},
              {"week", {{"classes", 3}, {"attended", 5}, {"missed", 1}}},
              {"students", std::move(students)}};
}

class StudentsPageTest : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    service.set_roster("full");
  }
  void open_signed_in(float width, float height = 900) {
    window_size = {width, height};
    open();
    sign_in("teacher");
    with_root([this](ProductRoot& r, Cx&) { r.clock = &clock; });
  }
  std::string roster_path() { return "/v1/tenants/" + service.tenant() + "/study/students"; }
  void show_students() {
    with_root([](ProductRoot& r, Cx& cx) {
      r.route = ProductRoute{Page::Students, ""};
      r.load_students(cx);
    });
  }
  void serve_studio(const Json& fault_extra = Json::object()) {
    const std::int64_t since = *students::week_start(clock.unix_ms());
    Json fault{{"path", roster_path()},
               {"status", 200},
               {"body", studio_roster(since, clock.unix_ms()).dump()}};
    fault.update(fault_extra);
    service.set_fault(fault);
  }
  std::string dump() {
    driver->draw();
    return driver->dump();
  }
  void scroll_to_end(const char* list) {
    const auto b = driver->bounds(list);
    ASSERT_TRUE(b) << list;
    for (int i = 0; i < 10; ++i) driver->scroll({b->origin.x + 60, b->origin.y + 40}, {0, -2000});
    driver->draw();
  }
  FixedZone zone{"Asia/Shanghai"};
  base::ManualClock clock{ms("2026-12-23T10:00:00+08:00")};
};

TEST_F(StudentsPageTest, LoadingFailureRetryAndTheRoster) {
  open_signed_in(1300);
  service.set_fault({{"path", roster_path()},
                     {"status", 500},
                     {"times", 1},
                     {"delayMs", 300},
                     {"body", R"({"message":"服务出错了"})"}});
  show_students();
  std::string d = dump();
  EXPECT_TRUE(shows(d, "正在读取学生…"));
  EXPECT_FALSE(has(d, "students-retry"));
  settle();
  d = dump();
  EXPECT_TRUE(shows(d, "读不到：")) << d;
  EXPECT_TRUE(shows(d, "服务出错了"));
  EXPECT_TRUE(has(d, "students-retry"));
  EXPECT_FALSE(has(d, "students-table"));  // never an empty table posing as data
  // Retry while busy does nothing; then it loads again, showing loading first.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  ASSERT_TRUE(driver->click("students-retry"));
  EXPECT_TRUE(shows(dump(), "读不到："));
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  service.set_fault({{"path", roster_path()}, {"delayMs", 300}, {"times", 1}});
  ASSERT_TRUE(driver->click("students-retry"));
  EXPECT_TRUE(shows(dump(), "正在读取学生…"));
  settle();
  d = dump();
  EXPECT_TRUE(has(d, "students-table")) << d;
  EXPECT_TRUE(shows(d, "小明"));
  EXPECT_TRUE(has(d, "student-3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a"));
  // The request carried this week's Monday in local time.
  const auto asked = service.requests_to(roster_path());
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.back().dump().find(std::to_string(ms("2026-12-21T00:00:00+08:00"))),
            std::string::npos)
      << asked.back().dump();
}

// The pages belong to one sign-in: a roster or record load still running when the sign-in ends
// answers a page that is gone, even once the same account and studio are back.
TEST_F(StudentsPageTest, PagesAnsweredAfterTheirSignInEndedChangeNothing) {
  struct Case {
    const char* name;
    void (*end)(ProductRoot&, const control::AccountData&, Cx&);
  };
  static const Case kCases[] = {
      {"signed out, then the same account again",
       [](ProductRoot& r, const control::AccountData& kept, Cx& cx) {
         login_shared_routine(r, SignedOut{}, r.task_generation, cx);
         login_shared_routine(r, AccountLoaded{kept}, r.task_generation, cx);
       }},
      {"another studio, then this one again",
       [](ProductRoot& r, const control::AccountData& kept, Cx& cx) {
         control::AccountData other = kept;
         other.studio = "7f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11";
         login_shared_routine(r, AccountLoaded{std::move(other)}, r.task_generation, cx);
         login_shared_routine(r, AccountLoaded{kept}, r.task_generation, cx);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open_signed_in(1300);
    const control::AccountData kept = *state().data;
    const std::size_t asked = service.requests_to(roster_path()).size();
    const std::size_t asked_record = service.requests_to(roster_path() + "/" + kMing).size();
    gui::WeakEntity<students::StudentsPage> old_roster;
    gui::WeakEntity<student::RecordPage> old_record;
    gui::WeakEntity<family::FamilyPages> old_family;
    with_root([&](ProductRoot& r, Cx& cx) {
      r.load_students(cx);
      r.load_student(kMing, cx);
      old_roster = r.students_page.downgrade();
      old_record = r.record_page.downgrade();
      old_family = r.family_pages.downgrade();
      c.end(r, kept, cx);
    });
    settle();
    // Both loads went out and were answered, to pages that are gone.
    ASSERT_EQ(service.requests_to(roster_path()).size(), asked + 1);
    ASSERT_EQ(service.requests_to(roster_path() + "/" + kMing).size(), asked_record + 1);
    EXPECT_FALSE(old_roster.upgrade());
    EXPECT_FALSE(old_record.upgrade());
    EXPECT_FALSE(old_family.upgrade());
    EXPECT_EQ(students_page().roster_slot.stored(), 0u);
    EXPECT_EQ(app.read(state().record_page).profile_slot.stored(), 0u);
    EXPECT_FALSE(state().students_data(app));
    with_root([](ProductRoot& r, Cx& cx) { EXPECT_FALSE(r.student_data_for(kMing, cx)); });
    TearDown();
    SetUp();
  }
}

// A record asked for and then left for another student's: only the shown student's answer lands.
TEST_F(StudentsPageTest, ARecordAnsweredAfterAPageSwitchChangesNothing) {
  open_signed_in(1300);
  const std::string other = "0b4f3c9e-5b10-4a52-8a1e-4c839d2e1f7a";
  with_root([&](ProductRoot& r, Cx& cx) {
    r.open_student(kMing, 0, cx);
    r.open_student(other, 2, cx);
  });
  settle();
  EXPECT_EQ(state().route, (ProductRoute{Page::Student, other}));
  EXPECT_EQ(app.read(state().record_page).tab, 2);
  EXPECT_EQ(app.read(state().record_page).profile_slot.stored(), 1u);
  with_root([&](ProductRoot& r, Cx& cx) {
    EXPECT_FALSE(r.student_data_for(kMing, cx));
    EXPECT_TRUE(r.student_data_for(other, cx));
  });
}

TEST_F(StudentsPageTest, AnswersOutOfOrderAStudioSwitchAndADroppedWindow) {
  open_signed_in(1300);
  // The first load answers late with the studio of 30; the second at once with the fixture's 2.
  serve_studio({{"delayMs", 600}, {"times", 1}});
  const std::size_t asked_before = service.requests_to(roster_path()).size();
  show_students();
  // The second load goes out once the first has reached the service: both run on the pool,
  // and on a busy machine the second could be the one to meet the slow answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (service.requests_to(roster_path()).size() == asked_before &&
         std::chrono::steady_clock::now() < deadline) {
    app.foreground().run_until_parked();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(service.requests_to(roster_path()).size(), asked_before);
  with_root([](ProductRoot& r, Cx& cx) { r.load_students(cx); });
  settle();
  std::string d = dump();
  EXPECT_TRUE(shows(d, "工作室里有 2 名学生") || shows(d, "门课里有 2 名学生")) << d;
  // A reload of the same studio keeps the roster on screen.
  with_root([](ProductRoot& r, Cx& cx) { r.load_students(cx); });
  EXPECT_TRUE(has(dump(), "students-table"));
  settle();
  // A studio switch hides the old roster at once, and its late answer never shows.
  serve_studio({{"delayMs", 300}, {"times", 1}});
  with_root([](ProductRoot& r, Cx& cx) { r.load_students(cx); });
  with_root([](ProductRoot& r, Cx&) { r.data->studio = "7f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11"; });
  EXPECT_FALSE(state().students_data(app));
  EXPECT_TRUE(shows(dump(), "正在读取学生…"));
  settle();
  EXPECT_FALSE(state().students_data(app));
  EXPECT_FALSE(has(dump(), "students-table"));
  // A window dropped while its load runs: the answer finds no root and is dropped.
  serve_studio({{"delayMs", 300}, {"times", 1}});
  with_root([](ProductRoot& r, Cx& cx) {
    r.data->studio = LocalService::get().tenant();
    r.load_students(cx);
  });
  gui::WeakEntity<ProductRoot> weak = root.downgrade();
  driver.reset();
  for (auto w : app.windows()) app.close_window(w);
  root = {};
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_TRUE(weak.is_released());
}

TEST_F(StudentsPageTest, ChunkedStudioOfThirtyWithItsFiguresAndSideColumn) {
  open_signed_in(1300, 2400);  // the page itself does not scroll: the lists do
  serve_studio({{"chunked", true}});
  show_students();
  settle();
  const std::string d = dump();
  ASSERT_TRUE(has(d, "students-table")) << d;
  // Only the rows in view are built; the last by next lesson (none, then by name) is at the end.
  EXPECT_TRUE(has(d, "student-" + student_id(0)));
  EXPECT_FALSE(has(d, "student-" + student_id(3)));
  scroll_to_end("students-rows");
  EXPECT_TRUE(has(dump(), "student-" + student_id(3)));
  // Review: students 1, 7, 13, 19, 25 with 2, 2, 2, 2, 2 → roster order kept, " 等".
  EXPECT_TRUE(shows(d, "10 份作业等你批改")) << d;
  EXPECT_TRUE(shows(d, " 等"));
  // 60 given, 32 handed in (student 7 handed in 3 of 2), one overdue.
  EXPECT_TRUE(shows(d, "没交 28 份 · 逾期 1 份")) << d;
  EXPECT_TRUE(shows(d, "/ 60"));
  EXPECT_TRUE(shows(d, "测了 3 次，2 名学生"));
  EXPECT_TRUE(shows(d, "12 月 21 日 — 12 月 27 日"));
  // Attention: due 12 is listed, due 11 is not (the entries after the reviews, in view).
  scroll_to_end("students-alerts");
  const std::string alerts = dump();
  EXPECT_TRUE(shows(alerts, "有 12 个字该复习了")) << alerts;
  EXPECT_FALSE(shows(alerts, "有 11 个字该复习了"));
  EXPECT_TRUE(shows(d, "今天没有课。"));
  // A negative star count keeps its sign (student 6 is among the first rows).
  EXPECT_TRUE(shows(d, "\"-3\"")) << d;
}

TEST_F(StudentsPageTest, SearchChipsMenusAndRowsAtBothWidths) {
  for (const float width : {1161.0f, 1160.0f}) {
    SCOPED_TRACE(width);
    open_signed_in(width);
    serve_studio();
    show_students();
    settle();
    const auto table = driver->bounds("students-table");
    const auto side = driver->bounds("students-side");
    ASSERT_TRUE(table && side);
    if (width > 1160)
      EXPECT_GT(side->origin.x, table->origin.x + table->size.width);
    else
      EXPECT_GT(side->origin.y, table->origin.y + table->size.height);
    EXPECT_TRUE(driver->save_png(std::string(::testing::TempDir()) + "students-" +
                                 std::to_string(static_cast<int>(width)) + ".png"));

    // Each key narrows the table; the chips keep counting everyone.
    const auto box = driver->bounds("students-search");
    ASSERT_TRUE(box);
    driver->click({box->origin.x + 20, box->origin.y + box->size.height / 2});
    driver->type_text("  LI");
    std::string d = dump();
    EXPECT_TRUE(has(d, "student-" + student_id(1)));   // Lily1
    EXPECT_FALSE(has(d, "student-" + student_id(3)));  // 李雷3 does not match "li"
    driver->type_text("LY9");
    d = dump();
    EXPECT_TRUE(has(d, "student-" + student_id(9)));
    EXPECT_FALSE(has(d, "student-" + student_id(1)));
    EXPECT_TRUE(shows(d, "全部30") || shows(d, "30")) << d;
    driver->type_text("zz");
    d = dump();
    EXPECT_TRUE(shows(d, "没有符合条件的学生。"));
    with_root([](ProductRoot& r, Cx& cx) {
      const auto search = cx.read(r.students_page).search_input;
      cx.update(search, [](TextInput& t, TextInput::Cx& c) { t.clear(c); });
    });

    // The chip "待批改" and the review button narrow to those with homework to review.
    ASSERT_TRUE(driver->click("students-filter-待批改"));
    EXPECT_EQ(students_page().filter, students::StudentFilter::ToReview);
    d = dump();
    EXPECT_TRUE(has(d, "student-" + student_id(1)));
    EXPECT_FALSE(has(d, "student-" + student_id(0)));
    ASSERT_TRUE(driver->click("students-filter-全部"));
    ASSERT_TRUE(driver->click("students-review-all"));
    EXPECT_EQ(students_page().filter, students::StudentFilter::ToReview);
    ASSERT_TRUE(driver->click("students-filter-全部"));

    // The course menu: a choice filters and names the button; a press outside only closes.
    ASSERT_TRUE(driver->click("students-course"));
    d = dump();
    ASSERT_TRUE(has(d, "students-menu-5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b")) << d;
    ASSERT_TRUE(driver->click("students-menu-5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b"));
    EXPECT_EQ(students_page().menu, students::StudentsMenu::Closed);
    d = dump();
    EXPECT_FALSE(has(d, "student-" + student_id(2)));  // 少儿中文 only
    EXPECT_TRUE(has(d, "student-" + student_id(1)));
    ASSERT_TRUE(driver->click("students-course"));
    const auto row = driver->bounds("student-" + student_id(1));
    ASSERT_TRUE(row);
    driver->click({row->origin.x + 30, row->origin.y + row->size.height / 2});
    driver->draw();
    EXPECT_EQ(students_page().menu, students::StudentsMenu::Closed);
    EXPECT_EQ(state().route.page, Page::Students);  // the press did not open the row
    // A course filter no longer among the choices keeps filtering under "全部课程".
    set_course_filter("gone");
    d = dump();
    EXPECT_TRUE(shows(d, "全部课程"));
    EXPECT_TRUE(shows(d, "没有符合条件的学生。"));
    set_course_filter(std::nullopt);

    // The sort menu; students without a next lesson come last.
    ASSERT_TRUE(driver->click("students-sort"));
    ASSERT_TRUE(driver->click("students-sort-1"));
    EXPECT_EQ(students_page().sort, students::StudentSort::Name);
    EXPECT_TRUE(shows(dump(), "按名字排"));

    // A row opens the student's record at its first tab.
    with_root([](ProductRoot& r, Cx& cx) {
      cx.update(r.record_page, [](student::RecordPage& p, student::RecordPage::Cx&) { p.tab = 3; });
    });
    ASSERT_TRUE(driver->click("student-" + student_id(1)));
    EXPECT_EQ(state().route, (ProductRoute{Page::Student, student_id(1)}));
    EXPECT_EQ(app.read(state().record_page).tab, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(StudentsPageTest, PixelsOfTheTonePillAndTheLegend) {
  open_signed_in(1300, 3400);  // the whole page, legend included, in view
  serve_studio();
  show_students();
  settle();
  // Student 0 missed its last class: the "缺课" pill in the alert tone.
  const auto row = driver->bounds("student-" + student_id(0));
  ASSERT_TRUE(row);
  driver->save_png(std::string(::testing::TempDir()) + "students-pixels.png");
  bool alert_tint = false;
  for (float x = row->origin.x; x < row->origin.x + row->size.width && !alert_tint; x += 2) {
    const gui::Color c = driver->pixel({x, row->origin.y + row->size.height / 2});
    alert_tint = c == gui::rgb(0xFBECEA);
  }
  EXPECT_TRUE(alert_tint);
  const auto legend = driver->bounds("students-legend");
  ASSERT_TRUE(legend);
  bool green = false;
  for (float x = legend->origin.x; x < legend->origin.x + 60 && !green; x += 1)
    green = driver->pixel({x, legend->origin.y + legend->size.height / 2}) == gui::rgb(0x2E9E5B);
  EXPECT_TRUE(green);
}

}  // namespace
}  // namespace product::testing
