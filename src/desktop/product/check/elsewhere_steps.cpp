/*
 * Drives the product's root view in single window updates: opening a course's members, preparing a
 * lesson for another client to post, finding or entering a lesson, and handing out or opening a
 * class. The steps look things up in the account data already loaded and copy out what they
 * return. Inside a step, a missing value or bad input is thrown as Failed with its sentence, while
 * callers receive a std::expected. The time shift is plain arithmetic that touches no view and
 * serves the lesson step.
 */
#include "desktop/product/check/elsewhere_steps.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/base/rfc3339.hpp"
#include "core/base/utf8.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/product_steps.hpp"
#include "desktop/product/lesson_form.hpp"

namespace product::check {

namespace {

using Cx = ProductRoot::Cx;
using base::json::Json;

// The local seconds of 0000-01-01T00:00:00 and of 9999-12-31T23:59:59.
constexpr std::int64_t kFirstWritable = -62167219200;
constexpr std::int64_t kLastWritable = 253402300799;

// Does not return, so the code after a failed test can use the value directly.
[[noreturn]] void none() {
  throw Failed{std::string(check_support::kNoneUnwrapped)};
}

// The reference points into the root's own data and holds only while that data stays in place, so
// steps copy out of it before they end.
const control::AccountData& data_of(const ProductRoot& r) {
  if (!r.data) none();
  return *r.data;
}

// An empty result for a step with nothing to report, since in_window is given a value type.
struct Done {};

}  // namespace

// Parses, checks the range and only then formats. 2024-05-01T23:30:00+08:00 moved by 10800 becomes
// 2024-05-02T02:30:00+08:00: the date rolls over and the offset stays.
std::expected<std::string, std::string> shifted_keeping_offset(std::string_view text,
                                                               std::int64_t seconds) {
  const auto time = base::rfc3339::parse(text);
  if (!time)
    return std::unexpected(
        fmt::format("{}: \"{}\" is no RFC 3339 time", check_support::kErrUnwrapped, text));
  // The limit applies to the local clock, not to UTC. 9999-12-31T20:00:00-05:00 moved by 10800 is
  // 23:00 local and passes, although it is already the next year in UTC; the same text with offset
  // +00:00 also passes, but 22:00 would move to 01:00 of year 10000 and be refused. The overflow
  // checks come first, so a wrapped sum is never compared.
  std::int64_t moved = 0, local = 0;
  if (__builtin_add_overflow(time->seconds, seconds, &moved) ||
      __builtin_add_overflow(moved, static_cast<std::int64_t>(time->offset_seconds), &local) ||
      local < kFirstWritable || local > kLastWritable)
    return std::unexpected(std::string("date out of range"));
  return base::rfc3339::format(time->plus_seconds(seconds));
}

std::expected<gui::Entity<workspace::members::MembersView>, std::string> open_check_course_members(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const std::string& course_id) {
  return in_window<gui::Entity<workspace::members::MembersView>>(
      app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
        const auto& courses = data_of(r).courses;
        const auto course = std::ranges::find(courses, course_id, &control::Course::id);
        if (course == courses.end()) none();
        r.open_members_view(*course, cx);
        // The opened view is picked up from r.members, and an empty one is a failure, not an empty
        // handle.
        if (!r.members) none();
        return *r.members;
      });
}

std::expected<std::pair<std::string, Json>, std::string> lesson_from_elsewhere(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root) {
  return in_window<std::pair<std::string, Json>>(
      app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
        r.classroom.reset();
        cx.notify();
        const auto& courses = data_of(r).courses;
        // The first course with the check title wins; a later one of the same title is not looked
        // at.
        const auto course =
            std::ranges::find(courses, std::string(kCheckCourseTitle), &control::Course::title);
        if (course == courses.end()) none();
        auto times = schedule::local_start_time(cx.read(r.courses_page).schedule_form);
        if (!times)
          throw Failed{fmt::format("{}: {:?}", check_support::kErrUnwrapped, times.error())};
        // The form's own JSON object becomes the body, so the changes below are made in it
        // directly.
        Json body = std::move(*times);
        // Both ends move by the same amount, so the lesson keeps its length: 10:00 to 11:00
        // becomes 13:00 to 14:00. A missing or non-text time ends the step.
        for (const char* key : {"startsAt", "endsAt"}) {
          const Json* value = base::json::member(body, key);
          if (!value || !value->is_string()) none();
          auto moved = shifted_keeping_offset(value->get<std::string>(), kElsewhereShiftSeconds);
          if (!moved) throw Failed{moved.error()};
          body[key] = std::move(*moved);
        }
        body["courseId"] = course->id;
        body["title"] = kElsewhereLessonTitle;
        const auto& studio = r.tenant_id();
        if (!studio) none();
        return std::pair(*studio, std::move(body));
      });
}

// Searches only the data already loaded and requests nothing, so a lesson not yet in it gives the
// missing-value failure. The result is a copy of the first match.
std::expected<control::Lesson, std::string> find_check_lesson(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root) {
  return in_window<control::Lesson>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    const auto& lessons = data_of(r).lessons;
    const auto lesson =
        std::ranges::find(lessons, std::string(kCheckLessonTitle), &control::Lesson::title);
    if (lesson == lessons.end()) none();
    return *lesson;
  });
}

std::expected<void, std::string> enter_first_lesson(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ProductRoot>& root) {
  auto done = in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    const auto& lessons = data_of(r).lessons;
    // front() on an empty vector is undefined behaviour, so the empty list has to be turned into a
    // failure first.
    if (lessons.empty()) throw Failed{"index out of bounds: the len is 0 but the index is 0"};
    r.enter_lesson(lessons.front(), true, false, cx);
    return Done{};
  });
  // Keeps the error and drops the empty result, to fit the void return type.
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<gui::Entity<ClassView>, std::string> classroom_handle(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root) {
  return in_window<gui::Entity<ClassView>>(app, window, root,
                                           [](ProductRoot& r, gui::Window&, Cx&) {
                                             if (!r.classroom) none();
                                             return *r.classroom;
                                           });
}

std::expected<gui::Entity<ClassView>, std::string> open_media_check_room(
    gui::App& app, gui::AnyWindowHandle window, control::room::RoomClient joined,
    const gui::Entity<ProductRoot>& root) {
  return in_window<gui::Entity<ClassView>>(
      app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
        // The session is created before the view because ClassView::make takes it.
        auto media = cx.new_entity<call_session::MediaSession>(
            [](call_session::MediaSession::Cx& c) { return call_session::MediaSession(c); });
        const char* course = std::getenv("WEXA_MEDIA_COURSE");
        // getenv returns null for an unset variable, so the null test must come before the UTF-8
        // one. The same pointer picks the word in the sentence: NotPresent when unset, NotUnicode
        // for bad bytes.
        if (!course || !base::utf8::is_valid(course))
          throw Failed{fmt::format("{}: {}", check_support::kErrUnwrapped,
                                   course ? "NotUnicode" : "NotPresent")};
        auto view = cx.new_entity<ClassView>([&](ClassView::Cx& c) {
          // joined is moved on here, so this step cannot use the room client again.
          return ClassView::make(std::move(joined), kMediaCheckRoomTitle, course, media, c);
        });
        r.classroom = view;
        cx.notify();
        return view;
      });
}

}  // namespace product::check
