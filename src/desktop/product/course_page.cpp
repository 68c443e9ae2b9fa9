// The course page of a staff member: the course's library, members, name, archive and
// invitations by role, the lesson form with its pickers, and the course's lessons; the form's
// write; and the staff's schedule page, which lists the same rows for the whole studio.
#include <algorithm>

#include "core/control/studio_path.hpp"

#include "desktop/product/course_card.hpp"
#include "desktop/product/lesson_form.hpp"
#include "desktop/product/lesson_row.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/schedule_pickers.hpp"
#include "desktop/product/studio_lessons.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

namespace {

// True for an owner or admin of the current studio. The first membership whose tenant matches
// decides; with no studio chosen or no match the answer is false.
bool manages_studio(const ProductRoot& root) {
  const auto& studio = root.tenant_id();
  if (!studio) return false;
  for (const auto& membership : root.memberships())
    if (membership.tenant_id == *studio)
      return membership.role == "owner" || membership.role == "admin";
  return false;
}

// A label and an input beside its buttons, aligned to their bottom edge.
gui::Div field_row(const char* label, const gui::Entity<TextInput>& input) {
  return ui::row().items_end().gap(rems(0.75f)).child(labeled_field(label, input).flex_1());
}

// The lesson rows, only those in view built: a studio may hold thousands. The list scrolls
// itself; with a height limit it is as high as its rows up to that limit, else it fills the
// page.
gui::AnyElement lesson_list(ProductRoot& root, const std::vector<const control::Lesson*>& list,
                            std::optional<float> limit, Cx& cx) {
  std::shared_ptr<gui::ListHeights> heights = cx.read(root.courses_page).lesson_row_heights;
  // Measured heights are kept by position across renders; a list of another length starts them
  // over, so that the count of heights matches the rows.
  if (heights->size() != list.size()) heights->reset(list.size());
  float height = 0;
  // Adding stops once the limit is reached, so a long list costs only the rows that fit: with rows
  // 90 high and a limit of 360, four are read.
  if (limit)
    for (std::size_t i = 0; i < list.size() && height < *limit; ++i) height += heights->height(i);
  // Positions, checked as each row is built: the rows are built after this render, and no
  // pointer into the root's lessons is held past it.
  const std::span<const control::Lesson> all = root.lessons();
  // The pointers in list must lie inside root.lessons(), since a row's position is its distance
  // from the start of that array. The vector is shared because the row callback outlives this
  // call.
  auto rows = std::make_shared<std::vector<std::size_t>>();
  rows->reserve(list.size());
  for (const control::Lesson* l : list) rows->push_back(static_cast<std::size_t>(l - all.data()));
  gui::WeakEntity<ProductRoot> weak = cx.weak_entity();
  gui::ListElement rows_list = gui::list(
      "lesson-list", rows->size(), std::move(heights),
      [weak, rows](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
        std::vector<gui::AnyElement> out;
        (void)weak.update(app, [&](ProductRoot& r, Cx& c) {
          // The lessons may have been replaced by a shorter array since the positions were taken.
          // A position past the end yields an empty div, so that the number of elements still
          // matches the range asked for.
          const auto lessons = r.lessons();
          for (std::size_t i = begin; i < end && i < rows->size(); ++i)
            if ((*rows)[i] < lessons.size())
              out.push_back(gui::into_element(schedule::lesson_row(r, lessons[(*rows)[i]], c)));
            else
              out.push_back(gui::into_element(gui::div()));
        });
        return out;
      });
  // The sum can pass the limit by part of the last row added: five rows of 100 under a limit of
  // 450 add up to 500, and the list is cut to 450.
  if (limit) return gui::into_element(std::move(rows_list).h(px(std::min(height, *limit))));
  return gui::into_element(std::move(rows_list).flex_1().min_h(px(0)));
}

// Builds the form from the page's ScheduleForm and inputs; the save button writes what the form
// holds at the moment of the click, through save_lesson. With editing_lesson set the form moves
// that lesson, else it adds one.
gui::Div lesson_form(ProductRoot& root, Cx& cx) {
  const courses::CoursesPage& page = cx.read(root.courses_page);
  const ScheduleForm& form = page.schedule_form;
  // When the clock gives no local date, the form's own date stands in for today, for the year here
  // and for the date picker below.
  const auto today = local_time_of_ms(root.clock->unix_ms());
  const auto this_year = today ? today->date().year() : form.date.year();
  gui::Div card =
      ui::column()
          .id("lesson-form")
          .p(rems(1))
          .gap(rems(0.75f))
          .bg(ui::color(ui::palette::kWhite))
          .rounded(rems(0.375f))
          .child(labeled_field("课次主题", page.lesson_title_input))
          .child(ui::row()
                     .items_end()
                     .gap(rems(0.75f))
                     .child(schedule::labeled_row(root, "schedule-day", "日期",
                                                  schedule::form_date_text(form.date, this_year),
                                                  FormPicker::Date, cx))
                     .child(schedule::labeled_row(root, "schedule-time", "开始",
                                                  schedule::minute_of_day_text(form.start_minute),
                                                  FormPicker::Time, cx))
                     .child(ui::column()
                                .gap(rems(0.5f))
                                .child(ui::text("时长", 12, ui::palette::kMuted))
                                .child(schedule::duration_chips(root, cx))));
  if (form.open_picker == FormPicker::Date)
    card.child(schedule::date_picker(root, today ? today->date() : form.date, cx));
  if (form.open_picker == FormPicker::Time) card.child(schedule::time_picker(root, cx));
  card.child(
      ui::text_string(schedule::form_summary_text(form, this_year, schedule::system_zone_name()),
                      12, ui::palette::kMuted)
          .id("lesson-form-summary"));
  // Copied out of the route so that the click handler owns the id and a later change of route
  // cannot alter it.
  const std::string course_id = root.route.id;
  gui::Div buttons =
      ui::row()
          .gap(rems(0.75f))
          .child(gated_text_button(
              root, "save-lesson", page.editing_lesson ? "保存改期" : "添加课次", true, cx,
              [course_id](ProductRoot& r, gui::Window&, Cx& c) { r.save_lesson(course_id, c); }));
  if (page.editing_lesson)
    buttons.child(gated_text_button(
        root, "new-lesson", "改为新课次", false, cx, [](ProductRoot& r, gui::Window&, Cx& c) {
          // Only the link to the lesson is dropped; title, day, start and length stay, so the next
          // save adds a new lesson with the same entries.
          courses::change(c, r.courses_page, [](auto& p) { p.editing_lesson.reset(); });
        }));
  return std::move(card).child(std::move(buttons));
}

}  // namespace

// Finds the course, works out what the user may do with it and puts the controls for those rights
// above its lessons. Signed out, it shows the sign-in card; for an unknown id, just a notice.
gui::Div ProductRoot::render_schedule_page(const std::string& course_id, gui::Window& window,
                                           Cx& cx) {
  if (!user()) return render_auth_card(cx);
  const control::Course* found = nullptr;
  for (const control::Course& c : courses())
    if (c.id == course_id) {
      found = &c;
      break;
    }
  if (!found)
    return ui::column()
        .id("course-page")
        .child(ui::text("课程不可用", 24, ui::palette::kInk).font_weight(ui::kSemibold));
  // A copy, since the button handlers below capture the course and run after this render, when the
  // list it came from may have changed.
  const control::Course course = *found;
  // While the course is active, a teacher of it gets all the controls. An owner or admin who does
  // not teach it gets the library, name, archive and invitations, but neither the members nor the
  // lesson form.
  const bool teacher = presentation::teaches(*this, course);
  const bool manages = teacher || manages_studio(*this);
  const bool active = course.status == "active";
  std::vector<const control::Lesson*> list;
  for (const control::Lesson& l : lessons())
    if (l.course_id == course.id) list.push_back(&l);
  // By the bytes of the start texts, as the service wrote them.
  std::ranges::stable_sort(list, [](const control::Lesson* a, const control::Lesson* b) {
    // Lessons with equal start texts keep their order in lessons().
    return a->starts_at < b->starts_at;
  });

  gui::Div page = ui::column()
                      .id("course-page")
                      .gap(rems(1.25f))
                      .child(ui::row()
                                 .gap(rems(0.75f))
                                 .child(ui::text_string(course.title, 24, ui::palette::kInk)
                                            .font_weight(ui::kSemibold))
                                 .child(gui::div().flex_1())
                                 .child(gated_text_button(
                                     *this, "back", "返回课程", false, cx,
                                     [](ProductRoot& r, gui::Window&, Cx&) {
                                       // The notice and its watch are held by the root, not by one
                                       // course, so without clearing them the line would still
                                       // show on the next course opened.
                                       r.route = ProductRoute{ProductRoute::Page::Courses, ""};
                                       r.invitation_notice.reset();
                                       r.invitation_watch.reset();
                                     })));
  if (manages && active)
    page.child(gated_text_button(
        *this, "open-library", "课程素材与备课", true, cx,
        [course](ProductRoot& r, gui::Window&, Cx& c) { r.open_course_library(course, c); }));
  if (teacher)
    page.child(gated_text_button(
        *this, "open-members", "课程成员", false, cx,
        [course](ProductRoot& r, gui::Window&, Cx& c) { r.open_members_view(course, c); }));
  // Shown for an archived course too, since this row is where it is restored.
  if (manages)
    page.child(
        field_row("课程名称", cx.read(courses_page).course_title_input)
            .id("rename-row")
            .child(gated_text_button(*this, "rename", "保存名称", false, cx,
                                     [course](ProductRoot& r, gui::Window&, Cx& c) {
                                       r.request_rename_course(course, c);
                                     })
                       .h(px(40)))
            .child(gated_text_button(*this, "archive", active ? "归档" : "恢复课程", false, cx,
                                     [course](ProductRoot& r, gui::Window&, Cx& c) {
                                       r.request_toggle_course_archive(course, c);
                                     })
                       .h(px(40))));
  if (manages && active)
    page.child(field_row("邀请学生", invitee_email_input)
                   .id("invite-row")
                   .child(gated_text_button(*this, "invite", "发送邀请", true, cx,
                                            [id = course.id](ProductRoot& r, gui::Window&, Cx& c) {
                                              r.send_studio_invitation(id, c);
                                            })
                              .h(px(40))));
  if (invitation_notice)
    page.child(ui::text_string(invitation_line(*invitation_notice, invitation_watch), 13,
                               ui::palette::kAccent)
                   .id("invitation-line"));
  page.child(ui::text("课次安排", 18, ui::palette::kInk));
  if (teacher && active) page.child(lesson_form(*this, cx));
  if (list.empty()) return std::move(page).child(ui::text("还没有排课。", 14, ui::palette::kMuted));
  // Many lessons scroll in a list about as high as the window, below the form.
  const float limit = std::max(360.f, window.viewport_size().height - 160);
  // A window 900 high gives a limit of 740; one 500 high would give 340 and is raised to 360.
  return std::move(page).child(lesson_list(*this, list, limit, cx));
}

gui::Div ProductRoot::render_studio_schedule(Cx& cx) {
  const auto list = schedule::lessons_by_start(lessons());
  gui::Div page = ui::column()
                      .id("studio-schedule")
                      .gap(rems(1))
                      .child(ui::text("课程表", 24, ui::palette::kInk).font_weight(ui::kSemibold));
  if (list.empty())
    return std::move(page).child(ui::text("暂时没有课次。", 14, ui::palette::kMuted));
  // With no limit the list takes the room that is left, so the page itself is given the full
  // height to share out.
  return std::move(page).h_full().child(lesson_list(*this, list, std::nullopt, cx));
}

// Sends the lesson form as a POST for a new lesson or a PUT for the one being moved. Nothing is
// sent while busy is set, when the form yields no start time, or when no endpoint path comes out.
void ProductRoot::save_lesson(const std::string& course_id, Cx& cx) {
  if (busy) return;
  const courses::CoursesPage& page = cx.read(courses_page);
  auto times = schedule::local_start_time(page.schedule_form);
  if (!times) {
    // The form keeps its choice, so that another start can be picked.
    status_field.reset();
    status_is_error = true;
    status = times.error();
    cx.notify();
    return;
  }
  Json body = std::move(*times);
  body["title"] = cx.read(page.lesson_title_input).text();
  std::optional<std::string> path;
  std::string method;
  const std::optional<control::Lesson>& editing_lesson = page.editing_lesson;
  if (!editing_lesson) {
    // A new lesson names its course in the body; a moved one is named by its own id in the path,
    // and course_id goes unused.
    body["courseId"] = course_id;
    path = tenant_endpoint("lessons");
    method = "POST";
  } else {
    // Version and status come from the page's own copy of the lesson, not from lessons(), so they
    // describe the lesson as it was when put into the form; the status is sent back unchanged.
    body["expectedVersion"] = editing_lesson->version;
    body["status"] = editing_lesson->status;
    if (tenant_id())
      if (auto written = control::studio_path(*tenant_id(), "lessons/{}", {editing_lesson->id}))
        path = std::move(*written);
    method = "PUT";
  }
  if (!path) return;
  run_save_request(std::move(*path), std::move(method), std::move(body), cx);
}

}  // namespace product
