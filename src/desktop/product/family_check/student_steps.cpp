// The student's side of the family check: the development sign-in and landing, the lessons
// with a class's recording parts, one course, the schedule, the homework, the study record and
// the personal page.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/family_check/steps.hpp"

namespace product::family_check {

using check_support::fail;
using check_support::require;
using check_support::write_line;
using Page = ProductRoute::Page;

namespace {

// The account has a membership of the window's studio whose role is exactly "student".
bool is_student_of_studio(const ProductRoot& root) {
  // Without a tenant there is nothing to compare, and the loop below dereferences the id. A
  // student membership in another studio does not count.
  if (!root.tenant_id()) return false;
  for (const auto& membership : root.memberships())
    if (membership.tenant_id == *root.tenant_id() && membership.role == "student") return true;
  return false;
}

// The data comes wrapped in layers: the outer one is empty while nothing has arrived, the next
// when there is no profile to show. Either case fails the check here, so callers may use the
// reference directly. They should copy what they need beyond the current update, since a reload
// may replace the profile.
const model::service::Profile& own_profile(ProductRoot& root, gui::App& app) {
  const auto shown = root.own_student_data(app);
  if (!shown || !*shown) fail(std::string(check_support::kNoneUnwrapped));
  // The profile itself lives in the record page's slot.
  return ***shown;
}

const char* flag(bool value) {
  return value ? "true" : "false";
}

// The bench's figure: from the window's first frame to the profile line, into the file that
// "WEXA_BENCH_FAMILY_LANDING" names.
void report_landing(std::optional<double> ms) {
  // An unset or empty variable, or a missing measurement, writes nothing. Otherwise the file is
  // overwritten with one number of three decimals, so 412.5 becomes 412.500.
  const char* file = std::getenv("WEXA_BENCH_FAMILY_LANDING");
  if (!file || !*file || !ms) return;
  if (FILE* out = std::fopen(file, "w")) {
    std::fprintf(out, "%.3f\n", *ms);
    std::fclose(out);
  }
}

}  // namespace

// The reload is only started here, so callers wait on loaded_ before they read the page or take a
// shot.
void Steps::open_page(Page page) {
  h_.with_root([page](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    r.selected_lesson.reset();
    r.route = ProductRoute{page, {}};
    r.load_own_study_data(cx);
    cx.notify();
  });
}

// The record tab belongs to the family_pages entity and not to the root, so it is written in a
// nested update with its own notification. Without a tab given, the one already chosen stays.
void Steps::show_page(Page page, std::optional<std::uint8_t> record_tab) {
  h_.with_root([page, record_tab](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    r.route = ProductRoute{page, {}};
    if (record_tab)
      cx.update(r.family_pages, [&](family::FamilyPages& p, family::FamilyPages::Cx& pcx) {
        p.record_tab = *record_tab;
        pcx.notify();
      });
    cx.notify();
  });
}

// The connection must come first, because the configuration is unwrapped straight afterwards. The
// development_only test stands before the sign-in call, so that no sign-in is started against
// another kind of server.
gui::Task<void> Steps::student_sign_in() {
  // Only the presence of the variable counts, so an empty value also marks the menu as configured.
  // Later steps then leave out their comparisons with the built-in sidebar.
  menu_configured_ = std::getenv("WEXA_MENU_CONFIGURED") != nullptr;
  const Condition connected = [](ProductRoot& r, gui::App&) { return r.client && r.config; };
  co_await h_.wait_for("connecting", connected);
  h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    if (!check_support::unwrap(r.config).development_only)
      fail("family UI: a development server only");
    r.start_browser_sign_in(std::string("student"), cx);
  });
  co_await h_.wait_for("the student signing in", loaded_);
  co_await h_.settle(20);
}

// The rows are kept in student_rows_ because one_course later needs to know whether this menu has
// a lessons entry. They are printed before any comparison, so the output shows them even when a
// check then fails.
gui::Task<void> Steps::student_menu() {
  student_rows_ =
      h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return sidebar_rows(r); });
  write_line("FAMILY_MENU student " + rows_text(student_rows_),
             check_support::Stream::standard_output);
  const auto seen = h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) {
    return std::pair(is_student_of_studio(r), r.route);
  });
  require(seen.first, "the test student is a student of the studio");
  // The built-in rows and the landing page are expected only when no menu was configured. The
  // membership check above applies in both cases.
  if (!menu_configured_) {
    const Rows expected = default_sidebar("student", "课程");
    if (!same_rows(student_rows_, expected))
      unequal("a student's default sidebar, 课程 lit", rows_text(student_rows_),
              rows_text(expected));
    require(seen.second.page == Page::Lessons, "a student's account opens on 课程");
  }
  co_return;
}

// Takes copies of the held classes and the homework, because pages opened later reload the study
// data while the steps go on planning from this summary. The counts printed are those of the same
// copy.
gui::Task<void> Steps::profile() {
  summary_ = h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    const model::service::Profile& p = own_profile(r, cx.app());
    return ProfileSummary{p.student.display_name, r.courses().size(),    p.lessons, p.homework,
                          p.file.has_value(),     p.literacy.has_value()};
  });
  write_line("FAMILY_PROFILE name=" + summary_.name +
                 " courses=" + std::to_string(summary_.courses) +
                 " held=" + std::to_string(summary_.held.size()) +
                 " homework=" + std::to_string(summary_.homework.size()) +
                 " file=" + flag(summary_.file) + " literacy=" + flag(summary_.literacy),
             check_support::Stream::standard_output);
  // Measured at this point, after the sign-in, the settling and the profile line, so the figure
  // covers all of them.
  report_landing(h_.ms_since_first_frame());
  co_return;
}

// Reloads without setting a route, so the shot shows whichever page the student landed on. With a
// configured menu that need not be the lessons page.
gui::Task<void> Steps::lessons() {
  h_.with_root(
      [](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) { r.load_own_study_data(cx); });
  co_await h_.wait_for("课程", loaded_);
  co_await h_.shot("01-lessons");
}

gui::Task<void> Steps::replay_parts() {
  // Stored before the early return, since one_course reads the choice even when nothing is pressed
  // here. A chosen class that is not the first held one is left for the course page.
  replay_ = choose_replay(summary_.held);
  if (!replay_.chosen || !replay_.press_on_lessons) co_return;
  // A copy of the class, which both presses hand to the click handler, one before the shot and one
  // after it.
  const HeldClass held = *replay_.chosen;
  const auto press = [&] {
    h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      r.on_lesson_recordings_click(held, cx);
    });
  };
  press();
  co_await h_.shot("02-lessons-replay-parts");
  press();
}

gui::Task<void> Steps::one_course() {
  // With no held class there is no course id, and the whole step is passed over.
  if (!replay_.course_id || replay_.course_id->empty()) co_return;
  const std::string course = *replay_.course_id;
  h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    r.selected_lesson.reset();
    r.route = ProductRoute{Page::Course, course};
    r.load_own_study_data(cx);
    cx.notify();
  });
  co_await h_.wait_for("one course", loaded_);
  const Rows rows =
      h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return sidebar_rows(r); });
  const std::size_t lit = lit_titles(rows).size();
  // The condition groups as (not configured, or has a lessons entry) ? 1 : 0. A built-in menu must
  // light one row, while a configured menu without a 课程 entry must light none. Only the number of
  // lit rows is compared, not their titles.
  const std::size_t expected = !menu_configured_ || has_lessons(student_rows_) ? 1 : 0;
  if (lit != expected)
    unequal("one course lights 课程", std::to_string(lit), std::to_string(expected));
  co_await h_.shot("03-course");
  // The parts are pressed only if the chosen class belongs to the course on screen. The course id
  // can also come from the first held class when no class was chosen, and then there is nothing to
  // press.
  if (replay_.chosen && replay_.chosen->course_id == course) {
    const HeldClass held = *replay_.chosen;
    const auto press = [&] {
      h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
        r.on_lesson_recordings_click(held, cx);
      });
    };
    press();
    co_await h_.shot("04-course-replay-parts");
    press();
  }
}

gui::Task<void> Steps::schedule() {
  h_.with_root(
      [](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) { r.open_schedule_this_month(cx); });
  co_await h_.shot("05-schedule");
  h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    // Taking away a month keeps the day number: from 1 January it gives 1 December of the year
    // before, but from 31 March it would give 31 February, which is not a valid date and fails the
    // check.
    const std::chrono::year_month_day before = r.calendar_month - std::chrono::months(1);
    if (!before.ok()) fail(std::string(check_support::kNoneUnwrapped));
    r.calendar_month = before;
    cx.notify();
  });
  co_await h_.shot("06-schedule-month-before");
}

gui::Task<void> Steps::homework() {
  open_page(Page::Homework);
  co_await h_.wait_for("作业", loaded_);
  std::optional<std::uint8_t> tab_shown;
  for (const HomeworkShot& shot : homework_shots(summary_.homework)) {
    // No tab has been shown before the first shot, so that one always counts as new. Shots on tabs
    // 0, 0, 1 give true, false, true.
    const bool new_tab = tab_shown != shot.tab;
    tab_shown = shot.tab;
    h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      cx.update(r.family_pages, [&](family::FamilyPages& p, family::FamilyPages::Cx& pcx) {
        // Changing the tab also drops the selection, so an item opened on the other tab is not
        // carried over. A shot without an item then shows the tab with nothing selected.
        if (new_tab) {
          p.homework_done_tab = shot.tab == 1;
          p.selected_homework.reset();
        }
        if (shot.item) p.selected_homework = *shot.item;
        pcx.notify();
      });
      cx.notify();
    });
    co_await h_.shot(shot.name);
  }
}

// The data is loaded once by open_page, and the loop then only switches tabs, so no further
// waiting is needed between shots.
gui::Task<void> Steps::record() {
  open_page(Page::Record);
  co_await h_.wait_for("学习档案", loaded_);
  // The names follow the tab numbers, so tab 2 is saved as "09-record-books". The loop's limit of
  // 4 has to match the length of this list.
  const char* tabs[] = {"overview", "plan", "books", "chars"};
  for (std::uint8_t tab = 0; tab < 4; ++tab) {
    show_page(Page::Record, tab);
    const std::string name = std::string("09-record-") + tabs[tab];
    co_await h_.shot(name);
  }
}

gui::Task<void> Steps::personal() {
  // With the fault switched on, the record page is opened instead of the personal page. If the
  // sidebar has an entry lit for that page, the requirement below fails, which shows that the
  // check notices a wrongly lit row.
  open_page(PELU_FAULT("family_personal_lights_record") ? Page::Record : Page::Personal);
  co_await h_.wait_for("个人资料", loaded_);
  const Rows rows =
      h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return sidebar_rows(r); });
  require(lit_titles(rows).empty(), "个人资料 is behind the name, not an entry");
  co_await h_.shot("10-personal");
}

}  // namespace product::family_check
