// The student's own study pages: the homework page, and the record with the four study tabs of
// the teachers' record under a title.
#include "desktop/product/family_homework_page.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/students_page.hpp"
#include "desktop/product/study_plan_tab.hpp"
#include "desktop/product/study_tabs.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

// Turns the three states of own_student_data into a card or nothing: an empty optional and a
// loaded profile both give nullopt, and only a held error gives the failure card. The card's
// action runs load_own_study_data again.
std::optional<gui::Div> ProductRoot::render_students_retry(Cx& cx) {
  const auto own = own_student_data(cx.app());
  if (!own || *own) return std::nullopt;
  return students::failure_card(*this, own->error(), cx,
                                [](ProductRoot& r, Cx& c) { r.load_own_study_data(c); })
      .mb(rems(1));
}

gui::AnyElement ProductRoot::render_family_homework_page(Cx& cx) {
  return gui::into_element(family_study::render_homework(*this, cx));
}

gui::AnyElement ProductRoot::render_family_record_page(bool wide, Cx& cx) {
  const auto own = own_student_data(cx.app());
  // The first star opens the optional, the second the expected inside it, so profile is null both
  // while nothing has arrived and after an error.
  const model::service::Profile* profile = own && *own ? **own : nullptr;
  // Points into the profile rather than copying the file, and is null when the profile has none.
  // The tab bodies get this null and the text in `empty`.
  const model::service::StudentFile* file = profile && profile->file ? &*profile->file : nullptr;
  // Without a profile the title falls back to the signed-in user's name, then to an empty string,
  // so it can be drawn before the data arrives.
  const std::string name =
      profile ? profile->student.display_name : (user() ? user()->display_name : std::string());
  gui::Div page = ui::column()
                      .id("family-record")
                      .child(ui::text_string(name + "的学习档案", 24, ui::palette::kInk)
                                 .font_weight(ui::kSemibold)
                                 .mb(rems(1)));
  if (auto retry = render_students_retry(cx)) page.child(std::move(*retry));
  page.child(ui::row()
                 .id("family-record-tabs")
                 .gap(rems(0.25f))
                 .border_b(1)
                 .border_color(ui::color(ui::palette::kLine))
                 .children(family_record_tabs(*this, cx)));
  // This tests only whether an answer exists. After an error the tabs therefore carry the "not
  // filled in" text below the retry card, not the loading text.
  const char* empty = own ? "老师还没有填写。" : "正在加载…";
  gui::Div body;
  // Tab 0 and any number without a case of its own show the class status, so body is assigned on
  // every path.
  switch (cx.read(family_pages).record_tab) {
    case 1:
      body = family_study::render_profile_notes(file, empty, wide);
      break;
    case 2:
      body = family_study::render_textbook_progress(file, empty, wide);
      break;
    case 3:
      body = family_study::render_literacy(
          *this, profile,
          own ? "还没有识字记录。老师建好字库、做过识字测试后，会显示在这里。" : "正在加载…", wide,
          cx);
      break;
    default:
      body = family_study::render_class_status(profile, file, empty, wide);
      break;
  }
  return gui::into_element(std::move(page).child(std::move(body).mt(rems(1.25f))));
}

}  // namespace product
