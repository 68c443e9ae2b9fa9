// The product window's built-in check against the local classroom service: steps 0 to 22 in
// order with the driver's waits and probes, each material fixture kind, and the failure texts
// when the state a step relies on is broken on purpose.
#include "core/control/dev_login.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/lesson_form.hpp"
#include "product_check_fixture.hpp"

namespace product::testing {
namespace {

// Every step settles within its polls, the probes hold, and the lines name every step; a PDF of
// four pages ends the viewer step on its second page, a picture turns none. One case per kind, so
// a failing kind hides none of the others. (The courseware folder, which needs the web engine,
// runs beside the website tests.)
class ProductCheckKind : public ProductCheck, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProductCheckKind, StepsZeroToTwentyTwo) {
  run_kind(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixture, ProductCheckKind, ::testing::Values("png", "pdf", "mp4"),
                         [](const auto& kind) { return std::string(kind.param); });

TEST_F(ProductCheck, StepsFailWithTheirTextsWhenTheStateIsBrokenOnPurpose) {
  start();
  // Step 1 on a service that is not development-only: no sign-in starts.
  ASSERT_TRUE(passed(run_steps(0, 0)));
  with_root([](ProductRoot& r, Cx&) { r.config->development_only = false; });
  auto refused = check::run_step(app, window, root, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "assertion failed: config is present and development-only");
  EXPECT_FALSE(state().busy);
  with_root([](ProductRoot& r, Cx&) { r.config->development_only = true; });
  ASSERT_TRUE(passed(run_steps(1, 1)));

  // No lesson yet: nothing to enter from the home page, no question pending.
  auto no_lesson = check::run_step(app, window, root, 8);
  ASSERT_FALSE(no_lesson);
  EXPECT_EQ(no_lesson.error(), "the next lesson on the home page");
  auto no_question = check::run_step(app, window, root, 9);
  ASSERT_FALSE(no_question);
  EXPECT_EQ(no_question.error(), "unprepared dialog");
  auto no_class = check::run_step(app, window, root, 10);
  ASSERT_FALSE(no_class);
  EXPECT_EQ(no_class.error(), "assertion failed: classroom is present");

  // A read-only title input takes no composition: the content check fails.
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(cx.read(r.courses_page).new_course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_editable(false, c); });
  });
  auto read_only = check::run_step(app, window, root, 2);
  ASSERT_FALSE(read_only);
  EXPECT_EQ(read_only.error(), "composed title: found \"前xy后\", expected \"前中文后\"");
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(cx.read(r.courses_page).new_course_title_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_editable(true, c); });
  });
  ASSERT_TRUE(passed(run_steps(2, 2)));
  // The composition's result, before the title replaced it, is checked in the step itself; the
  // course has the check's title exactly.
  ASSERT_TRUE(state().data);
  EXPECT_EQ(state().data->courses.back().title, check::kCheckCourseTitle);

  // A class already open when the question should come.
  enter_free_board();
  auto asked = check::run_step(app, window, root, 9);
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error(), "a teacher without prepared material is asked first");
  ASSERT_TRUE(passed(check::leave_free_board(app, window, root, false)));
  ASSERT_TRUE(
      wait([&] { return check::classroom_closed(app, window, root); }, 400).value_or(false));

  // The library fixture without its variable.
  ASSERT_TRUE(passed(run_steps(11, 11)));
  auto no_fixture = check::run_step(app, window, root, 12);
  ASSERT_FALSE(no_fixture);
  EXPECT_EQ(no_fixture.error(), "material fixture: WEXA_MATERIAL_FIXTURE is not present");
  EXPECT_EQ(check::library_check_state(state(), app), "Some(\"busy=false thumbs=false web=[]\")");

  EXPECT_DEATH((void)check::run_step(app, window, root, 23), "step 23 does not exist");
}

// The check course's members view, the lesson another client schedules three hours later
// reaching the product, the check lesson found again and entered as the first lesson.
TEST_F(ProductCheck, TheCheckCoursesMembersALessonFromElsewhereAndTheFirstLesson) {
  start();
  ASSERT_TRUE(passed(run_steps(0, 2)));
  ASSERT_TRUE(passed(run_steps(7, 7)));
  const std::string course = state().data->courses.back().id;
  EXPECT_EQ(check::open_check_course_members(app, window, root, "no-such-course"),
            std::unexpected(std::string(check_support::kNoneUnwrapped)));
  const auto members = check::open_check_course_members(app, window, root, course);
  ASSERT_TRUE(members) << members.error();
  EXPECT_EQ(state().members, *members);
  with_root([](ProductRoot& r, Cx&) { r.members.reset(); });

  enter_free_board();
  const auto elsewhere = check::lesson_from_elsewhere(app, window, root);
  ASSERT_TRUE(elsewhere) << elsewhere.error();
  EXPECT_FALSE(state().classroom);  // the class shown is put away
  const auto& [studio, body] = *elsewhere;
  EXPECT_EQ(studio, service.tenant());
  const Json form = *schedule::local_start_time(courses_page().schedule_form);
  for (const char* key : {"startsAt", "endsAt"})
    EXPECT_EQ(base::rfc3339::parse_ms(body[key].get<std::string>()),
              *base::rfc3339::parse_ms(form[key].get<std::string>()) + 10'800'000)
        << key;
  EXPECT_EQ(body["timeZone"], form["timeZone"]);
  EXPECT_EQ(body["courseId"], course);
  EXPECT_EQ(body["title"], "别处新排的课");
  // Another client schedules it; the product's own reload shows it beside the check lesson.
  auto other = control::ControlClient::create(service.address());
  ASSERT_TRUE(other && control::dev_login(*other, "teacher"));
  ASSERT_TRUE(other->request<Json>("POST", "v1/tenants/" + studio + "/lessons", body));
  with_root([](ProductRoot& r, Cx& cx) { r.reload_account_data(cx); });
  ASSERT_TRUE(passed(settle(7)));
  EXPECT_TRUE(std::ranges::any_of(
      state().data->lessons, [](const control::Lesson& l) { return l.title == "别处新排的课"; }));
  const auto lesson = check::find_check_lesson(app, window, root);
  ASSERT_TRUE(lesson) << lesson.error();
  EXPECT_EQ(lesson->title, check::kCheckLessonTitle);

  EXPECT_EQ(check::classroom_handle(app, window, root),
            std::unexpected(std::string(check_support::kNoneUnwrapped)));
  ASSERT_TRUE(passed(check::enter_first_lesson(app, window, root)));
  ASSERT_TRUE(passed(settle(22)));
  const auto room = check::classroom_handle(app, window, root);
  ASSERT_TRUE(room) << room.error();
  EXPECT_EQ(state().classroom, *room);
}

// The check lesson's class in a window of its own: a second entry raises that window and opens
// no other, the product window keeps its home page, and leaving closes the window and lets the
// class go.
TEST_F(ProductCheck, AClassInItsOwnWindowIsEnteredOnceAndLeavingClosesAndReleasesIt) {
  start();
  ASSERT_TRUE(passed(run_steps(0, 2)));
  ASSERT_TRUE(passed(run_steps(7, 7)));
  with_root([](ProductRoot& r, Cx&) { r.route = ProductRoute{}; });
  const auto lesson = check::find_check_lesson(app, window, root);
  ASSERT_TRUE(lesson) << lesson.error();
  const std::size_t before = app.windows().size();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.class_in_own_window = true;
    r.enter_lesson(*lesson, true, false, cx);
  });
  const auto window_up = [&]() -> std::expected<bool, std::string> {
    return state().class_window.has_value();
  };
  ASSERT_TRUE(wait(window_up, 200).value_or(false)) << state().status;
  const gui::AnyWindowHandle class_window = *state().class_window;
  EXPECT_EQ(app.windows().size(), before + 1);

  ASSERT_TRUE(passed(check::enter_first_lesson(app, window, root)));
  ASSERT_TRUE(passed(settle(22)));
  EXPECT_EQ(app.windows().size(), before + 1) << "a second class window";
  EXPECT_TRUE(state().class_window == class_window);
  EXPECT_EQ(state().route.page, ProductRoute::Page::Home);

  std::optional<gui::Entity<ClassView>> room;
  {
    auto handle = check::classroom_handle(app, window, root);
    ASSERT_TRUE(handle) << handle.error();
    room = std::move(*handle);
  }
  const gui::WeakEntity<ClassView> kept = room->downgrade();
  room->update(app, [](ClassView& v, ClassView::Cx& cx) { v.end_or_leave(false, cx); });
  room.reset();
  const auto window_closed = [&]() -> std::expected<bool, std::string> {
    return !state().class_window;
  };
  ASSERT_TRUE(wait(window_closed, 200).value_or(false)) << "leaving the class left its window up";
  EXPECT_EQ(app.windows().size(), before);
  EXPECT_FALSE(state().classroom);
  (void)app.run_until_idle();
  EXPECT_TRUE(kept.is_released()) << "the class left is still alive after its window closed";
}

// The settle test: a running task, a failed one, an unsettled library, then idle.
TEST_F(ProductCheck, TheSettleTestWaitsForTasksAndTurnsFailuresIntoTheChecks) {
  start();
  struct Case {
    const char* name;
    bool busy, error;
    std::expected<bool, std::string> wanted;
  };
  const Case cases[] = {
      {"busy", true, false, false},
      {"busy with an error", true, true, false},
      {"failed task", false, true,
       std::unexpected(std::string("product UI effect failed: 服务出错"))},
      {"idle", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_root([&](ProductRoot& r, Cx&) {
      r.busy = c.busy;
      r.status_is_error = c.error;
      r.status = c.error ? "服务出错" : "";
    });
    EXPECT_EQ(check::step_settled(app, window, root), c.wanted);
  }
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  // A library whose work runs is not settled.
  ASSERT_TRUE(passed(run_steps(0, 2)));
  ASSERT_TRUE(passed(check::run_step(app, window, root, 11)));
  const auto running = check::step_settled(app, window, root);
  EXPECT_TRUE(running && !*running);
  ASSERT_TRUE(passed(settle(11)));

  // An open class: settled only once its board has applied the room's revision; a room showing
  // a command notice ends the check with it.
  enter_free_board();
  ASSERT_TRUE(passed(settle(6)));
  // The room's scene revision moved one past what the board applied, then back.
  const auto room_revision = [&](std::int64_t by) {
    with_root([&](ProductRoot& r, Cx& cx) {
      cx.update(*r.classroom, [&](ClassView& v, ClassView::Cx&) {
        const std::uint64_t applied = cx.read(v.live_document).replica.applied_revision;
        Json scene = v.state.scene_value();
        scene["revision"] = std::to_string(applied + by);
        v.state.scene = std::make_shared<const Json>(std::move(scene));
      });
    });
  };
  room_revision(1);
  const auto behind = check::step_settled(app, window, root);
  EXPECT_TRUE(behind && !*behind) << (behind ? "settled" : behind.error());
  room_revision(0);
  EXPECT_EQ(check::step_settled(app, window, root), true);
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx&) { v.command_notice = "发送失败"; });
  });
  EXPECT_EQ(check::step_settled(app, window, root),
            std::unexpected(std::string("room UI: 发送失败")));
  with_root([](ProductRoot& r, Cx& cx) {
    cx.update(*r.classroom, [](ClassView& v, ClassView::Cx&) { v.command_notice.clear(); });
  });

  // A window that is gone.
  app.close_window(window);
  const auto gone = check::step_settled(app, window, root);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "window not found");
}

// The home probe after step 7 with the clock near a day's and a week's end: a lesson at the next
// whole hour falls on the next day (this week) or in the next week, and the probe takes both.
TEST_F(ProductCheck, TheHomeProbeTakesALessonOnTheNextDayOrInTheNextWeek) {
  FixedZone zone("Asia/Shanghai");
  struct Case {
    const char* name;
    const char* now;
    bool this_week;
  };
  const Case cases[] = {{"Wednesday 23:30", "2030-01-02T23:30:00+08:00", true},
                        {"Sunday 23:30", "2030-01-06T23:30:00+08:00", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) {
      TearDown();
      SetUp();
    }
    base::ManualClock clock(*base::rfc3339::parse_ms(c.now));
    start();
    with_root([&](ProductRoot& r, Cx& cx) {
      r.clock = &clock;
      courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
        p.schedule_form = default_schedule_form(clock.unix_ms() / 1000);
      });
    });
    ASSERT_TRUE(passed(run_steps(0, 2)));
    ASSERT_TRUE(passed(run_steps(7, 7)));
    const auto& lesson = state().data->lessons.back();
    EXPECT_EQ(base::rfc3339::parse_ms(lesson.starts_at),
              base::rfc3339::parse_ms(c.now).value() + 30 * 60 * 1000);
    const auto home = home::render_home(state());
    ASSERT_TRUE(home && home->next_lesson);
    const bool listed = std::ranges::any_of(
        home->week_lessons, [&](const control::Lesson& l) { return l.id == lesson.id; });
    EXPECT_EQ(listed, c.this_week);
    with_root([](ProductRoot& r, Cx&) { r.clock = &base::system_clock(); });
  }
}

}  // namespace
}  // namespace product::testing
