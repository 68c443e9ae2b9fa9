/*
 * Lists the courses whose teaching material the user may open, for the preparation and the
 * materials route alike; only the heading differs. preparable_course_ids makes the choice from
 * plain values, and the page then walks the account's courses and draws a row for each chosen id.
 * A row's button hands its course to open_course_library.
 */
#include <algorithm>

#include "desktop/product/preparations.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

std::vector<std::string> preparable_course_ids(std::span<const control::Course> courses,
                                               std::string_view user_id, bool staff) {
  std::vector<std::string> ids;
  for (const auto& course : courses) {
    if (course.status != "active") continue;
    // Staff pass before the teacher list is searched; a teacher_ids entry counts for anyone else,
    // whatever their role.
    if (staff || std::ranges::find(course.teacher_ids, user_id) != course.teacher_ids.end())
      ids.push_back(course.id);
  }
  return ids;
}

gui::Div ProductRoot::render_preparations_page(Cx& cx) {
  gui::Div page =
      ui::column()
          .id("preparations-page")
          .gap(rems(1))
          .child(ui::text(route.page == ProductRoute::Page::Materials ? "素材库" : "备课空间", 24,
                          ui::palette::kInk)
                     .font_weight(ui::kSemibold))
          .child(ui::text("选择课程，整理素材与本课教学顺序。", 12, ui::palette::kMuted));
  // The id parameter is a view of a temporary string that lives until the call returns; the ids
  // that come back are copies, so nothing dangles.
  const auto ids = preparable_course_ids(courses(), user() ? user()->id : "", is_staff());
  for (const control::Course& course : courses()) {
    if (std::ranges::find(ids, course.id) == ids.end()) continue;
    page.child(ui::row()
                   .id("prepare-row-" + course.id)
                   .p(rems(1))
                   .gap(rems(0.75f))
                   .bg(ui::color(ui::palette::kWhite))
                   .border_b(1)
                   .border_color(ui::color(ui::palette::kLine))
                   .child(ui::icon("folder"))
                   .child(ui::text_string(course.title, 14, ui::palette::kInk)
                              .flex_1()
                              .min_w(px(0))
                              .truncate())
                   .child(gated_text_button(*this, "prepare-" + course.id, "打开备课", false, cx,
                                            [course](ProductRoot& r, gui::Window&, Cx& c) {
                                              // The handler holds its own copy of the course,
                                              // because a reload may replace the account data
                                              // before the click.
                                              r.open_course_library(course, c);
                                            })
                              .border_color(ui::color(ui::palette::kLine))));
  }
  // This looks at the whole course list, not at the chosen ids: a user with courses but none to
  // prepare sees the heading without this hint.
  if (courses().empty())
    page.child(ui::text("创建课程后，即可为它准备教学素材。", 13, ui::palette::kMuted));
  return page;
}

}  // namespace product
