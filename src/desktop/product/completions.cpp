// The closures that change the root directly rather than through a task's result: the class
// left, the recent materials and the periodic account refresh coming back.
#include <iostream>

#include "desktop/native/wexa.h"
#include "desktop/product/home_page.hpp"
#include "desktop/product/loops.hpp"
#include "desktop/product/preparations.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/works.hpp"

namespace product {

namespace {

// Only what the pages read of a course changes the recent materials: id, status, teachers.
bool courses_differ(std::span<const control::Course> old, std::span<const control::Course> now) {
  if (old.size() != now.size()) return true;
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (old[i].id != now[i].id || old[i].status != now[i].status ||
        old[i].teacher_ids != now[i].teacher_ids)
      return true;
  }
  return false;
}

// The courses whose materials the home page lists: those of its course cards the user may
// prepare (active, and the user's unless staff). The asset route takes one course a request,
// so a studio of many courses costs as many requests as the page has cards.
std::vector<std::string> recent_material_courses(const ProductRoot& root) {
  const auto summary = home::render_home(root);
  if (!summary) return {};
  std::vector<control::Course> shown;
  shown.reserve(summary->course_cards.size());
  for (const auto& card : summary->course_cards) shown.push_back(card.course);
  return preparable_course_ids(shown, root.user()->id, root.is_staff());
}

}  // namespace

void ProductRoot::on_class_left(Cx& cx) {
  followed_up("on_class_left");
  record_event("class-left", Json::object());
  if (client && tenant_id()) start_diagnostics_upload(cx.app(), *client, *tenant_id(), device_id);
  classroom.reset();
  // Closed as it is: a close request would go to the class view, which keeps its window.
  if (auto window = std::exchange(class_window, std::nullopt)) cx.app().close_window(*window);
  wexa_update_set_busy(0);
  if (data) reload_account_data(cx);
}

void ProductRoot::refresh_studio_data(Cx& cx) {
  followed_up("refresh_studio_data");
  const std::uint64_t generation = ++recent_materials_generation;
  std::vector<std::string> courses = recent_material_courses(*this);
  if (!client || !tenant_id() || courses.empty()) {
    recent_materials.clear();
    return;
  }
  start_recent_materials_task(cx, *client, *tenant_id(), std::move(courses), generation);
}

void ProductRoot::apply_recent_materials(std::uint64_t generation, RecentMaterialsOutcome outcome,
                                         Cx& cx) {
  if (generation != recent_materials_generation) return;
  if (outcome)
    recent_materials = std::move(*outcome);
  else
    std::cerr << "recent materials: " << outcome.error() << '\n';
  cx.notify();
}

void ProductRoot::note_invitation_joined(const std::string& course_id, std::string name, Cx& cx) {
  if (!invitation_watch || invitation_watch->course_id != course_id || invitation_watch->joined)
    return;
  invitation_watch->joined = std::move(name);
  cx.notify();
}

void ProductRoot::apply_account_refresh(std::uint64_t generation, const std::string& user_id,
                                        std::optional<control::AccountData> loaded, Cx& cx) {
  if (generation != task_generation || busy || !loaded || !data) return;
  if (data->account.user.id != user_id || loaded->account.user.id != user_id) return;
  if (data->studio != loaded->studio) return;
  const bool courses_changed = courses_differ(data->courses, loaded->courses);
  const auto shown = recent_material_courses(*this);
  data = std::move(*loaded);
  // The lessons order the home page's cards too: a new first lesson may show another course.
  if (courses_changed || recent_material_courses(*this) != shown) refresh_studio_data(cx);
  load_sidebar_menu(cx);
  cx.notify();
}

}  // namespace product
