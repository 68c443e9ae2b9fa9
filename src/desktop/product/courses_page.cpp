// The courses page: the studio's courses as cards under a filter and, for staff, a create form;
// beside or above them the signed-in user's next lessons.
#include "desktop/check_support/fault_points.hpp"
#include "desktop/product/course_card.hpp"
#include "desktop/product/courses/filter.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/students/course_filter_menu.hpp"
#include "desktop/product/upcoming_lesson_row.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;
using courses::CourseFilter;

namespace {

// The panel shows at most this many lessons; the rest are reached through its schedule button.
constexpr std::size_t kPanelRows = 6;

// The tests go from the widest cause to the narrowest: no studio, a studio without courses, a
// filter that hides them all. Null means that there are cards to show, and the caller then adds no
// text.
const char* empty_text(const ProductRoot& root, CourseFilter filter, std::size_t shown) {
  if (!root.tenant_id())
    return "尚未加入课程。请老师用你登录的这个邮箱发送邀请，再在这里点击同意。";
  if (root.courses().empty())
    return root.is_staff() ? "还没有课程。点右上角“创建课程”，开始你的第一门课。"
                           : "老师为你安排课程后，会显示在这里。";
  // Reached only with courses present, and All keeps each of them, so the filter here is Archived
  // or Active.
  if (shown == 0)
    return filter == CourseFilter::Archived ? "没有已归档的课程。" : "没有进行中的课程。";
  return nullptr;
}

// An absolutely placed drop-down: an entry sets the filter and closes the menu, a press outside
// only closes it. Both notify the page, through change, and then the root, which draws the menu.
gui::Div filter_menu(ProductRoot& root, Cx& cx) {
  auto close = ui::detail::activation(cx, [](ProductRoot& r, gui::Window&, Cx& c) {
    // With this fault point switched on, an outside press leaves the menu open.
    if (PELU_FAULT("filter-ignores-outside-press")) return;
    courses::change(c, r.courses_page, [](courses::CoursesPage& p) { p.filter_open = false; });
    c.notify();
  });
  gui::Div menu =
      ui::column()
          .id("course-filter-menu")
          .occlude()  // the cards under it take no press
          .w(px(132))
          .padding_y(rems(0.25f))
          .bg(ui::color(ui::palette::kWhite))
          .border(1)
          .border_color(ui::color(ui::palette::kLine))
          .rounded(rems(0.5f))
          .shadow(
              {{{0, 10}, 15, -3, gui::rgba(0x0000001A)}, {{0, 4}, 6, -4, gui::rgba(0x0000001A)}})
          .on_mouse_down_out([close](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
            // Only closes: a press on the filter control must not open it again.
            close(w, a);
            // The filter control toggles filter_open, so this press, passed on after the close,
            // would turn false back into true.
            w.stop_propagation();
          });
  const CourseFilter filter = cx.read(root.courses_page).filter;
  // An entry's id ends in the filter's number, so the ids follow the enum values 0 to 2 and not
  // the labels.
  for (const CourseFilter value : courses::filter_items) {
    const bool current = value == filter;
    menu.child(students::drop_down_entry(
        busy_aware_button(root.busy, "course-filter-" + std::to_string(static_cast<int>(value)), cx,
                          [value](ProductRoot& r, gui::Window&, Cx& c) {
                            courses::change(c, r.courses_page, [value](courses::CoursesPage& p) {
                              p.filter = value;
                              p.filter_open = false;
                            });
                            c.notify();
                          }),
        courses::filter_label(value), current));
  }
  // The offset of 34 puts the menu 2 below the control, which is 32 high. Deferring draws it after
  // the cards, so that they don't cover it.
  return gui::div().absolute().top(px(34)).left(px(0)).w(px(132)).child(
      gui::deferred(std::move(menu)).with_priority(1));
}

// Holds the toggles for the filter menu and, for staff, the create form; the count between them
// covers only the courses that the filter keeps.
gui::Div header_row(ProductRoot& root, std::size_t shown, bool staff, Cx& cx) {
  const courses::CoursesPage& page = cx.read(root.courses_page);
  gui::Div control =
      busy_aware_button(root.busy, "course-filter", cx,
                        [](ProductRoot& r, gui::Window&, Cx& c) {
                          courses::change(c, r.courses_page,
                                          [](auto& p) { p.filter_open = !p.filter_open; });
                          c.notify();
                        })
          .h(px(32))
          .padding_x(rems(0.5f))
          .padding_y(px(0))
          .border_color(ui::color(ui::palette::kLine))
          .flex_row()
          .items_center()
          .child(ui::row()
                     .gap(rems(0.25f))
                     .child(ui::text(courses::filter_label(page.filter), 15, ui::palette::kInk)
                                .font_weight(ui::kSemibold))
                     .child(ui::text("▾", 12, ui::palette::kMuted)));
  // The menu's absolute offsets are taken from this relatively positioned parent, so it stays
  // under the control wherever the row lies.
  gui::Div anchor = gui::div().position_relative().child(std::move(control));
  if (page.filter_open) anchor.child(filter_menu(root, cx));
  gui::Div row =
      ui::row()
          .gap(rems(0.75f))
          .child(std::move(anchor))
          .child(ui::text_string(std::to_string(shown) + " 门课程", 12, ui::palette::kMuted)
                     .id("course-count"))
          .child(gui::div().flex_1());
  if (staff)
    row.child(
        busy_aware_button(root.busy, "course-create", cx,
                          [](ProductRoot& r, gui::Window&, Cx& c) {
                            courses::change(c, r.courses_page,
                                            [](auto& p) { p.create_open = !p.create_open; });
                            c.notify();
                          })
            .h(px(36))
            .padding_x(px(18))
            .padding_y(px(0))
            .rounded_full()
            .border_color(gui::transparent_black())
            .bg(ui::color(0x1F2329))
            .hover([](gui::StyleBuilder& s) { s.bg(ui::color(0x3A3F47)); })
            .flex_row()
            .items_center()
            .child(ui::text(page.create_open ? "收起" : "＋ 创建课程", 13, ui::palette::kWhite)));
  return row;
}

gui::Div create_form(ProductRoot& root, Cx& cx) {
  return ui::row()
      .id("course-create-form")
      .items_end()
      .gap(rems(0.75f))
      .p(rems(1))
      .bg(ui::color(ui::palette::kWhite))
      .border(1)
      .border_color(ui::color(ui::palette::kLine))
      .rounded(rems(0.5f))
      // Enter in the name field submits the form, as the button does.
      .on_key_down(
          [weak = cx.weak_entity()](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
            // Shift with Enter, like the other keys, is left for further handlers.
            if (e.keystroke.key != "enter" || e.keystroke.modifiers.shift) return;
            (void)weak.update(app, [](ProductRoot& r, Cx& c) {
              // The key press does not pass through the gated button, so busy is tested here.
              if (!r.busy) r.request_create_course(c);
            });
            // Enter ends here even while busy, so that nothing further up acts on it.
            w.stop_propagation();
          })
      .child(labeled_field("新课程名称", cx.read(root.courses_page).new_course_title_input)
                 .id("course-title-field")
                 .flex_1())
      .child(
          gated_text_button(root, "create-course", "创建课程", true, cx,
                            [](ProductRoot& r, gui::Window&, Cx& c) { r.request_create_course(c); })
              .h(px(40)));
}

// Lists the first lessons of upcoming in the order given, or a placeholder when there are none.
// When wide, it is a side column of fixed width that does not shrink, ruled off at its left; else
// it takes the width it is given.
gui::Div todo_panel(ProductRoot& root, const std::vector<const control::Lesson*>& upcoming,
                    bool wide, Cx& cx) {
  // Captures nothing, so both schedule buttons below can take a copy of it.
  auto to_schedule = [](ProductRoot& r, gui::Window&, Cx&) {
    r.route = ProductRoute{ProductRoute::Page::Schedule, ""};
  };
  gui::Div panel = ui::column().id("course-todo").gap(rems(1));
  if (wide)
    panel.w(px(272))
        .flex_shrink_0()
        .min_h(px(420))
        .pl(rems(1.5f))
        .border_l(1)
        .border_color(ui::color(ui::palette::kLine));
  panel.child(ui::row()
                  .child(ui::text("近期待办", 15, ui::palette::kInk).font_weight(ui::kSemibold))
                  .child(gui::div().flex_1())
                  .child(gated_text_button(root, "todo-more", "课程表 ›", false, cx, to_schedule)
                             .border_color(ui::color(ui::palette::kLine))));
  for (std::size_t i = 0; i < upcoming.size() && i < kPanelRows; ++i)
    panel.child(courses::upcoming_lesson_row(root, *upcoming[i], cx));
  // With lessons the panel ends here; what follows is the placeholder for an empty list.
  if (!upcoming.empty()) return panel;
  return std::move(panel).child(
      ui::column()
          .id("todo-empty")
          .gap(rems(0.5f))
          .pt(px(wide ? 120 : 8))
          .pb(rems(1))
          .child(gui::div()
                     .size(px(64))
                     .rounded_full()
                     .bg(ui::color(ui::palette::kPale))
                     .flex()
                     .items_center()
                     .justify_center()
                     .child(ui::icon("check").size(px(26)).text_color(
                         ui::color(ui::palette::kAccent))))
          .child(ui::text("暂无待办", 14, ui::palette::kInk))
          .child(ui::text("此处展示即将开始的课次", 12, ui::palette::kMuted))
          .child(gated_text_button(root, "todo-schedule", "前往课程表查看全部 ›", false, cx,
                                   to_schedule)
                     .self_center()
                     .border_color(ui::color(ui::palette::kLine))));
}

}  // namespace

// Matches the courses to the filter once and uses that result for the count, the empty text and
// the cards, so the three agree. The upcoming lessons are likewise read once and serve both the
// cards and the panel.
gui::Div ProductRoot::render_courses_page(bool wide, Cx& cx) {
  const auto upcoming = upcoming_lessons();
  const courses::CoursesPage& page = cx.read(courses_page);
  const auto shown = courses::match_courses(courses(), page.filter);
  const bool staff = is_staff();
  gui::Div column =
      ui::column()
          .id("courses-page")
          .flex_1()
          .min_w(px(0))
          .gap(rems(1.25f))
          .child(ui::text("我的课程", 24, ui::palette::kInk).font_weight(ui::kSemibold))
          .child(header_row(*this, shown.size(), staff, cx));
  // create_open is kept on the page and says nothing of the user's rights, so staff is tested as
  // well.
  if (page.create_open && staff) column.child(create_form(*this, cx));
  if (const char* text = empty_text(*this, page.filter, shown.size()))
    column.child(ui::text(text, 14, ui::palette::kMuted).id("courses-empty"));
  gui::Div grid = ui::row().id("course-grid").flex_wrap().items_start().gap(rems(1.25f));
  for (const control::Course* course : shown) {
    // The first match counts as the next lesson, so upcoming must come ordered by start. If its
    // second and third entries belong to this course, the card gets the second; a course without
    // any entry passes null.
    const control::Lesson* next = nullptr;
    for (const control::Lesson* lesson : upcoming)
      if (lesson->course_id == course->id) {
        next = lesson;
        break;
      }
    grid.child(presentation::course_card(*this, *course, next, cx));
  }
  // The grid is added even when empty; the text above then stands in for the cards.
  column.child(std::move(grid));
  gui::Div panel = todo_panel(*this, upcoming, wide, cx);
  // The column grows into the width that the fixed panel leaves; in the narrow layout the panel
  // goes in first.
  if (wide)
    return ui::row()
        .items_start()
        .gap(rems(1.75f))
        .child(std::move(column))
        .child(std::move(panel));
  return ui::column().gap(rems(1.5f)).child(std::move(panel)).child(std::move(column));
}

}  // namespace product
