// The product window's frame: what fills the window, and the signed-in product view with its
// sidebar, header, notices, the page of the route and the window overlays.
#include "core/control/recordings/pending.hpp"
#include "desktop/product/frame_rules.hpp"
#include "desktop/product/home_page.hpp"
#include "desktop/product/invitation_card.hpp"
#include "desktop/product/login/pictures.hpp"
#include "desktop/product/nav_buttons.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/timetable.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/sidebar_icons.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

namespace {

constexpr std::uint32_t kPageBackground = 0xF4F7FB;
constexpr std::uint32_t kErrorText = 0xB74444;
constexpr std::uint32_t kErrorTint = 0xFBECEA;

// The frame's gated buttons: inert and dimmed while a task runs.
template <class F>
gui::Div gated_button(const ProductRoot& root, std::string id, const char* label, bool filled,
                      Cx& cx, F action) {
  return gated_text_button(root, std::move(id), label, filled, cx, std::move(action));
}

// Every full-window view goes through this wrapper, so the outermost element has the same id and
// fills the window whichever screen is showing.
gui::Div whole(gui::AnyElement content) {
  return gui::div().id("product-root").size_full().child(std::move(content));
}

// The first character of the name (a whole UTF-8 sequence), "T" for none.
std::string avatar_letter(const std::string& name) {
  if (name.empty()) return "T";
  const unsigned char lead = static_cast<unsigned char>(name[0]);
  // The lead byte tells the length of the sequence: 0xE4, which starts many Chinese characters, is
  // at least 0xE0 and gives 3 bytes, while plain "A" gives 1. A stray continuation byte (0x80 to
  // 0xBF) counts as 1, and the min below keeps a cut-off name from being read past its end.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return name.substr(0, std::min(length, name.size()));
}

// Stacks the brand, two groups of navigation entries and the user block. The role is read once
// here and decides which entries appear and whether the user block can be clicked.
gui::Div sidebar_column(ProductRoot& root, Cx& cx) {
  const std::string role = root.role_in_studio();
  const bool student = role == "student";
  gui::Div column = ui::column()
                        .id("sidebar")
                        .w(px(186))
                        .h_full()
                        .flex_shrink_0()
                        .p(rems(1))
                        .gap(rems(0.5f))
                        .bg(ui::color(ui::palette::kWhite))
                        .border_r(1)
                        .border_color(ui::color(ui::palette::kLine));
  column.child(
      ui::row()
          .pt(rems(0.75f))
          .padding_x(rems(0.75f))
          .pb(rems(1.5f))
          .gap(rems(0.5f))
          .child(gui::div().size(px(34)).flex_shrink_0().child(
              login::picture(cx.app(), "peluclass.png", 34, 34)))
          .child(ui::column()
                     .child(ui::text("peluclass", 19, ui::palette::kInk).font_weight(ui::kSemibold))
                     .child(ui::text("佩露中文", 11, ui::palette::kMuted))));
  // Called twice over the same list, first for the main entries and then, below the divider, for
  // those marked `more`. Entries the role may not see are skipped, and the list's own order is
  // kept inside each group.
  auto group = [&](bool more) {
    for (const sidebar::SidebarEntry& entry : root.sidebar_entries) {
      if (entry.more != more || !sidebar::is_visible_to_role(entry, role)) continue;
      // The click handler holds its own copy of the entry, because it runs after this loop and its
      // reference are gone.
      column.child(sidebar::nav_button(root, "nav-" + entry.id, ui::sidebar::icon_asset(entry.icon),
                                       entry.title, root.entry_is_current(entry), cx,
                                       [entry](ProductRoot& r, gui::Window&, Cx& c) {
                                         r.select_sidebar_section(entry, c);
                                         c.notify();
                                       }));
    }
  };
  group(false);
  column.child(gui::div()
                   .h(px(1))
                   .my(rems(1))
                   .mx(rems(0.75f))
                   .flex_shrink_0()
                   .bg(ui::color(ui::palette::kLine)));
  group(true);
  // Takes up the spare height, which pushes the user block to the bottom of the sidebar.
  column.child(gui::div().flex_1());

  const std::string name = root.user() ? root.user()->display_name : std::string();
  // Staff is tested first, then the student role; anyone who is neither gets the last label.
  const char* role_line = root.is_staff() ? "老师" : student ? "个人资料" : "学生";
  gui::Div block =
      ui::row()
          .id("sidebar-user")
          .p(rems(0.75f))
          .gap(rems(0.75f))
          .child(ui::badge_string(avatar_letter(name)))
          .child(ui::column()
                     .flex_1()  // the flexible space before a student's chevron
                     .gap(rems(0.25f))
                     .min_w(px(0))
                     .child(ui::text_string(name, 13, ui::palette::kInk).min_w(px(0)).truncate())
                     .child(ui::text(role_line, 11, ui::palette::kMuted)));
  // Only a student's block goes on to become a button with a chevron; for everybody else it is
  // plain and the column ends here.
  if (!student) return std::move(column).child(std::move(block));
  block.child(ui::icon("chevron").size(px(14)).text_color(ui::color(ui::palette::kMuted)));
  // The button has an empty label because the finished user block is its content. A click drops
  // the selected lesson, switches to the personal page and starts loading the student's own data,
  // which that page is about. Padding is zeroed since the block brings its own.
  gui::Div personal = gated_button(root, "nav-personal", "", false, cx,
                                   [](ProductRoot& r, gui::Window&, Cx& c) {
                                     r.selected_lesson.reset();
                                     r.route = ProductRoute{Page::Personal, ""};
                                     r.load_own_study_data(c);
                                   })
                          .w_full()
                          .p(px(0))
                          .bg(ui::color(root.route.page == Page::Personal ? ui::palette::kPale
                                                                          : ui::palette::kWhite))
                          .child(std::move(block));
  return std::move(column).child(std::move(personal));
}

// Laid out as breadcrumb, stretching gap, then buttons, so the buttons stay at the right edge
// whatever the title's length.
gui::Div header_bar(ProductRoot& root, Cx& cx) {
  gui::Div bar = ui::row()
                     .id("product-header")
                     .h(px(60))
                     .flex_shrink_0()
                     .padding_x(rems(1.75f))
                     .gap(rems(0.75f))
                     .bg(ui::color(ui::palette::kWhite))
                     .border_b(1)
                     .border_color(ui::color(ui::palette::kLine))
                     .child(ui::text_string("工作台  /  " + page_title(root, cx.app()), 12,
                                            ui::palette::kMuted)
                                .id("breadcrumb"))
                     .child(gui::div().flex_1());
  // config may be null, so it is checked before the flag is read.
  if (root.config && root.config->development_only) bar.child(ui::badge("本机测试服务"));
  bar.child(gated_button(
                root, "join-class", "加入课堂", false, cx,
                [](ProductRoot& r, gui::Window&, Cx& c) { r.refuse_if_in_class(std::nullopt, c); })
                .self_center());
  bar.child(ui::icon_label_button("refresh", "refresh", "刷新课程", false, false, cx,
                                  [](ProductRoot& r, gui::Window&, Cx& c) {
                                    r.reload_account(c);
                                    c.notify();
                                  }));
  bar.child(
      gated_button(root, "logout", "退出登录", false, cx, [](ProductRoot& r, gui::Window&, Cx& c) {
        r.sign_out(c);
      }).self_center());
  return bar;
}

gui::Div status_pill(const ProductRoot& root) {
  return gui::div()
      .id("status-pill")
      .p(rems(0.75f))
      .rounded(rems(0.375f))
      .bg(ui::color(root.status_is_error ? kErrorTint : ui::palette::kPale))
      .child(ui::text_string(root.status, 12,
                             root.status_is_error ? kErrorText : ui::palette::kAccent));
}

// The invitations, upload line and status pill sit above the scrolling area, so they stay in view
// while the page below them scrolls.
gui::Div content_column(ProductRoot& root, float viewport_width, gui::Window& window, Cx& cx) {
  gui::Div column = ui::column()
                        .id("product-content")
                        .flex_1()
                        .min_h(px(0))
                        .padding_y(rems(1.5f))
                        .padding_x(rems(1.75f))
                        .gap(rems(1));
  gui::Div invitations = ui::column().gap(rems(0.5f));
  for (const auto& invitation : root.invitations())
    invitations.child(invitation_card(root, invitation, cx));
  column.child(std::move(invitations));
  // The progress line is present only in frames drawn while an upload is running.
  if (control::recordings::upload_running())
    column.child(ui::text_string(upload_line_text(control::recordings::upload_progress()), 12,
                                 ui::palette::kMuted)
                     .id("upload-line"));
  if (status_pill_shown(root)) column.child(status_pill(root));
  // The zero minimum height lets this box become smaller than its content. Without it the column
  // would grow with the page and there would be nothing to scroll.
  return std::move(column).child(ui::column()
                                     .id("workbench-scroll")
                                     .flex_1()
                                     .min_h(px(0))
                                     .overflow_y_scroll()
                                     .child(root.render_page(viewport_width, window, cx)));
}

// Asks what to do when a lesson is about to be entered without materials. Both buttons clear
// pending_lesson_entry, and since the caller draws this prompt only while that field is set,
// either choice also closes it.
gui::Div unprepared_prompt(ProductRoot& root, const control::Lesson& lesson, Cx& cx) {
  // Stays null when the lesson's course is not in the loaded list; the button and text below allow
  // for that. The pointer is used only during this call, and the handler copies the id instead.
  const control::Course* course = nullptr;
  for (const control::Course& c : root.courses())
    if (c.id == lesson.course_id) {
      course = &c;
      break;
    }
  gui::Div buttons =
      ui::row()
          .mt(rems(0.5f))
          .gap(rems(0.5f))
          .justify_end()
          .child(gated_button(root, "unprepared-enter", "直接进入课堂", false, cx,
                              [](ProductRoot& r, gui::Window&, Cx& c) {
                                // The entry is taken out of the root before enter_lesson runs, so
                                // the prompt's state is already cleared when entering begins, and
                                // a second click finds nothing and does nothing.
                                auto kept = std::exchange(r.pending_lesson_entry, std::nullopt);
                                if (kept) r.enter_lesson(std::move(*kept), true, false, c);
                              }));
  // The way to the materials needs a course to open, so without one only direct entry is offered.
  if (course)
    buttons.child(gated_button(root, "unprepared-prepare", "去准备素材", true, cx,
                               [id = course->id](ProductRoot& r, gui::Window&, Cx& c) {
                                 r.pending_lesson_entry.reset();
                                 r.open_course_library(id, c);
                               }));
  return window_overlay(
      "unprepared-prompt",
      overlay_dialog(420)
          .child(ui::text("这节课还没有备课素材", 17, ui::palette::kInk).font_weight(ui::kSemibold))
          .child(ui::text_string("课程「" + (course ? course->title : lesson.title) +
                                     "」里还没有 PPT、PDF 等素材。现在去准备素材吗？",
                                 13, ui::palette::kMuted)
                     .line_height(px(22)))
          .child(std::move(buttons)));
}

}  // namespace

// Draws the bar with the back button, title and message over the embedded site page. While
// site_page is null there is just the bar with its button and an empty area below.
gui::Div ProductRoot::render_site_layout(gui::Window&, Cx& cx) {
  gui::Div bar = ui::row()
                     .id("site-bar")
                     .h(px(52))
                     .flex_shrink_0()
                     .padding_x(rems(1.75f))
                     .gap(rems(0.75f))
                     .bg(ui::color(kPageBackground))
                     .child(gated_button(*this, "site-back", "‹ 返回", false, cx,
                                         [](ProductRoot& r, gui::Window&, Cx&) {
                                           // A click that arrives after the route has already
                                           // changed must not overwrite the new route with the
                                           // stored return route.
                                           if (r.route.page != Page::Site) return;
                                           r.route = r.site_return_route;
                                           r.open_web_entry.reset();
                                           r.site_page.reset();
                                         })
                                .padding_x(rems(0.25f))
                                .self_center()
                                .text_color(ui::color(ui::palette::kAccent)));
  gui::Div page = ui::column().flex_1().min_h(px(0));
  if (site_page) {
    const site::SitePage& view = cx.read(*site_page);
    // The title takes the free width and is truncated, which leaves room for the message at its
    // right.
    bar.child(ui::text_string(strip_brand_suffix(view.page_status.title), 15, ui::palette::kInk)
                  .id("site-title")
                  .font_weight(ui::kSemibold)
                  .flex_1()
                  .min_w(px(0))
                  .truncate());
    // At most one message is shown, the first that applies: the view's own failure, the page's
    // error, the opening notice, then the root's error status. With a page that is not ready and
    // an error status both present, the user sees only the opening notice.
    std::optional<std::pair<std::string, std::uint32_t>> message;
    if (!view.failure.empty())
      message.emplace(view.failure, kErrorText);
    else if (!view.page_status.error.empty())
      message.emplace(view.page_status.error, kErrorText);
    else if (!view.page_status.ready)
      message.emplace("正在打开…", ui::palette::kMuted);
    else if (status_is_error && !status.empty())
      message.emplace(status, kErrorText);
    if (message) bar.child(ui::text_string(message->first, 12, message->second).id("site-message"));
    page.child(*site_page);
  }
  return ui::column().flex_1().min_h(px(0)).child(std::move(bar)).child(std::move(page));
}

// Counts the frames drawn through this entry point; calls straight to the other overloads are not
// counted.
gui::AnyElement ProductRoot::render(gui::Window& window, Cx& cx) {
  ++render_count;
  return render_window(window, cx);
}

// Chooses what fills the window, the first match winning: members, library, a classroom without
// its own window, the login page, then the signed-in view. The site page is tidied up before any
// of these return, so that step happens on every path. Moving a branch changes which screen covers
// which.
gui::AnyElement ProductRoot::render_window(gui::Window& window, Cx& cx) {
  // The site page lives as long as its route: the native page must not stay over another one.
  if (route.page != Page::Site) site_page.reset();
  // Placed again after this frame's layout.
  if (route.page == Page::Site && site_page)
    cx.update(*site_page, [](site::SitePage& v, site::SitePage::Cx&) { v.clear_placement(); });
  // These three checks come before the sign-in check, so an open members, library or classroom
  // view is shown whether or not an account is signed in.
  if (members) return gui::into_element(whole(gui::into_element(*members)));
  if (library) return gui::into_element(whole(gui::into_element(gui::ViewElement(*library))));
  // A class that has no window of its own shows in this one.
  if (classroom && !class_window) return gui::into_element(whole(gui::into_element(*classroom)));
  // The join form can be opened from the login page too. The page is positioned relative so that
  // absolutely placed children are measured from it.
  if (!signed_in()) {
    gui::Div page = whole(gui::into_element(render_login_page(window, cx))).position_relative();
    if (auto form = render_join_form(cx)) page.child(std::move(*form));
    return gui::into_element(std::move(page));
  }
  // The native page would cover a window overlay: hidden while one is open.
  if (route.page == Page::Site && site_page) {
    // Worked out anew each frame from the same two fields that open the overlays in the view
    // below, so the native page comes back by itself once both are clear. An overlay added to that
    // view needs a place in this condition as well.
    const bool shown = !pending_lesson_entry && !join_form;
    cx.update(*site_page, [shown](site::SitePage& v, site::SitePage::Cx&) { v.shown = shown; });
  }
  return gui::into_element(whole(render(window.viewport_size().width, window, cx)));
}

// Builds the signed-in view from sidebar, header and route body. The width is a parameter, so the
// layout choices further down depend on the number passed in and not on the window itself.
gui::AnyElement ProductRoot::render(float viewport_width, gui::Window& window, Cx& cx) {
  const bool site = route.page == Page::Site;
  gui::Div main = ui::column().flex_1().min_w(px(0)).h_full().child(header_bar(*this, cx));
  // The site page gets a layout of its own without the padding, notices and scrolling box of the
  // other pages.
  if (site)
    main.child(render_site_layout(window, cx));
  else
    main.child(content_column(*this, viewport_width, window, cx));
  // The view handles Tab itself: Tab moves the focus forward, Shift+Tab back, and the event stops
  // here so that no outer handler acts on it again. Other keys pass through untouched. The
  // zero-size child carries the root's focus handle without taking any space in the row.
  gui::Div view = ui::row()
                      .id("product-view")
                      .size_full()
                      .position_relative()
                      .font_family("Segoe UI")
                      .text_color(ui::color(ui::palette::kInk))
                      .key_context("Workbench")
                      .on_key_down([](const gui::KeyDownEvent& e, gui::Window& w, gui::App&) {
                        if (e.keystroke.key != "tab") return;
                        if (e.keystroke.modifiers.shift)
                          w.focus_previous();
                        else
                          w.focus_next();
                        w.stop_propagation();
                      })
                      .child(gui::div().absolute().size(px(0)).track_focus(focus_handle))
                      .child(sidebar_column(*this, cx))
                      .child(std::move(main));
  if (!site) view.bg(ui::color(kPageBackground));
  // Overlays are added after the sidebar and main column because later children are painted on
  // top. If both are open, the join form lies over the prompt.
  if (pending_lesson_entry) view.child(unprepared_prompt(*this, *pending_lesson_entry, cx));
  if (auto form = render_join_form(cx)) view.child(std::move(*form));
  return gui::into_element(std::move(view));
}

// Maps the route to a page body, with the role choosing between the staff and the student version.
// Pages that count as wide need more than 1160: a width of 1160 is still narrow, 1161 is wide.
gui::AnyElement ProductRoot::render_page(float viewport_width, gui::Window& window, Cx& cx) {
  const bool student = role_in_studio() == "student";
  switch (route.page) {
    case Page::Home:
      return gui::into_element(home::render_home_page(*this, viewport_width, cx));
    case Page::Account:
      return gui::into_element(render_account_page(cx));
    case Page::Courses:
      return gui::into_element(render_courses_page(viewport_width > 1160, cx));
    case Page::Course:
      // The same route carries the course id for both roles: a student gets the family course
      // page, everyone else the schedule page.
      if (!student) return gui::into_element(render_schedule_page(route.id, window, cx));
      return render_family_course_page(route.id, cx);
    case Page::Schedule:
      if (!student) return gui::into_element(render_studio_schedule(cx));
      return gui::into_element(family::render_timetable(*this, viewport_width > 1160, cx));
    // Two routes share one screen, so both must stay listed here.
    case Page::Preparations:
    case Page::Materials:
      return gui::into_element(render_preparations_page(cx));
    case Page::Students:
      return render_students_page_frame(viewport_width > 1160, window, cx);
    case Page::Student:
      // A student on this route leaves the switch and gets the empty body at the end.
      if (!student) return render_student_page(viewport_width > 1160, window, cx);
      break;
    case Page::Record:
      // Record, Homework, Personal and Lessons are student pages. For any other role they draw the
      // home page while route itself stays unchanged, so code that reads the route still sees the
      // original page.
      if (!student) return gui::into_element(home::render_home_page(*this, viewport_width, cx));
      return render_family_record_page(viewport_width > 1160, cx);
    case Page::Homework:
      if (!student) return gui::into_element(home::render_home_page(*this, viewport_width, cx));
      return render_family_homework_page(cx);
    case Page::Personal:
      if (!student) return gui::into_element(home::render_home_page(*this, viewport_width, cx));
      return render_personal_page(cx);
    case Page::Lessons:
      if (!student) return gui::into_element(home::render_home_page(*this, viewport_width, cx));
      return render_family_lessons_page(viewport_width, cx);
    default:
      // Routes without a case, Site among them, end in the empty placeholder; the site page is
      // drawn by its own layout and does not come through here.
      break;
  }
  (void)window;
  // The other pages' bodies come with their own screens.
  return gui::into_element(gui::div().id("page-body"));
}

}  // namespace product
