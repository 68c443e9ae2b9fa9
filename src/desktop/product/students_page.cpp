// The students page: built afresh at every render from the loaded roster, the page's settings
// and the clock; it keeps nothing of its own.
#include "desktop/product/students_page.hpp"

#include <algorithm>

#include "desktop/product/lesson_times.hpp"
#include "desktop/product/student_alerts.hpp"
#include "desktop/product/student_pieces.hpp"
#include "desktop/product/students/count_cards.hpp"
#include "desktop/product/students/overview.hpp"
#include "desktop/product/students/table.hpp"
#include "desktop/product/students/week.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::students {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;
using model::service::Roster;

namespace {

// One status filter and its caption. The caption also forms the button's element id, so captions
// must differ from one another.
struct Chip {
  StudentFilter value;
  const char* label;
};
// The chips are laid out in this order.
constexpr Chip kChips[] = {{StudentFilter::All, "全部"},
                           {StudentFilter::ToReview, "待批改"},
                           {StudentFilter::NotHandedIn, "作业没交"},
                           {StudentFilter::ClassThisWeek, "本周有课"}};

// Changes the roster page's settings; the root, observing it, draws again.
template <class F>
void change_page(ProductRoot& r, Cx& c, F&& f) {
  // The change runs inside the entity's update and is followed by the page's own notify. That
  // notify reaches the observation set in ProductRoot::renew_pages, which in turn notifies the
  // root; a change made without it would not show until something else caused a render.
  c.update(r.students_page, [&](StudentsPage& p, StudentsPage::Cx& pc) {
    f(p);
    pc.notify();
  });
}

const StudentsPage& page_of(const ProductRoot& root, const Cx& cx) {
  return cx.read(root.students_page);
}

// Serves both the closed button and the menu's entries, so the two wordings cannot drift apart.
const char* sort_label(StudentSort sort) {
  return sort == StudentSort::Name ? "按名字排" : "按下次上课排";
}

// The headline count comes from the week's figures, while the line of names comes from the review
// queue, with a hint in its place when the queue is empty.
gui::Div review_panel(ProductRoot& root, const Roster& roster, const WeekFigures& figures, Cx& cx) {
  const auto queue = review_queue(roster);
  const std::string names =
      queue.empty() ? std::string("学生交了作业，会显示在这里") : review_queue_labels(queue);
  gui::Div panel =
      ui::notice_panel(ui::row().id("students-review").items_center())
          .child(ui::icon("pen").size(px(28)).text_color(ui::color(ui::palette::kAccent)))
          .child(
              ui::column()
                  .flex_1()
                  .min_w(px(0))
                  .gap(rems(0.25f))
                  .child(ui::text("待批改", 11, ui::palette::kAccent))
                  .child(ui::text_string(figures.to_review > 0
                                             ? std::to_string(figures.to_review) + " 份作业等你批改"
                                             : std::string("没有等你批改的作业"),
                                         18, ui::palette::kInk))
                  .child(ui::text_string(names, 11, ui::palette::kMuted).min_w(px(0)).truncate()));
  // The button appears only when there is work to review. It changes the status filter alone: a
  // chosen course, a search text and the sort order stay in force, so the table may list fewer
  // students than the headline suggests.
  if (figures.to_review > 0)
    panel.child(gated_text_button(
        root, "students-review-all", "去批改", true, cx, [](ProductRoot& r, gui::Window&, Cx& c) {
          change_page(r, c, [](StudentsPage& p) { p.filter = StudentFilter::ToReview; });
        }));
  return panel;
}

gui::Div detail_line(std::string text) {
  return ui::text_string(std::move(text), 11, ui::palette::kMuted).mt(rems(0.5f));
}

// Builds three equal-height cards from two sources: class counts are read straight from the
// roster's week, homework and literacy from the computed figures. The date label is left out when
// the roster's `since` lies outside the calendar.
gui::Div week_block(const Roster& roster, const WeekFigures& figures) {
  gui::Div header = ui::section_header("本周");
  if (auto label = week_label(roster.since))
    header.child(ui::text_string(std::move(*label), 11, ui::palette::kMuted));
  gui::Div classes =
      stat_card("calendar", "上课")
          .child(stat_value(std::to_string(roster.week.classes), "节"))
          .child(detail_line("到课 " + std::to_string(roster.week.attended) + " 人次 · 缺课 " +
                             std::to_string(roster.week.missed) + " 人次"));
  gui::Div homework = stat_card("file", "作业");
  // With homework given, the card reads as a fraction: 3 handed in of 5 given shows "3 / 5 交了".
  // With none given it shows a plain "0 份" in place of "0 / 0".
  if (figures.given > 0)
    homework.child(
        ui::row()
            .mt(rems(0.75f))
            .items_baseline()
            .gap(rems(0.25f))
            .child(ui::text_string(std::to_string(figures.handed_in), 28, ui::palette::kInk)
                       .font_weight(ui::kSemibold))
            .child(ui::text_string("/ " + std::to_string(figures.given), 15, ui::palette::kMuted))
            .child(ui::text("交了", 13, ui::palette::kInk)));
  else
    homework.child(stat_value("0", "份"));
  homework.child(detail_line(homework_detail(figures)));
  gui::Div literacy = stat_card("book", "认字")
                          .child(stat_value(std::to_string(figures.new_stable), "个字新认稳"))
                          .child(detail_line(literacy_detail(figures)));
  return ui::column()
      .id("students-week")
      .child(std::move(header))
      .child(ui::row()
                 .items_stretch()
                 .gap(rems(1))
                 .child(std::move(classes).id("students-week-classes"))
                 .child(std::move(homework).id("students-week-homework"))
                 .child(std::move(literacy).id("students-week-literacy")));
}

// A button that opens or closes one of the page's menus. The `menu` argument also picks the look:
// the course button gets wider padding and darker text than the sort button. Long labels are cut
// off at 216 px, so a course title cannot push the header apart.
gui::Div menu_button(ProductRoot& root, gui::ElementId id, std::string label, float height,
                     float label_size, StudentsMenu menu, Cx& cx) {
  return busy_aware_button(root.busy, std::move(id), cx,
                           [menu](ProductRoot& r, gui::Window&, Cx& c) {
                             change_page(r, c, [menu](StudentsPage& p) {
                               // Acts as a toggle. The page holds a single `menu` value, so
                               // opening one menu closes the other: with Sort open, a click on the
                               // course button gives Course, and a second click gives Closed.
                               p.menu = p.menu == menu ? StudentsMenu::Closed : menu;
                             });
                             c.notify();
                           })
      .h(px(height))
      .padding_x(rems(menu == StudentsMenu::Course ? 0.75f : 0.5f))
      .padding_y(px(0))
      .flex_row()
      .items_center()
      .gap(rems(0.25f))
      .child(ui::text_string(std::move(label), label_size,
                             menu == StudentsMenu::Course ? ui::palette::kInk : ui::palette::kMuted)
                 .max_w(px(216))
                 .min_w(px(0))
                 .truncate())
      .child(ui::text("▾", 11, ui::palette::kMuted));
}

// Handed to both menus as their closing callback. It leaves the filter and the sort order as they
// were.
void close_menu(ProductRoot& r, gui::Window&, Cx& c) {
  change_page(r, c, [](StudentsPage& p) { p.menu = StudentsMenu::Closed; });
  c.notify();
}

// The button is built at each render and the menu only while the page's `menu` says Course. The
// anchor is positioned relative so that the menu can be placed against the button and not against
// the whole page.
gui::Div course_filter(ProductRoot& root,
                       const std::vector<std::pair<std::string, std::string>>& choices, Cx& cx) {
  const StudentsPage& page = page_of(root, cx);
  std::string label = "全部课程";
  for (const auto& [id, title] : choices)
    if (page.course_id && *page.course_id == id) label = title;
  gui::Div anchor = gui::div().position_relative().child(ui::card(
      menu_button(root, "students-course", std::move(label), 38, 13, StudentsMenu::Course, cx)));
  if (page.menu == StudentsMenu::Course) {
    // The entry for all courses has an empty id, and it is the chosen one when the page has no
    // course id. course_filter_items does not add it, so it has to be put in front here.
    std::vector<CourseFilterItem> items{{"", "全部课程", !page.course_id}};
    for (CourseFilterItem& item : course_filter_items(choices, page))
      items.push_back(std::move(item));
    anchor.child(course_filter_menu(
        items, false, root.busy, cx,
        [](ProductRoot& r, const std::string& id, gui::Window&, Cx& c) {
          change_page(r, c, [&](StudentsPage& p) {
            // Turns the empty id of the first entry back into "no course". Storing the empty
            // string itself would make the filter look for a course whose id is "".
            p.course_id = id.empty() ? std::nullopt : std::optional<std::string>(id);
            p.menu = StudentsMenu::Closed;
          });
          c.notify();
        },
        close_menu));
  }
  return anchor;
}

// Returns the bare button while the menu is closed; otherwise it hangs a two-entry panel under it,
// with the current order marked. Choosing an entry sets the order and closes the menu in the same
// update, so no render falls between the two.
gui::Div sort_control(ProductRoot& root, Cx& cx) {
  const StudentsPage& page = page_of(root, cx);
  gui::Div anchor = gui::div().position_relative().child(
      menu_button(root, "students-sort", sort_label(page.sort), 30, 12, StudentsMenu::Sort, cx));
  if (page.menu != StudentsMenu::Sort) return anchor;
  gui::Div menu = drop_down_panel("students-sort-menu", 150, cx, close_menu);
  for (const StudentSort value : {StudentSort::NextLesson, StudentSort::Name})
    menu.child(drop_down_entry(
        busy_aware_button(root.busy, "students-sort-" + std::to_string(static_cast<int>(value)), cx,
                          [value](ProductRoot& r, gui::Window&, Cx& c) {
                            change_page(r, c, [value](StudentsPage& p) {
                              p.sort = value;
                              p.menu = StudentsMenu::Closed;
                            });
                            c.notify();
                          }),
        sort_label(value), value == page.sort));
  // The button is 30 px high, so a top of 34 px leaves a gap of 4 px below it. Aligning to the
  // right edge makes the 150 px panel grow leftwards, as this control sits at the right end of its
  // row. Absolute placement keeps the open menu from moving the table down.
  return std::move(anchor).child(gui::div().absolute().top(px(34)).right(px(0)).w(px(150)).child(
      gui::deferred(std::move(menu)).with_priority(1)));
}

// A chip is active when its value equals the page's filter, and then its colours are inverted. The
// count is passed in ready-made, so drawing a chip does not walk the roster. Clicking the active
// chip sets the same filter again; it does not switch back to the first one.
gui::Div status_chip(ProductRoot& root, const Chip& chip, std::size_t count, Cx& cx) {
  const bool active = chip.value == page_of(root, cx).filter;
  gui::Div b =
      busy_aware_button(root.busy, std::string("students-filter-") + chip.label, cx,
                        [value = chip.value](ProductRoot& r, gui::Window&, Cx& c) {
                          change_page(r, c, [value](StudentsPage& p) { p.filter = value; });
                          c.notify();
                        })
          .h(px(30))
          .padding_x(rems(0.75f))
          .padding_y(px(0))
          .flex_row()
          .items_center()
          .gap(rems(0.25f))
          .rounded_full()
          .border(1)
          .border_color(ui::color(active ? ui::palette::kAccent : ui::palette::kLine))
          .bg(ui::color(active ? ui::palette::kAccent : ui::palette::kWhite))
          .child(ui::text(chip.label, 12, active ? ui::palette::kWhite : ui::palette::kInk))
          .child(
              ui::text_string(std::to_string(count), 12, active ? 0xDCE7F1 : ui::palette::kMuted));
  // Only inactive chips get the hover background: on the active one the pale colour would replace
  // the accent behind its white text and make it hard to read.
  if (!active) b.hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kPale)); });
  return b;
}

// Tells two kinds of emptiness apart. A roster that has students means that the filters hid them
// all; a roster without any gets a text by role, where a teacher is told how to invite students.
const char* empty_table_text(const Roster& roster, std::string_view role) {
  if (!roster.students.empty()) return "没有符合条件的学生。";
  return role == "teacher" ? "你教的课里还没有学生。在「我的课程」里打开一门课，邀请学生加入。"
                           : "工作室里还没有学生。";
}

// Only the rows in view are built: a studio may hold hundreds of students. The rows scroll
// inside the table, which is as high as its rows up to a screenful.
gui::AnyElement table_rows(ProductRoot& root, const Roster& roster,
                           const std::vector<const model::service::RosterStudent*>& shown,
                           std::int64_t now_ms, Cx& cx) {
  constexpr float kMaxHeight = 620;
  // The measured heights live in the page, not in this function, so they outlast the render. They
  // are reset only when the number of rows changes; resetting at each render would throw the
  // measurements away every time.
  const std::shared_ptr<gui::ListHeights> heights = page_of(root, cx).row_heights;
  if (heights->size() != shown.size()) heights->reset(shown.size());
  float height = 0;
  // Adds up row heights only until they reach the limit, so a long roster costs no more than a
  // screenful here. With rows of 60 px, three rows give 180; with twenty, the loop stops after
  // eleven at 660 and the min below makes it 620.
  for (std::size_t i = 0; i < shown.size() && height < kMaxHeight; ++i)
    height += heights->height(i);
  // Positions in the roster, checked as each row is built after this render: no pointer into
  // the slot's roster is held past it.
  auto rows = std::make_shared<std::vector<std::size_t>>();
  rows->reserve(shown.size());
  // Subtracting the start of the array turns a pointer into an index, which is valid only because
  // `shown` points into this same roster's `students`. The filtered and sorted order is kept:
  // pointers to students 4 and 0 become 4, 0.
  for (const auto* s : shown) rows->push_back(static_cast<std::size_t>(s - roster.students.data()));
  // A weak handle, so that the list's callback does not keep the root alive. If the root is gone,
  // the update does not run and the callback returns an empty list.
  gui::WeakEntity<ProductRoot> weak = cx.weak_entity();
  return gui::into_element(
      gui::list(
          "students-rows", rows->size(), heights,
          [weak, rows, now_ms](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
            std::vector<gui::AnyElement> out;
            (void)weak.update(app, [&](ProductRoot& r, Cx& c) {
              // The roster is fetched again each time rows are built, because a load or a change
              // of sign-in may have replaced it since the render. A position that no longer exists
              // gets a blank element instead, so the list still receives one element for each
              // position it asked for.
              const auto data = r.students_data(app);
              const Roster* current = data && *data ? **data : nullptr;
              for (std::size_t i = begin; i < end && i < rows->size(); ++i)
                if (current && (*rows)[i] < current->students.size())
                  out.push_back(
                      gui::into_element(student_row(r, current->students[(*rows)[i]], now_ms, c)));
                else
                  out.push_back(gui::into_element(gui::div()));
            });
            return out;
          })
          .h(px(std::min(height, kMaxHeight))));
}

gui::Div table(ProductRoot& root, const Roster& roster,
               const std::vector<const model::service::RosterStudent*>& shown,
               std::string_view role, std::int64_t now_ms, Cx& cx) {
  // The rows never shrink below 660 px; in a narrower window the card around them scrolls
  // sideways. The header is part of the same column, so it moves along with the cells under it.
  // Vertical scrolling belongs to the list inside, which leaves the header in place.
  gui::Div rows = ui::column().min_w(px(660)).w_full();
  // Titles and weights pair up by position, six of each, so adding a column means changing both
  // lists. The weights add up to 8.0, which makes the name column's share 2.6 of 8, the widest.
  rows.child(ui::row()
                 .gap(rems(0.75f))
                 .padding_x(rems(1.25f))
                 .padding_y(rems(0.75f))
                 .border_b(1)
                 .border_color(ui::color(ui::palette::kLine))
                 .child(weighted_header_cells(
                     {"学生", "下次上课", "上次上课", "作业", "认字\u3000稳 / 测过", "星星"},
                     {2.6f, 1.1f, 1.0f, 1.2f, 1.5f, 0.6f}))
                 .child(gui::div().w(px(16)).flex_shrink_0()));
  if (shown.empty())
    rows.child(ui::text(empty_table_text(roster, role), 13, ui::palette::kMuted)
                   .id("students-empty")
                   .text_center()
                   .padding_y(px(28))
                   .padding_x(rems(1.25f)));
  else
    rows.child(table_rows(root, roster, shown, now_ms, cx));
  return ui::card(
      gui::div().id("students-table").w_full().overflow_x_scroll().child(std::move(rows)));
}

gui::Div alert_row(ProductRoot& root, const AlertItem& item, Cx& cx) {
  // Indexed by the numeric value of the action's kind, so the captions must follow the order of
  // that enum and there must be one for each of its values. A new kind without a caption here
  // would read past the array.
  static constexpr const char* kButtons[] = {"批改", "查看", "查看", "布置复习", "排课"};
  gui::Div texts = ui::column().flex_1().min_w(px(0)).gap(px(2)).child(
      ui::text_string(item.display_name, 13, ui::palette::kInk)
          .font_weight(ui::kSemibold)
          .min_w(px(0))
          .truncate());
  for (const std::string& text : item.texts)
    texts.child(ui::text_string(text, 11, ui::palette::kMuted));
  return ui::row()
      .id("students-alert")
      .items_start()
      .gap(rems(0.5f))
      .padding_y(rems(0.5f))
      .child(avatar(item.user_id, item.display_name, 28))
      .child(std::move(texts))
      .child(gated_text_button(root, "students-alert-" + item.user_id,
                               kButtons[static_cast<int>(item.action.kind)], false, cx,
                               [action = item.action](ProductRoot& r, gui::Window&, Cx& c) {
                                 // The action is captured by value, since the click comes long
                                 // after the reference to the item has ended.
                                 r.open_student_alert(action, c);
                               })
                 .flex_shrink_0());
}

// The course title is found by id among the root's courses and stays empty when there is no match;
// the lesson is still listed.
gui::Div today_lesson_row(ProductRoot& root, const control::Lesson& lesson) {
  std::string course;
  for (const control::Course& c : root.courses())
    if (c.id == lesson.course_id) course = c.title;
  const auto start = home::parse_local_time(lesson.starts_at);
  const auto end = home::parse_local_time(lesson.ends_at);
  // Falls back in steps: with both times readable it shows the range, with only the start readable
  // just that time, such as "09:05", and otherwise the stored text unchanged.
  std::string when = start && end ? time_range_text(*start, *end)
                     : start      ? format_local(*start, "%H:%M")
                                  : lesson.starts_at;
  return ui::row()
      .id("students-today-" + lesson.id)
      .gap(rems(0.75f))
      .padding_y(rems(0.5f))
      .border_b(1)
      .border_color(ui::color(0xEEF2F6))
      .child(ui::text_string(std::move(when), 12, ui::palette::kAccent).flex_shrink_0())
      .child(
          ui::column()
              .flex_1()
              .min_w(px(0))
              .child(ui::text_string(lesson.title, 13, ui::palette::kInk).min_w(px(0)).truncate())
              .child(ui::text_string(std::move(course), 11, ui::palette::kMuted)
                         .min_w(px(0))
                         .truncate()));
}

// Every student of the roster needing attention, most urgent reason first (stable).
std::vector<AlertItem> attention_items(const ProductRoot& root, const Roster& roster) {
  // Without a signed-in user the id is empty; the list is still built.
  const std::string user_id = root.user() ? root.user()->id : std::string();
  std::vector<AlertItem> items;
  for (const auto& s : roster.students)
    if (auto item = student_alerts(s, root.courses(), user_id)) items.push_back(std::move(*item));
  // The enum's numeric order is the order of urgency, so moving its values would reorder this list
  // as well as the button captions in alert_row. Kinds 3, 0, 3 come out as 0, 3, 3, with the two
  // equal ones still in roster order.
  std::ranges::stable_sort(items, [](const AlertItem& a, const AlertItem& b) {
    return static_cast<int>(a.action.kind) < static_cast<int>(b.action.kind);
  });
  return items;
}

// The entries in view only, as high as they are up to a screenful.
gui::AnyElement alert_list(ProductRoot& root, std::vector<AlertItem> items, Cx& cx) {
  // Sized in the same way as table_rows, with a lower limit and a separate set of heights, so that
  // a change in one list does not reset the other.
  constexpr float kMaxHeight = 560;
  const std::shared_ptr<gui::ListHeights> heights = page_of(root, cx).alert_heights;
  if (heights->size() != items.size()) heights->reset(items.size());
  float height = 0;
  for (std::size_t i = 0; i < items.size() && height < kMaxHeight; ++i)
    height += heights->height(i);
  // The callback runs after this function has returned, so it shares ownership of the items.
  // Unlike the table, it keeps the items themselves and not positions: they were worked out for
  // this render and are not stored in the page.
  auto shared = std::make_shared<std::vector<AlertItem>>(std::move(items));
  gui::WeakEntity<ProductRoot> weak = cx.weak_entity();
  return gui::into_element(
      gui::list("students-alerts", shared->size(), heights,
                [weak, shared](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
                  std::vector<gui::AnyElement> out;
                  (void)weak.update(app, [&](ProductRoot& r, Cx& c) {
                    for (std::size_t i = begin; i < end && i < shared->size(); ++i)
                      out.push_back(gui::into_element(alert_row(r, (*shared)[i], c)));
                  });
                  return out;
                })
          .h(px(std::min(height, kMaxHeight))));
}

// Stacks the students needing attention above today's lessons. Each part keeps its heading when it
// has nothing to list and shows a short sentence instead; the count badge is dropped at zero.
gui::Div side_column(ProductRoot& root, const Roster& roster, std::int64_t now_ms, Cx& cx) {
  std::vector<AlertItem> items = attention_items(root, roster);
  gui::Div attention = ui::column().id("students-attention").gap(rems(0.25f));
  gui::Div head =
      ui::row()
          .gap(rems(0.5f))
          .mb(rems(0.5f))
          .child(ui::text("需要留意", 16, ui::palette::kInk).font_weight(ui::kSemibold));
  if (!items.empty()) head.child(ui::badge_string(std::to_string(items.size())));
  attention.child(std::move(head));
  if (items.empty())
    attention.child(ui::text("眼下没有要留意的。", 12, ui::palette::kMuted));
  else
    attention.child(alert_list(root, std::move(items), cx));

  // These pointers are borrowed from the root's lessons. They are used up while the rows below are
  // built, and each row copies the texts it needs.
  const auto today = lessons_on_date(root.upcoming_lessons(), now_ms);
  gui::Div lessons =
      ui::column()
          .id("students-today")
          .gap(rems(0.25f))
          .child(ui::row()
                     .child(ui::text("今天的课", 16, ui::palette::kInk).font_weight(ui::kSemibold))
                     .child(gui::div().flex_1())
                     .child(gated_text_button(root, "students-schedule", "课程表 ›", false, cx,
                                              [](ProductRoot& r, gui::Window&, Cx& c) {
                                                r.open_schedule_this_month(c);
                                              })))
          .child(ui::text_string(month_day_text(now_ms), 11, ui::palette::kMuted));
  if (today.empty())
    lessons.child(ui::text("今天没有课。", 12, ui::palette::kMuted).mt(rems(0.5f)));
  for (const control::Lesson* lesson : today) lessons.child(today_lesson_row(root, *lesson));
  return ui::column()
      .id("students-side")
      .gap(rems(2))
      .child(std::move(attention))
      .child(std::move(lessons));
}

}  // namespace

// The retry action is a parameter, so the card does not need to know which load failed. The error
// is copied into the text and the callback is moved into the button's handler, so neither has to
// outlive the call.
gui::Div failure_card(ProductRoot& root, std::string_view error, Cx& cx,
                      std::function<void(ProductRoot&, Cx&)> retry) {
  return ui::row()
      .id("students-failure")
      .items_center()
      .gap(rems(0.75f))
      .p(rems(0.75f))
      .rounded(rems(0.375f))
      .bg(ui::color(0xFBECEA))
      .child(ui::text_string("读不到：" + std::string(error), 12, 0xB74444).flex_1().min_w(px(0)))
      .child(gated_text_button(
          root, "students-retry", "重试", false, cx,
          [retry = std::move(retry)](ProductRoot& r, gui::Window&, Cx& c) { retry(r, c); }));
}

// Keeps the order of `courses` and marks the one equal to the page's course id. With no course
// chosen, none is marked.
std::vector<CourseFilterItem> course_filter_items(
    const std::vector<std::pair<std::string, std::string>>& courses, const StudentsPage& page) {
  std::vector<CourseFilterItem> items;
  for (const auto& [id, name] : courses)
    items.push_back({id, name, page.course_id && *page.course_id == id});
  return items;
}

// Picks the lessons that start on the local date of `now_ms`, in the order given. One that began
// at 23:30 yesterday and runs past midnight is left out, as is one whose start cannot be read. The
// pointers returned are those passed in, so the lessons must outlive the result.
std::vector<const control::Lesson*> lessons_on_date(
    const std::vector<const control::Lesson*>& upcoming, std::int64_t now_ms) {
  const auto today = local_date(now_ms);
  std::vector<const control::Lesson*> on_date;
  if (!today) return on_date;
  for (const control::Lesson* lesson : upcoming) {
    const auto start = home::parse_local_time(lesson->starts_at);
    if (start && start->date() == *today) on_date.push_back(lesson);
  }
  return on_date;
}

// The early return for a missing user is needed because the title further down dereferences
// root.user(). The clock is read once and passed on, so that the table and the list of today's
// lessons agree on the date even when a render falls at midnight.
gui::Div render_students_page(ProductRoot& root, const Roster& roster, bool wide, Cx& cx) {
  if (!root.user()) return gui::div();
  const std::int64_t now_ms = root.clock->unix_ms();
  const std::string role = root.role_in_studio();
  // The week is taken from the roster's own `since` and not from the clock, so the figures and
  // filters stay with the week the roster was loaded for until it is loaded again.
  const WeekWindow week = week_window(roster.since);
  const WeekFigures figures = week_figures(roster);
  const auto choices = course_choices(roster);
  const StudentsPage& page = page_of(root, cx);
  const TableQuery query{page.course_id, page.filter, search_key(cx.read(page.search_input).text()),
                         page.sort};
  // Folded names are needed only for a search, so an empty query passes null and skips the work.
  // Otherwise they come from the page's `name_folds`, asked for under a text such as "u1/t1#3":
  // the slot's key, then its stored() value, which ties them to one particular roster.
  const std::vector<std::string>* folded =
      query.search.empty()
          ? nullptr
          : &page.name_folds.of(
                roster, page.roster_slot.key() + "#" + std::to_string(page.roster_slot.stored()));
  // The result holds pointers into `roster.students`. The table relies on this to turn them into
  // positions, so a copied roster must not be used here.
  const auto shown = shown_students(roster, query, week, folded);

  gui::Div search = gui::div().id("students-search").w(px(200)).child(page.search_input);
  gui::Div list_header = ui::section_header("全部学生")
                             .items_center()
                             .child(std::move(search))
                             .child(course_filter(root, choices, cx));
  gui::Div chips = ui::row().flex_wrap().gap(rems(0.5f)).id("students-chips");
  // Each count takes in the chosen course and the chip's own status, but neither the search text
  // nor the active filter. A chip thus tells how many students a click would list with an empty
  // search box.
  for (const Chip& chip : kChips)
    chips.child(status_chip(root, chip, chip_count(roster, page.course_id, chip.value, week), cx));
  chips.child(gui::div().flex_1()).child(sort_control(root, cx));

  gui::Div legend = ui::row().id("students-legend").flex_wrap().gap(rems(1)).mt(rems(0.75f));
  for (gui::AnyElement& entry : ui::color_legend({{{0x2E9E5B, "稳"},
                                                   {0xD4B43A, "刚会"},
                                                   {0x3B82F6, "该复习"},
                                                   {0xE0433C, "没学会"},
                                                   {0xE3E8EE, "还没测"}}}))
    legend.child(std::move(entry));

  gui::Div main =
      ui::column()
          .id("students-page")
          .flex_1()
          .min_w(px(0))
          .child(ui::page_title("我的学生", students_subtitle(role, root.courses(), root.user()->id,
                                                              roster.students.size())))
          .child(review_panel(root, roster, figures, cx))
          .child(week_block(roster, figures))
          .child(std::move(list_header))
          .child(std::move(chips).mb(rems(0.75f)))
          .child(table(root, roster, shown, role, now_ms, cx))
          .child(std::move(legend));
  gui::Div side = side_column(root, roster, now_ms, cx);
  // When wide, the side column stands to the right in a panel, and the main part takes the
  // remaining width. Otherwise it goes below the table, set off by a top border. Both branches
  // move the same two parts, so only the frame around them differs.
  if (wide)
    return ui::row()
        .items_start()
        .gap(rems(1.75f))
        .child(std::move(main))
        .child(ui::side_panel(std::move(side)));
  return ui::column()
      .child(std::move(main))
      .child(std::move(side)
                 .mt(rems(2))
                 .pt(rems(1.5f))
                 .border_t(1)
                 .border_color(ui::color(ui::palette::kLine)));
}

}  // namespace product

namespace product {

// Chooses between three states: no value yet shows the loading text, a value holding an error
// shows the failure card with a retry, and a loaded roster shows the page. The order of the checks
// matters, since the second one dereferences what the first has tested.
gui::AnyElement ProductRoot::render_students_page_frame(bool wide, gui::Window&, Cx& cx) {
  namespace ui = workspace::ui;
  using gui::px;
  using gui::rems;
  const auto shown = students_data(cx.app());
  if (!shown)
    return gui::into_element(ui::column()
                                 .id("students-loading")
                                 .mb(rems(1.5f))
                                 .child(ui::heading("我的学生"))
                                 .child(ui::text("正在读取学生…", 13, ui::palette::kMuted)));
  if (!*shown)
    return gui::into_element(
        ui::column()
            .id("students-failed")
            .child(ui::heading("我的学生").mb(rems(1.5f)))
            .child(students::failure_card(*this, shown->error(), cx,
                                          [](ProductRoot& r, Cx& c) { r.load_students(c); })));
  // The three stars open the optional, then the load's result, then the pointer to the roster. The
  // first two were checked above, and the roster is only borrowed for this render.
  return gui::into_element(students::render_students_page(*this, ***shown, wide, cx));
}

}  // namespace product
