// The family check's teacher side: the same window signed in as the development teacher, its
// sidebar and landing, and every section page it offers opened from its entry.
#include <string>
#include <vector>

#include "desktop/check_support/lines.hpp"
#include "desktop/product/family_check/steps.hpp"

namespace product::family_check {

using check_support::fail;
using check_support::require;
using check_support::write_line;
using Page = ProductRoute::Page;

namespace {

// Builds the same bracketed, quoted form as the row text but without the flags, for use in failure
// messages. An empty list gives [].
std::string titles_text(const std::vector<std::string>& titles) {
  std::string out = "[";
  for (std::size_t i = 0; i < titles.size(); ++i) out += (i ? ", " : "") + debug_quoted(titles[i]);
  return out + "]";
}

// Compared as a whole list, so the order counts as much as the titles. A sidebar entry added,
// renamed or moved for teachers must be changed here too.
const std::vector<std::string> kTeacherTitles = {"首页",     "我的课程", "我的学生",
                                                 "课程表",   "备课空间", "素材库",
                                                 "快速上课", "自由白板", "账号设置"};

// One section page to visit. The title finds the entry and is also the only row expected to be lit
// afterwards; the id serves only in the shot's name.
struct TeacherPage {
  const char* title;
  const char* id;
  Page page;
};
constexpr TeacherPage kTeacherPages[] = {
    {"我的课程", "courses", Page::Courses},   {"我的学生", "students", Page::Students},
    {"课程表", "schedule", Page::Schedule},   {"备课空间", "preparations", Page::Preparations},
    {"素材库", "materials", Page::Materials}, {"账号设置", "account", Page::Account},
};

}  // namespace

// Signs the same window in as the teacher while the student may still be shown, then checks the
// menu and visits the pages in the table. It needs the summary from the profile step, whose
// student name tells the two accounts apart.
gui::Task<void> Steps::teacher() {
  h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    r.start_browser_sign_in(std::string("teacher"), cx);
  });
  const std::string student = summary_.name;
  // The name is captured by value, as the condition is handed to the harness and evaluated during
  // the wait. The user is tested first because there may be none while the sign-in is changing.
  const Condition teacher_signed_in = [student](ProductRoot& r, gui::App&) {
    return r.user() && is_teacher_sign_in(r.user()->display_name, student, r.role_in_studio());
  };
  co_await h_.wait_for("the teacher signing in", teacher_signed_in);
  co_await h_.settle(20);
  const Rows rows =
      h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return sidebar_rows(r); });
  const auto seen = h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) {
    return std::pair(r.role_in_studio(), r.route);
  });
  const std::string role = seen.first;
  write_line("FAMILY_MENU " + role + " " + rows_text(rows), check_support::Stream::standard_output);
  // Two comparisons are made on a built-in menu: against the entries the product now gives this
  // role, and against the fixed title list. The second catches a change in the built-in entries
  // themselves, which the first would follow without notice.
  if (!menu_configured_) {
    const Rows expected = default_sidebar(role, "首页");
    if (!same_rows(rows, expected))
      unequal("a teacher's default sidebar, 首页 lit", rows_text(rows), rows_text(expected));
    if (titles(rows) != kTeacherTitles)
      unequal("the sidebar the App had built in", titles_text(titles(rows)),
              titles_text(kTeacherTitles));
    require(seen.second.page == Page::Home, "a teacher's account opens on 首页");
  }
  co_await h_.shot("20-teacher-home");
  for (const TeacherPage& row : kTeacherPages) {
    const std::string title = row.title;
    const bool found = h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      const auto entry = r.sidebar_entry_by_id(title);
      if (!entry) return false;
      r.select_sidebar_section(*entry, cx);
      return true;
    });
    // An entry the root does not find is passed over and does not fail the check, so a configured
    // menu may leave pages out.
    if (!found) continue;
    // Only the students page has data to wait for; on another page the condition holds at once.
    const Condition settled = [](ProductRoot& r, gui::App& app) {
      return r.route.page != Page::Students || r.students_data(app).has_value();
    };
    co_await h_.wait_for(title, settled);
    // The page and the lit rows are read in one update, so both describe the same moment.
    const auto shown = h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) {
      return std::pair(r.route.page, lit_titles(sidebar_rows(r)));
    });
    require(shown.first == row.page, title + " opens its page");
    if (shown.second != std::vector<std::string>{title})
      unequal(title + " is lit on its page", titles_text(shown.second), titles_text({title}));
    const std::string name = std::string("21-teacher-") + row.id;
    co_await h_.shot(name);
  }
  // The flags are fixed text, not results gathered along the way. Their meaning comes from the
  // position of this line, at the end of the last step.
  write_line("FAMILY_UI_OK student=true pages=true empty=true teacher=true",
             check_support::Stream::standard_output);
}

}  // namespace product::family_check
