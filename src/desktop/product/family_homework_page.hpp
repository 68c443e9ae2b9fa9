#pragma once
// The student's own homework page: the to-do and done tabs, the list of the shown tab and the
// detail of the selected homework with its action, materials and the teacher's review.
#include <string>

#include "core/model/service/profile.hpp"
#include "desktop/gui/gui.hpp"

namespace product {
class ProductRoot;
}

namespace product::family_study {

// Open and returned homework is to do; submitted and reviewed is done.
bool homework_is_done(const model::service::Homework& homework);
// Course, lesson, "互动练习", "{} 老师布置" and "{}月{}日交" or "{}月{}日前完成", " · " between.
std::string homework_meta_line(const model::service::Profile& profile,
                               const model::service::Homework& homework);
// "family-homework-todo" or "-done": the label with its count; activating it (unless busy)
// shows that tab and clears the selection.
gui::Div homework_tab(bool busy, const char* id, const char* label, std::size_t count,
                      bool selected, bool value, gui::Context<ProductRoot>& cx);
// The detail panel of one homework.
gui::Div homework_detail(ProductRoot& root, const model::service::Profile& profile,
                         const model::service::Homework& homework, gui::Context<ProductRoot>& cx);
gui::Div render_homework(ProductRoot& root, gui::Context<ProductRoot>& cx);

}  // namespace product::family_study
