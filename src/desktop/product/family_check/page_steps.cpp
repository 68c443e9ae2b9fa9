// The family check's later student steps: the website's pages inside the window, every page at
// the window's minimum size, the pages of a student with nothing yet, and the menu watch.
#include <QWidget>
#include <cstdlib>
#include <string>

#include "core/control/site/site.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/family_check/steps.hpp"
#include "desktop/product/family_study/study_page.hpp"

namespace product::family_check {

using check_support::fail;
using check_support::require;
using check_support::write_line;
using Page = ProductRoute::Page;

namespace {

// The signed-in student's own loaded profile in the window, changed in place; nothing when it
// is not loaded. Only the window's memory changes: nothing goes to the service.
template <class F>
void change_own_profile(ProductRoot& root, ProductRoot::Cx& cx, F change) {
  if (!root.user()) return;
  const std::string user = root.user()->id;
  cx.update(root.record_page, [&](student::RecordPage& page, student::RecordPage::Cx& pcx) {
    const auto shown = page.profile_of(user);
    if (!shown || !*shown) return;
    // The profile is copied, changed and put back whole, under the same key and the generation the
    // slot already has, so the edit takes the place of a finished load for this user.
    model::service::Profile emptied = ***shown;
    change(emptied);
    page.profile_slot.finish(page.profile_slot.generation(), page.profile_key(user),
                             std::move(emptied));
    pcx.notify();
  });
  // The root is notified too, since its other pages, such as 作业, show data of the profile the
  // record page holds.
  cx.notify();
}

}  // namespace

gui::Task<void> Steps::website() {
  // Without WEXA_WEBSITE_URL the whole step is skipped, including the wait at its end.
  if (!std::getenv("WEXA_WEBSITE_URL")) co_return;
  const auto to_do = std::ranges::find_if(summary_.homework, is_to_do);
  if (to_do != summary_.homework.end()) {
    const std::string id = to_do->id;
    h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      // Set before the site page opens, because this is the route ‹ 返回 is expected to come back to
      // below.
      r.route = ProductRoute{Page::Homework, {}};
      r.open_site_page(control::site::study_page_url(control::site::website_base(),
                                                     control::site::StudyPage::Homework(id)),
                       PELU_FAULT("family_site_lights_lessons")
                           ? std::optional<std::string>("lessons")
                           : std::nullopt,
                       cx);
    });
    co_await h_.site_step("11-site-homework");
    const Rows rows = h_.with_root(
        [](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return sidebar_rows(r); });
    if (!menu_configured_) require(only_homework_lit(rows), "a homework's page keeps 作业 lit");
    h_.go_back();
    const Page back =
        h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return r.route.page; });
    require(back == Page::Homework, "‹ 返回 comes back to 作业");
  }
  const std::optional<std::string> bank =
      h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
        const auto shown = r.own_student_data(cx.app());
        if (!shown || !*shown || !(**shown)->literacy) return std::optional<std::string>();
        return std::optional((**shown)->literacy->literacy.bank_id);
      });
  if (bank) {
    h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      r.route = ProductRoute{Page::Record, {}};
      const std::string student = r.user() ? r.user()->id : std::string();
      r.open_site_page(family_study::study_page_url(control::site::website_base(), student, *bank),
                       std::nullopt, cx);
    });
    co_await h_.site_step("12-site-learn");
    h_.go_back();
  }
  // go_back() asks for a reload of what its route shows, so the step ends only once the root is
  // idle again and loaded_ holds; the next step would otherwise start in the middle of that
  // reload.
  co_await h_.wait_for("coming back from the website", loaded_);
}

gui::Task<void> Steps::narrow() {
  const gui::Size before = h_.with_window([](gui::Window& w) {
    const gui::Size size = w.viewport_size();
    w.native_widget()->resize(1000, 720);
    return size;
  });
  co_await h_.settle(20);
  struct NarrowPage {
    const char* id;
    Page page;
    std::uint8_t record_tab;
  };
  static constexpr NarrowPage kPages[] = {
      {"lessons", Page::Lessons, 0},        {"homework", Page::Homework, 0},
      {"record-overview", Page::Record, 0}, {"record-plan", Page::Record, 1},
      {"record-books", Page::Record, 2},    {"record-chars", Page::Record, 3},
  };
  for (const NarrowPage& row : kPages) {
    h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      r.route = ProductRoute{row.page, {}};
      cx.update(r.family_pages, [&](family::FamilyPages& p, family::FamilyPages::Cx& pcx) {
        // Each row sets the tab and clears the homework choice, so no shot inherits what an
        // earlier step or row had selected.
        p.record_tab = row.record_tab;
        p.homework_done_tab = false;
        p.selected_homework.reset();
        pcx.notify();
      });
      cx.notify();
    });
    const std::string name = std::string("13-narrow-") + row.id;
    co_await h_.shot(name);
  }
  // The size the window had, also when the user had made it larger than the default.
  h_.with_window([&](gui::Window& w) {
    w.native_widget()->resize(static_cast<int>(before.width), static_cast<int>(before.height));
  });
  co_await h_.settle(20);
}

// The profile is emptied in two stages that add up: first the file and the tests go while the
// bank, homework and lessons stay, then those go as well. Nothing here puts the old profile back,
// so a step that needs the student's real data must run before this one or load it again.
gui::Task<void> Steps::empty_states() {
  h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    change_own_profile(r, cx, [](model::service::Profile& p) {
      p.file.reset();
      // The literacy part itself stays, so the first shot of the chars tab still has a bank; shot
      // 16 shows the same tab without one.
      if (p.literacy) p.literacy->tests.clear();
    });
  });
  const char* tabs[] = {"overview", "plan", "books", "chars"};
  // The index is both the record tab and the place of its name: tab 2 gives
  // "14-empty-record-books".
  for (std::uint8_t tab = 0; tab < 4; ++tab) {
    show_page(Page::Record, tab);
    const std::string name = std::string("14-empty-record-") + tabs[tab];
    co_await h_.shot(name);
  }
  show_page(Page::Personal);
  co_await h_.shot("15-empty-personal");
  h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    change_own_profile(r, cx, [](model::service::Profile& p) {
      p.literacy.reset();
      p.homework.clear();
      p.lessons.clear();
    });
  });
  show_page(Page::Record, 3);
  co_await h_.shot("16-empty-record-chars-no-bank");
  show_page(Page::Homework);
  co_await h_.shot("17-empty-homework");
  show_page(Page::Lessons);
  co_await h_.shot("18-empty-lessons");
}

gui::Task<void> Steps::menu_watch() {
  const char* text = std::getenv("WEXA_MENU_WATCH");
  const auto passes = watch_seconds(text ? std::optional<std::string_view>(text) : std::nullopt);
  // An unset or unreadable text ends the step at once; "0" still prints the starting rows and then
  // runs no pass.
  if (!passes) co_return;
  h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    r.selected_lesson.reset();
    r.route = ProductRoute{Page::Lessons, {}};
    r.load_own_study_data(cx);
    cx.notify();
  });
  const auto read_rows = [this] {
    return h_.with_root(
        [](ProductRoot& r, gui::Window&, ProductRoot::Cx&) { return sidebar_rows(r); });
  };
  Rows previous = read_rows();
  write_line("FAMILY_MENU_WATCH " + std::to_string(*passes) + "s from " + rows_text(previous),
             check_support::Stream::standard_output);
  std::uint32_t changes = 0;
  for (std::uint64_t pass = 0; pass < *passes; ++pass) {
    h_.with_root(
        [](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) { r.load_sidebar_menu(cx); });
    // Twenty ticks of 50 ms make a pass last about a second, which lets the number of passes stand
    // for seconds; a change adds the time of its shot and site steps. A menu that arrives later
    // than this is found by a later pass.
    co_await h_.settle(20);
    Rows rows = read_rows();
    // `previous` moves on only after a change: from A, passes that read B, B, A count two changes,
    // not three.
    if (same_rows(rows, previous)) continue;
    ++changes;
    const std::string change = std::to_string(changes);
    write_line("FAMILY_MENU_CHANGED " + change + " " + rows_text(rows),
               check_support::Stream::standard_output);
    const std::string name = "19-menu-change-" + change;
    co_await h_.shot(name);
    // The web entries are copied out before the first is opened, so the walk keeps to the menu of
    // this change even if the root's list is replaced meanwhile.
    const sidebar::Entries links = h_.with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx&) {
      sidebar::Entries web;
      // The filter holds a view of the role: the text must outlive the loop.
      const std::string role = r.role_in_studio();
      for (const sidebar::SidebarEntry& e : sidebar::visible_entries(r.sidebar_entries, role))
        if (e.section == sidebar::SidebarSection::Web) web.push_back(e);
      return web;
    });
    for (const sidebar::SidebarEntry& link : links) {
      // Judged by the route right after the selection: a link that opens elsewhere leaves no site
      // page to wait for, and site_step() would fail the check on it.
      const bool inside = h_.with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
        r.select_sidebar_section(link, cx);
        return r.route.page == Page::Site;
      });
      if (!inside) {
        write_line("FAMILY_MENU_WEB " + link.id + " outside the App",
                   check_support::Stream::standard_output);
        continue;
      }
      const std::string step = name + "-" + link.id;
      co_await h_.site_step(step);
      write_line("FAMILY_MENU_WEB " + link.id + " in the App, sidebar " + rows_text(read_rows()),
                 check_support::Stream::standard_output);
      // Comes after the rows were read with the page still open, and before the next link: with
      // the route left on Site, a link opening outside would be taken for one inside.
      h_.go_back();
    }
    previous = std::move(rows);
  }
}

}  // namespace product::family_check
