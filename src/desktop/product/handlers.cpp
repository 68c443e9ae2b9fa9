// The small handlers the product pages attach to their buttons, and the snapshots their
// background loops read.
#include <time.h>

#include <ctime>

#include "desktop/native/wexa.h"
#include "desktop/product/family_study/study_page.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/works.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;

// Gives nothing for a row that is no object, a missing key or a value of another type. The order
// of the tests matters: the constant row is indexed only once the key is known to exist.
std::optional<std::string> string_member(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return std::nullopt;
  return row[key].get<std::string>();
}

}  // namespace

void ProductRoot::open_lesson_recordings(const std::string& lesson_id, Cx& cx) {
  // Must stay ahead of the captures below, which dereference the client and the studio id.
  if (busy || !client || !data || !tenant_id()) return;
  // The work gets its own copies of the client, studio and lesson id, so it does not depend on the
  // root's fields while it runs.
  run_task(
      "正在读取录像…",
      [client = *client, studio = *tenant_id(), lesson_id] {
        return recordings_work(client, studio, lesson_id);
      },
      cx);
  task_page_ = TaskPage{courses_page.id(), route};
}

void ProductRoot::switch_studio(std::string studio_id, Cx& cx) {
  if (busy || !client) return;
  // Reset before the task starts: the old route may hold the id of a course or student of the
  // studio being left.
  route = ProductRoute{};
  run_task(
      "正在切换工作室…",
      [client = *client, studio = std::optional<std::string>(std::move(studio_id))] {
        return reload_work(client, studio);
      },
      cx);
}

void ProductRoot::sign_out(Cx& cx) {
  if (busy || !client) return;
  // A class must not go on, and reconnect, on a login that is ending.
  if (classroom) cx.update(*classroom, [](ClassView& v, ClassView::Cx& c) { v.leave_room(c); });
  // Copied before the local state is torn down, then moved into the task, which still needs a
  // client to sign out with.
  control::ControlClient copy = *client;
  data.reset();
  renew_pages(cx);
  cx.update(password, [](TextInput& t, TextInput::Cx& c) { t.clear(c); });
  cx.update(media_session, [](call_session::MediaSession& m, call_session::MediaSession::Cx& c) {
    m.leave(__FILE__, __LINE__, c);
  });
  // The wait for the identity service shares the sign-in's cancel button; cancelled, it still
  // ends with the local sign-out.
  browser_sign_in_cancel = control::auth::new_cancel_flag();
  // Both this mark and the new cancel flag are set before the task starts, and the task's closure
  // captures that same flag.
  signing_out = true;
  run_task(
      "正在退出…",
      [copy = std::move(copy), cancel = browser_sign_in_cancel] {
        return sign_out_work(copy, cancel);
      },
      cx);
}

void ProductRoot::open_listed_recording(const Json& row, Cx& cx) {
  if (busy) return;
  // A row without a recording id passes on an empty string, but one without an address passes on
  // nothing, so the two cases stay distinct for the callee.
  open_recording(string_member(row, "recordingId").value_or(""), string_member(row, "url"), cx);
  cx.notify();
}

void ProductRoot::check_updates(Cx&) {
  if (busy) return;
  // The shell's own check: its dialogs, its signature check, its refusal while a class runs.
  wexa_update_check_with_ui();
}

void ProductRoot::open_family_course(std::string course_id, Cx& cx) {
  if (busy) return;
  // Cleared with the change of route, so that a lesson picked under another course is not carried
  // into this one.
  selected_lesson.reset();
  route = ProductRoute{ProductRoute::Page::Course, std::move(course_id)};
  load_own_study_data(cx);
  cx.notify();
}

void ProductRoot::enter_listed_lesson(const ListedLesson& row, Cx& cx) {
  if (busy) return;
  enter_lesson(row.lesson, row.teaches, row.teaches, cx);
}

void ProductRoot::open_practice_page(std::string student_id, std::optional<std::string> bank_id,
                                     Cx& cx) {
  if (busy) return;
  open_site_page(
      family_study::study_page_url(website_base(), std::move(student_id), std::move(bank_id)),
      std::nullopt, cx);
}

void ProductRoot::open_members_view(control::Course course, Cx& cx) {
  using workspace::members::MembersView;
  if (!client || !tenant_id()) return;
  // The closure is mutable because it moves its copies of the client and studio into the view. The
  // course is moved by reference, which empties only this function's own parameter.
  auto view = cx.new_entity<MembersView>(
      [&, client = *client, studio = *tenant_id()](MembersView::Cx& c) mutable {
        return MembersView::make(std::move(client), std::move(studio), std::move(course.id),
                                 std::move(course.title), c);
      });
  // The subscription is held in a member so that it outlasts this call; opening another view
  // replaces it. It is made before the view is moved away below.
  members_closed_ = cx.subscribe<workspace::members::BackToCourse>(
      view, [](ProductRoot& r, const workspace::members::BackToCourse&, Cx& c) {
        r.members.reset();
        c.notify();
      });
  members = std::move(view);
  cx.notify();
}

void ProductRoot::open_schedule_this_month(Cx& cx) {
  // The page's own "now", so that the month follows the clock the pages read.
  const std::time_t now = static_cast<std::time_t>(clock->unix_ms() / 1000);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The C calendar counts years from 1900 and months from 0, so 125 and 2 stand for March 2025.
  // The day is fixed to the first, since only the month is chosen.
  calendar_month = std::chrono::year_month_day{
      std::chrono::year{local.tm_year + 1900},
      std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)}, std::chrono::day{1}};
  selected_lesson.reset();
  route = ProductRoute{ProductRoute::Page::Schedule, ""};
  load_own_study_data(cx);
  cx.notify();
}

void ProductRoot::open_homework_page(const std::string& homework_id, Cx& cx) {
  if (busy) return;
  // Building the address can fail. The error then goes to the same call that would have opened the
  // page, so both outcomes are dealt with in one place.
  auto address = control::site::study_page_url(website_base(),
                                               control::site::StudyPage::Homework(homework_id));
  if (address)
    open_site_page(std::move(*address), std::nullopt, cx);
  else
    open_site_page(std::unexpected(address.error()), std::nullopt, cx);
}

void ProductRoot::open_student_alert(const StudentAlert& alert, Cx& cx) {
  if (busy) return;
  using K = StudentAlert::Kind;
  // Each kind leads to where it can be acted on. Only the schedule alert reads the course id; the
  // others go by the student id.
  switch (alert.kind) {
    case K::Review:
      open_student(alert.student_id, 0, cx);
      break;
    case K::Record:
      open_student(alert.student_id, 5, cx);
      break;
    case K::Lessons:
      open_student(alert.student_id, 4, cx);
      break;
    case K::AssignReview:
      open_study_page(control::site::StudyPage::AssignHomework(alert.student_id), cx);
      break;
    case K::Schedule:
      open_course(alert.course_id, cx);
      break;
  }
}

std::optional<RefreshSnapshot> ProductRoot::refresh_snapshot(bool connect_flag, Cx& cx) {
  // Connects by itself only while both sign-in fields are empty, so that text being typed is not
  // disturbed. This round then yields no snapshot.
  if (connect_flag && !client && !busy && cx.read(email).text().empty() &&
      cx.read(password).text().empty()) {
    connect(cx);
    return std::nullopt;
  }
  // No refresh during a task, nor while a class is on without a window of its own. The last two
  // tests also guard the dereferences in the next line.
  if (busy || (classroom && !class_window) || !data || !client) return std::nullopt;
  return RefreshSnapshot{*client, data->account.user.id, tenant_id(), task_generation};
}

UploadSnapshot ProductRoot::upload_snapshot() const {
  // The client is passed on even when absent, so the reader must test it. The studio is asked for
  // only once data is loaded.
  return UploadSnapshot{client, data ? tenant_id() : std::nullopt, device_id};
}

}  // namespace product
