/*
 * Carries out the numbered steps of the product check on the real root and answers the driver's
 * questions about the result. run_step performs one step and returns without waiting for the work
 * it started; step_settled is then polled until that work is over, and the probes look at the home
 * page, the recent materials and the free board. Steps lean on what earlier ones left in the root,
 * such as the created course, the pending lesson entry or the open library, so their order
 * matters. Inside an update a failed expectation is thrown as Failed, and callers receive it as
 * the error text of the expected result.
 */
#include "desktop/product/check/product_steps.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <ranges>

#include "core/base/rfc3339.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/home_page.hpp"
#include "desktop/product/lesson_form.hpp"
#include "desktop/product/lesson_times.hpp"

namespace product::check {

namespace {

using Cx = ProductRoot::Cx;
using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

void expect(bool condition, const char* what) {
  if (!condition) throw Failed{std::string("assertion failed: ") + what};
}

[[noreturn]] void missing(const char* what) {
  throw Failed{std::string(what) + " is missing"};
}

// Returns a reference into the optional itself. Callers that pass a temporary store the result
// with plain auto, which copies the value before the temporary dies.
template <class T>
const T& need(const std::optional<T>& value, const char* what) {
  if (!value) missing(what);
  return *value;
}

// For results that carry their own error: that text becomes the failure unchanged, and the value
// is moved out to the caller.
template <class T>
T need(std::expected<T, std::string> value) {
  if (!value) throw Failed{value.error()};
  return std::move(*value);
}

struct Done {};

// Returns the first course with the exact title, so a second one of the same name is ignored. The
// reference points into root.data and must not be kept across a reload of the account data.
const control::Course& check_course(const ProductRoot& root) {
  const auto& data = need(root.data, "the account data");
  for (const control::Course& course : data.courses)
    if (course.title == kCheckCourseTitle) return course;
  missing("the check's course");
}

void set_text(const gui::Entity<TextInput>& input, std::string_view text, Cx& cx) {
  cx.update(input, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
}

// Step 2's input method: "前xy后" with "xy" composed over by "中文", then the check's title.
void compose_course_title(ProductRoot& root, gui::Window& window, Cx& cx) {
  const auto input = cx.read(root.courses_page).new_course_title_input;
  set_text(input, "前xy后", cx);
  const auto [text, selection] = cx.update(input, [&](TextInput& t, TextInput::Cx& c) {
    // The ranges count UTF-16 units: 前 is unit 0, x is 1, y is 2, so 1..3 covers "xy". The
    // selection 0..1 is relative to the inserted text, which starts at 1, so in the whole text it
    // becomes 1..2, around 中.
    t.replace_and_mark_text_in_range(gui::Utf16Range{1, 3}, "中文", gui::Utf16Range{0, 1}, window,
                                     c);
    return std::pair(t.text(), t.range_to_utf16(t.selected_range));
  });
  if (text != "前中文后")
    throw Failed{fmt::format("composed title: found \"{}\", expected \"前中文后\"", text)};
  if (selection.start != 1 || selection.end != 2)
    throw Failed{fmt::format("composed selection: found {}..{}, expected 1..2", selection.start,
                             selection.end)};
  cx.update(input, [](TextInput& t, TextInput::Cx&) {
    if (t.pending_undo) t.record_undo();
  });
  set_text(input, kCheckCourseTitle, cx);
}

void create_course(ProductRoot& root, gui::Window& window, Cx& cx) {
  compose_course_title(root, window, cx);
  // The title is read back from the input, so the request carries what the field really holds
  // after the composition rather than the constant.
  const std::string title = cx.read(cx.read(root.courses_page).new_course_title_input).text();
  const auto& data = need(root.data, "the account data");
  const auto path = need(root.tenant_endpoint("courses"), "the studio's courses path");
  root.run_save_request(path, "POST",
                        Json{{"title", title}, {"teacherIds", Json::array({data.account.user.id})}},
                        cx);
}

void create_lesson(ProductRoot& root, Cx& cx) {
  const control::Course& course = check_course(root);
  // The form's result is the base of the request body; an unusable form ends the step here with
  // the form's own error text, before anything is sent.
  Json body = need(schedule::local_start_time(cx.read(root.courses_page).schedule_form));
  body["courseId"] = course.id;
  body["title"] = kCheckLessonTitle;
  const auto path = need(root.tenant_endpoint("lessons"), "the studio's lessons path");
  root.run_save_request(path, "POST", std::move(body), cx);
}

// Relies on the home page's own choice of the next lesson instead of searching by title. The entry
// is expected to stop at a question: step 9 fails unless this leaves a pending lesson and no
// classroom.
void enter_next_lesson(ProductRoot& root, Cx& cx) {
  const auto home = need(home::render_home(root), "the home page");
  if (!home.next_lesson) throw Failed{"the next lesson on the home page"};
  const bool teaches = home.next_lesson->teaches;
  root.enter_lesson(home.next_lesson->lesson, teaches, teaches, cx);
}

void answer_and_enter(ProductRoot& root, Cx& cx) {
  if (root.classroom) throw Failed{"a teacher without prepared material is asked first"};
  // The exchange empties the pending entry before the lesson is entered, so the question counts as
  // answered and the same entry cannot be taken twice. The last argument is false here, where
  // steps 8 and 22 pass true for a teacher.
  auto lesson = std::exchange(root.pending_lesson_entry, std::nullopt);
  if (!lesson) throw Failed{"unprepared dialog"};
  root.enter_lesson(std::move(*lesson), true, false, cx);
}

void put_class_away(ProductRoot& root) {
  expect(root.classroom.has_value(), "classroom is present");
  // Only the handle goes: the step itself sends nothing to the service.
  root.classroom.reset();
  root.route = ProductRoute{ProductRoute::Page::Schedule, ""};
}

void fixture_step(ProductRoot& root, int n, gui::Window& window, Cx& cx) {
  const auto& view = need(root.library_entity, "the library view");
  const auto done = cx.update(view, [&](::library::LibraryView& v, ::library::LibraryView::Cx& c) {
    return v.run_fixture_check(static_cast<unsigned>(n), window, c);
  });
  if (!done) throw Failed{done.error()};
}

// Enters by the lesson's exact title, independent of what the home page now calls next. A missing
// lesson fails the step.
void enter_prepared_lesson(ProductRoot& root, Cx& cx) {
  const auto& data = need(root.data, "the account data");
  for (const control::Lesson& lesson : data.lessons)
    if (lesson.title == kCheckLessonTitle) return root.enter_lesson(lesson, true, true, cx);
  missing("the check's lesson");
}

void perform(ProductRoot& root, int step, gui::Window& window, Cx& cx) {
  switch (step) {
    case 0:
      return root.connect(cx);
    case 1: {
      const auto& config = root.config;
      if (!config) missing("the sign-in configuration");
      // Checked before the sign-in starts, so the check stops at a configuration that is not
      // marked as development-only.
      expect(config->development_only, "config is present and development-only");
      return root.start_browser_sign_in("teacher", cx);
    }
    case 2:
      return create_course(root, window, cx);
    case 3:
      root.route = ProductRoute{ProductRoute::Page::Course, check_course(root).id};
      return;
    case 4:
      root.route = ProductRoute{ProductRoute::Page::Schedule, ""};
      return;
    case 5:
      root.route = ProductRoute{ProductRoute::Page::Account, ""};
      return;
    case 6:
      return root.open_free_board(cx);
    case 7:
      return create_lesson(root, cx);
    case 8:
      return enter_next_lesson(root, cx);
    case 9:
      return answer_and_enter(root, cx);
    case 10:
      return put_class_away(root);
    case 11:
      return root.open_course_library(check_course(root), cx);
    case 22:
      return enter_prepared_lesson(root, cx);
    default:
      // Steps 12 to 21 land here and become fixture steps 0 to 9: step 14 runs fixture 2. run_step
      // has already refused numbers outside 0 to 22, so the subtraction never goes negative and
      // the cast to unsigned keeps the value. A new step needs its own case, or it is taken for a
      // fixture.
      return fixture_step(root, step - 12, window, cx);
  }
}

// A class has settled once its room has left, or has joined and its live board has applied the
// revision the room last gave; a room or board failure ends the check with its sentence.
bool class_settled(const ProductRoot& root, Cx& cx) {
  if (!root.classroom) return true;
  const ClassView& view = cx.read(*root.classroom);
  if (view.left) return true;
  if (!view.state.joined) return false;
  try {
    // Only asked of a room that has joined and not left. A CheckFailure is turned into Failed, so
    // it is reported like the other failures of this code.
    return cx.update(*root.classroom,
                     [](ClassView& v, ClassView::Cx& c) { return v.board_revision_settled(c); });
  } catch (const check_support::CheckFailure& failure) {
    throw Failed{failure.sentence};
  }
}

}  // namespace

std::expected<void, std::string> run_step(gui::App& app, gui::AnyWindowHandle window,
                                          const Handle& root, int step) {
  // A wrong number is a mistake in the driver, not a result of the check, so it aborts the process
  // instead of returning an error.
  if (step < 0 || step >= kProductUiSteps) {
    std::fprintf(stderr, "product check: step %d does not exist\n", step);
    std::abort();
  }
  auto done = in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window& w, Cx& cx) {
    // The notification sits in a destructor so that it happens on both ways out: after a finished
    // step and while a Failed is passing through.
    struct Repaint {
      Cx& cx;
      ~Repaint() { cx.notify(); }
    } repaint{cx};
    perform(r, step, w, cx);
    return Done{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// The order of the tests matters: the status is judged only once no task is busy, then the
// library, then the class. False means "ask again", while an error ends the check. The library's
// answer has two levels: no value is a failure, and a value of false is work still going on.
std::expected<bool, std::string> step_settled(gui::App& app, gui::AnyWindowHandle window,
                                              const Handle& root) {
  return in_window<bool>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    if (r.busy) return false;
    if (r.status_is_error) throw Failed{"product UI effect failed: " + r.status};
    if (r.library_entity) {
      const auto settled = cx.read(*r.library_entity).is_settled(cx.app());
      if (!settled) throw Failed{settled.error()};
      if (!*settled) return false;
    }
    return class_settled(r, cx);
  });
}

std::expected<void, std::string> check_home(gui::App& app, gui::AnyWindowHandle window,
                                            const Handle& root, int step) {
  // The switch to the home page is completed in an update of its own; the second update then
  // computes the page's contents and judges them. The root is left on the home page.
  auto shown = in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Home, ""};
    cx.notify();
    return Done{};
  });
  if (!shown) return std::unexpected(shown.error());
  auto checked = in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx&) {
    const auto home = need(home::render_home(r), "the home page");
    if (step == 1) {
      if (home.next_lesson || !home.course_cards.empty() || !r.recent_materials.empty())
        throw Failed{"a new teacher's home is empty"};
      return Done{};
    }
    if (!home.next_lesson) throw Failed{"the new lesson is next"};
    const auto& next = *home.next_lesson;
    constexpr std::string_view kPrefix = "下一堂课 · ";
    if (next.lesson.title != kCheckLessonTitle || next.course_title != kCheckCourseTitle ||
        !next.teaches || next.minutes != 45 || !next.heading.starts_with(kPrefix))
      throw Failed{
          fmt::format("next lesson: {} {} {}", next.lesson.title, next.course_title, next.heading)};
    const auto card =
        std::ranges::find(home.course_cards, std::string(kCheckCourseTitle),
                          [](const home::HomeCourseCard& c) { return c.course.title; });
    if (card == home.course_cards.end()) throw Failed{"the course card"};
    expect(card->teaches && card->scheduled_count == 1 && card->next_time.has_value(),
           "the course card is marked as taught by the user, counts one lesson and has a next "
           "lesson");
    // Six days after the week's start is its last day, itself included: a week starting on 3 June
    // ends on 9 June.
    const year_month_day last_day{sys_days(home.week_start) + days(6)};
    if (!last_day.ok()) throw Failed{"date out of range"};
    const auto starts = base::rfc3339::parse(next.lesson.starts_at);
    if (!starts) throw Failed{"the next lesson's start does not read: " + next.lesson.starts_at};
    // The start is converted to local time before its date is taken, because near midnight the
    // local date can differ from the one written in the timestamp.
    const auto local = local_time(starts->seconds, starts->nanos);
    if (!local) throw Failed{"date out of range"};
    const bool this_week = local->date() <= last_day;
    const bool listed = std::ranges::any_of(
        home.week_lessons, [&](const control::Lesson& l) { return l.id == next.lesson.id; });
    // Wrong in either direction: with a last day of 9 June, a lesson on 9 June must be listed and
    // one on 10 June must not. Only the week's end is compared, not its start.
    if (listed != this_week)
      throw Failed{fmt::format("this week's lessons: listed {}, expected {}", listed, this_week)};
    return Done{};
  });
  if (!checked) return std::unexpected(checked.error());
  return {};
}

// Made for polling: an empty list or another material in front gives false, but a missing check
// course is a failure. Each call also puts the root back on the home page.
std::expected<bool, std::string> recent_material_shown(gui::App& app, gui::AnyWindowHandle window,
                                                       const Handle& root, std::string_view name) {
  return in_window<bool>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    r.route = ProductRoute{ProductRoute::Page::Home, ""};
    cx.notify();
    const control::Course& course = check_course(r);
    if (r.recent_materials.empty()) return false;
    const auto& first = r.recent_materials.front();
    return first.course_id == course.id && first.asset.name == name;
  });
}

// Like step_settled without the library, so an open library that is still working does not hold up
// the free board.
std::expected<bool, std::string> free_board_settled(gui::App& app, gui::AnyWindowHandle window,
                                                    const Handle& root) {
  return in_window<bool>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    if (r.busy) return false;
    if (r.status_is_error) throw Failed{"free board: " + r.status};
    return class_settled(r, cx);
  });
}

// Asks whether the root still holds a room. A class that has left but whose handle remains counts
// as settled in class_settled, yet not as closed here.
std::expected<bool, std::string> classroom_closed(gui::App& app, gui::AnyWindowHandle window,
                                                  const Handle& root) {
  return in_window<bool>(app, window, root,
                         [](ProductRoot& r, gui::Window&, Cx&) { return !r.classroom; });
}

std::expected<void, std::string> leave_free_board(gui::App& app, gui::AnyWindowHandle window,
                                                  const Handle& root, bool end) {
  auto done = in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    // The handle is copied, so the room stays alive through the call even if the root lets go of
    // its own handle meanwhile.
    const auto room = need(r.classroom, "the free board's class");
    cx.update(room, [&](ClassView& v, ClassView::Cx& c) { v.end_or_leave(end, c); });
    return Done{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// The pair is course first, lesson second, each looked up on its own, so a caller can tell when
// only one of them is listed.
std::expected<std::pair<bool, bool>, std::string> free_board_listed(gui::App& app,
                                                                    gui::AnyWindowHandle window,
                                                                    const Handle& root) {
  return in_window<std::pair<bool, bool>>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    const control::AccountData& data = need(r.data, "the account data");
    const bool course = std::ranges::any_of(
        data.courses, [](const control::Course& c) { return c.title == kFreeBoardTitle; });
    const bool lesson = std::ranges::any_of(
        data.lessons, [](const control::Lesson& l) { return l.title == kFreeBoardTitle; });
    return std::pair(course, lesson);
  });
}

std::string library_check_state(const ProductRoot& root, const gui::App& app) {
  if (!root.library_entity) return "None";
  return "Some(\"" + app.read(*root.library_entity).check_state_text(app) + "\")";
}

}  // namespace product::check
