// The students pages' data: the roster of the current studio and one student's record, each in
// its keyed slot, loaded in the background; and the openers that lead to them.
#include <algorithm>

#include "desktop/product/product_root.hpp"
#include "desktop/product/students/week.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;
using model::service::Roster;

// Monday 00:00 of this local week; the instant itself should the calendar not hold it.
std::int64_t since_now(const ProductRoot& root) {
  const std::int64_t now = root.clock->unix_ms();
  return students::week_start(now).value_or(now);
}

}  // namespace

// Joins the user and tenant ids as "user/tenant", the key each page is made with and compared
// against. It is empty when either id is absent, and callers take an empty key to mean that there
// is nothing to load or show.
std::string ProductRoot::roster_key() const {
  if (!user() || !tenant_id()) return {};
  return user()->id + "/" + *tenant_id();
}

// Compares each page's key with the current one and replaces only those that differ, so calling it
// again under the same sign-in keeps the pages and their settings. Each replacement also reassigns
// the stored observation, since the old one watches the entity that was just dropped; without
// that, changes in the new page would not redraw the root.
void ProductRoot::renew_pages(Cx& cx) {
  const std::string key = roster_key();
  if (cx.read(students_page).key() != key) {
    students_page = cx.new_entity<students::StudentsPage>(
        [&](students::StudentsPage::Cx& c) { return students::StudentsPage::make(key, c); });
    students_observation_ = cx.observe(
        students_page,
        [](ProductRoot&, const gui::Entity<students::StudentsPage>&, Cx& c) { c.notify(); });
  }
  if (cx.read(family_pages).key() != key) {
    family_pages = cx.new_entity<family::FamilyPages>(
        [&](family::FamilyPages::Cx&) { return family::FamilyPages::make(key); });
    family_observation_ = cx.observe(
        family_pages,
        [](ProductRoot&, const gui::Entity<family::FamilyPages>&, Cx& c) { c.notify(); });
  }
  if (cx.read(record_page).key() != key) {
    record_page = cx.new_entity<student::RecordPage>(
        [&](student::RecordPage::Cx&) { return student::RecordPage::make(key); });
    record_observation_ = cx.observe(
        record_page,
        [](ProductRoot&, const gui::Entity<student::RecordPage>&, Cx& c) { c.notify(); });
  }
  if (cx.read(courses_page).key() != key) {
    // The clock gives milliseconds and the form's default takes seconds, hence the division.
    const ScheduleForm form = default_schedule_form(clock->unix_ms() / 1000);
    courses_page = cx.new_entity<courses::CoursesPage>(
        [&](courses::CoursesPage::Cx& c) { return courses::CoursesPage::make(key, form, c); });
    courses_observation_ = cx.observe(
        courses_page,
        [](ProductRoot&, const gui::Entity<courses::CoursesPage>&, Cx& c) { c.notify(); });
  }
}

void ProductRoot::load_students(Cx& cx) {
  const std::string key = roster_key();
  if (!client || key.empty()) return;
  // A page of another sign-in would take the load for its key: the current one's is made first.
  renew_pages(cx);
  // A non-empty key implies that tenant_id() holds a value, so the check above also covers this
  // dereference.
  cx.update(students_page, [&](students::StudentsPage& page, students::StudentsPage::Cx& c) {
    page.load(*client, *tenant_id(), since_now(*this), c);
  });
  cx.notify();
}

void ProductRoot::load_student(std::string student_id, Cx& cx) {
  if (!client || roster_key().empty()) return;
  renew_pages(cx);
  cx.update(record_page, [&](student::RecordPage& page, student::RecordPage::Cx& c) {
    page.load(*client, *tenant_id(), std::move(student_id), since_now(*this), c);
  });
  cx.notify();
}

// Gives nothing when nobody is signed in to a studio, or when the page still carries the key of an
// earlier sign-in. The key comparison keeps one studio's roster from being drawn under another
// between a change of sign-in and the next renew_pages.
std::optional<students::LoadSlot<Roster>::Shown> ProductRoot::students_data(
    const gui::App& app) const {
  const std::string key = roster_key();
  const students::StudentsPage& page = app.read(students_page);
  if (key.empty() || page.key() != key) return std::nullopt;
  return page.roster();
}

std::optional<student::RecordPage::Shown> ProductRoot::student_data_for(std::string_view student_id,
                                                                        const gui::App& app) const {
  const std::string key = roster_key();
  const student::RecordPage& page = app.read(record_page);
  if (key.empty() || page.key() != key) return std::nullopt;
  return page.profile_of(student_id);
}

std::optional<student::RecordPage::Shown> ProductRoot::own_student_data(const gui::App& app) const {
  if (!user()) return std::nullopt;
  return student_data_for(user()->id, app);
}

// Loads again what the current route displays; a route other than the two named here falls to the
// signed-in user's own study data.
void ProductRoot::reload_students_for_route(Cx& cx) {
  if (route.page == ProductRoute::Page::Students)
    load_students(cx);
  else if (route.page == ProductRoute::Page::Student)
    load_student(route.id, cx);
  else
    load_own_study_data(cx);
}

void ProductRoot::open_student(std::string student_id, int section, Cx& cx) {
  followed_up("open_student");
  follow_ups_.back() += " " + student_id + " " + std::to_string(section);
  cx.update(record_page, [section](student::RecordPage& page, student::RecordPage::Cx&) {
    // Brings the section into the range 0 to 5 before narrowing it: -1 becomes 0 and 9 becomes 5.
    // Without the clamp, -1 would wrap to 255 in the unsigned byte.
    page.tab = static_cast<std::uint8_t>(std::clamp(section, 0, 5));
  });
  selected_lesson.reset();
  // The route takes a copy of the id, so this has to come before the next line moves the string
  // away.
  route = ProductRoute{ProductRoute::Page::Student, student_id};
  load_student(std::move(student_id), cx);
  cx.notify();
}

void ProductRoot::open_study_page(control::site::StudyPage page, Cx& cx) {
  followed_up("open_study_page");
  follow_ups_.back() += " " + page.id;
  if (!client || !user() || !tenant_id()) return;
  open_site_page(control::site::study_page_url(website_base(), page), std::nullopt, cx);
}

}  // namespace product
