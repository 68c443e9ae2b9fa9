// The students pages' data: the roster of the current studio and one student's record, each in
// its keyed slot, loaded in the background; and the openers that lead to them.
#include <algorithm>

#include "core/control/study/study.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/students/week.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;
using model::service::Profile;
using model::service::Roster;

gui::Task<void> roster_task(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                            control::ControlClient client, std::string studio, std::int64_t since,
                            std::uint64_t generation) {
  gui::Task<std::expected<Roster, std::string>> job =
      app.background().spawn([client = std::move(client), studio = std::move(studio), since] {
        return control::study::load_roster(client, studio, since);
      });
  std::expected<Roster, std::string> result = co_await job;
  (void)weak.update(app, [&](ProductRoot& root, Cx& cx) {
    root.apply_roster_result(generation, std::move(result), cx);
  });
}

gui::Task<void> student_task(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                             control::ControlClient client, std::string studio, std::string student,
                             std::int64_t since, std::uint64_t generation) {
  gui::Task<std::expected<Profile, std::string>> job = app.background().spawn(
      [client = std::move(client), studio = std::move(studio), student, since] {
        return control::study::load_student(client, studio, student, since);
      });
  std::expected<Profile, std::string> result = co_await job;
  (void)weak.update(app, [&](ProductRoot& root, Cx& cx) {
    root.apply_student_result(generation, std::move(student), std::move(result), cx);
  });
}

// Monday 00:00 of this local week; the instant itself should the calendar not hold it.
std::int64_t since_now(const ProductRoot& root) {
  const std::int64_t now = root.clock->unix_ms();
  return students::week_start(now).value_or(now);
}

std::string profile_key(const std::string& roster_key, std::string_view student_id) {
  return roster_key.empty() ? std::string() : roster_key + "/" + std::string(student_id);
}

}  // namespace

std::string ProductRoot::roster_key() const {
  if (!user() || !tenant_id()) return {};
  return user()->id + "/" + *tenant_id();
}

void ProductRoot::load_students(Cx& cx) {
  const std::string key = roster_key();
  if (!client || key.empty()) return;
  const std::uint64_t generation = roster_slot.begin(key);
  cx.spawn([client = *client, studio = *tenant_id(), since = since_now(*this), generation](
               gui::WeakEntity<ProductRoot> weak, gui::App& app) mutable {
      return roster_task(weak, app, std::move(client), std::move(studio), since, generation);
    }).detach();
  cx.notify();
}

void ProductRoot::load_student(std::string student_id, Cx& cx) {
  const std::string key = profile_key(roster_key(), student_id);
  if (!client || key.empty()) return;
  const std::uint64_t generation = profile_slot.begin(key);
  cx.spawn([client = *client, studio = *tenant_id(), student = std::move(student_id),
            since = since_now(*this),
            generation](gui::WeakEntity<ProductRoot> weak, gui::App& app) mutable {
      return student_task(weak, app, std::move(client), std::move(studio), std::move(student),
                          since, generation);
    }).detach();
  cx.notify();
}

void ProductRoot::apply_roster_result(std::uint64_t generation,
                                      std::expected<Roster, std::string> result, Cx& cx) {
  roster_slot.finish(generation, roster_key(), std::move(result));
  cx.notify();
}

void ProductRoot::apply_student_result(std::uint64_t generation, std::string student_id,
                                       std::expected<Profile, std::string> result, Cx& cx) {
  profile_slot.finish(generation, profile_key(roster_key(), student_id), std::move(result));
  cx.notify();
}

std::optional<students::LoadSlot<Roster>::Shown> ProductRoot::students_data() const {
  const std::string key = roster_key();
  if (key.empty()) return std::nullopt;
  return roster_slot.read(key);
}

std::optional<students::LoadSlot<Profile>::Shown> ProductRoot::student_data_for(
    std::string_view student_id) const {
  const std::string key = profile_key(roster_key(), student_id);
  if (key.empty()) return std::nullopt;
  return profile_slot.read(key);
}

std::optional<students::LoadSlot<Profile>::Shown> ProductRoot::own_student_data() const {
  if (!user()) return std::nullopt;
  return student_data_for(user()->id);
}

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
  student_tab = static_cast<std::uint8_t>(std::clamp(section, 0, 5));
  selected_lesson.reset();
  route = ProductRoute{ProductRoute::Page::Student, student_id};
  load_student(std::move(student_id), cx);
  cx.notify();
}

void ProductRoot::open_study_page(control::site::StudyPage page, Cx& cx) {
  followed_up("open_study_page");
  follow_ups_.back() += " " + page.id;
  if (!client || !user() || !tenant_id()) return;
  open_site_page(control::site::study_page_url(control::site::website_base(), page), std::nullopt,
                 cx);
}

}  // namespace product
