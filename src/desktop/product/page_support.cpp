// The product view's reads of the root and the stand-ins of screens still to come.
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/product_root.hpp"

namespace product {

std::vector<const control::Lesson*> ProductRoot::upcoming_lessons() const {
  return product::upcoming_lessons(lessons(), user() != nullptr, clock->unix_ms());
}

std::string ProductRoot::student_title(const std::string& student_id, const gui::App& app) const {
  if (const auto shown = student_data_for(student_id, app); shown && *shown)
    if (!(**shown)->student.display_name.empty()) return (**shown)->student.display_name;
  return "学生档案";
}

void ProductRoot::reload_account(Cx& cx) {
  if (!client || busy) return;
  reload_account_data(cx);
}

}  // namespace product
