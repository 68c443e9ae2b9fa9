/*
 * Builds the home page in two steps: the root's lessons and courses are first condensed into a
 * summary, then the cards and panels are drawn from it. The upcoming lessons drive most of the
 * summary: the first becomes the next-lesson card, their order ranks the courses, and those up to
 * the week's end fill the side panel. Clicks change the root's route or call one of its methods,
 * and the next render starts again from a new summary. Since summaries are short-lived, click
 * handlers hold copies of ids and lessons, not pointers into them.
 */
#include "desktop/product/home_page.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/base/rfc3339.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/login/pictures.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::home {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

namespace {

// The result points into the root's course list, or is null for an unknown id. Use it within the
// current render only; click handlers keep the id and look the course up again.
const control::Course* course_of(const ProductRoot& root, const std::string& id) {
  for (const control::Course& c : root.courses())
    if (c.id == id) return &c;
  return nullptr;
}

// The user is tested first because there is none while signed out, and the search dereferences it.
bool lists_user(const control::Course& course, const ProductRoot& root) {
  return root.user() &&
         std::ranges::find(course.teacher_ids, root.user()->id) != course.teacher_ids.end();
}

// Whole minutes between start and end, with the rest dropped: 59 seconds give 0. An end before the
// start gives a negative number or 0, and the card then shows no length.
std::int64_t lesson_minutes(const control::Lesson& lesson) {
  const auto start = base::rfc3339::parse(lesson.starts_at);
  const auto end = base::rfc3339::parse(lesson.ends_at);
  if (!start || !end) return 0;
  // RFC 3339 years stop at 9999: whole seconds apart fit easily, truncated toward zero.
  std::int64_t seconds = end->seconds - start->seconds;
  const std::int64_t nanos = static_cast<std::int64_t>(end->nanos) - start->nanos;
  // Takes back a second that is not complete. From 10.5 s to 70.0 s the whole seconds differ by 60
  // but the nanoseconds by minus half a second, so 59 remain and the result is 0 minutes.
  if (seconds > 0 && nanos < 0) --seconds;
  // The mirror case, for an end before the start: from 70.0 s to 10.5 s, -60 becomes -59.
  if (seconds < 0 && nanos > 0) ++seconds;
  return seconds / 60;
}

// A plain or filled text button, inert and dimmed while a task runs; action(root, cx).
template <class F>
gui::Div page_button(const ProductRoot& root, std::string id, const char* label, bool filled,
                     Cx& cx, F action) {
  return gated_text_button(
      root, std::move(id), label, filled, cx,
      [action = std::move(action)](ProductRoot& r, gui::Window&, Cx& c) mutable { action(r, c); });
}

// A whole element that answers a click like a button; dimmed while busy.
template <class F>
gui::Div clickable(const ProductRoot& root, std::string id, gui::Div body, Cx& cx, F action) {
  gui::Div shell =
      ui::button_shell(std::move(id), cx,
                       [action = std::move(action)](ProductRoot& r, gui::Window&, Cx& c) mutable {
                         // Tested again at the click, because a task may have started since this
                         // element was drawn as active.
                         if (r.busy) return;
                         action(r, c);
                         // Redraws after the action, so actions given to this helper need only
                         // change the root's state.
                         c.notify();
                       })
          .p(px(0))
          .border_color(gui::transparent_black())
          .child(std::move(body));
  // Changes the look only; the test inside the click handler is what stops the action.
  if (root.busy) shell.opacity(kDisabledOpacity).cursor(gui::Cursor::Arrow);
  return shell;
}

// Picks the icon name and badge text by the kind of material. A kind not listed here is shown as a
// picture, so a new kind needs its own line to look different.
std::pair<const char*, const char*> kind_look(const std::string& kind) {
  if (kind == "pdf") return {"file", "PDF"};
  if (kind == "web_link") return {"globe", "网页"};
  if (kind == "video") return {"play", "视频"};
  if (kind == "web_package") return {"folder", "课件"};
  if (kind == "presentation") return {"slides", "课件"};
  return {"image", "图片"};
}

gui::Div next_lesson_card(ProductRoot& root, const HomeSummary& summary, Cx& cx) {
  gui::Div line = ui::row().gap(rems(1)).child(
      ui::icon("calendar").size(px(28)).text_color(ui::color(ui::palette::kAccent)));
  gui::Div texts = ui::column().flex_1().min_w(px(0)).gap(rems(0.25f));
  if (const auto& next = summary.next_lesson) {
    // The length is added only when it is positive. A lesson whose times do not parse has 0
    // minutes and shows its bare title.
    const std::string title =
        next->minutes > 0 ? next->lesson.title + "\u3000" + std::to_string(next->minutes) + " 分钟"
                          : next->lesson.title;
    texts.child(ui::text_string(next->heading, 11, ui::palette::kAccent))
        .child(ui::text_string(next->course_title, 18, ui::palette::kInk))
        .child(ui::text_string(title, 11, ui::palette::kMuted));
    line.child(std::move(texts));
    // Preparing is offered to the course's teacher alone, while the enter button below is there
    // for both sides.
    if (next->teaches)
      line.child(page_button(root, "home-prepare", "备课", false, cx,
                             [id = next->lesson.course_id](ProductRoot& r, Cx&) {
                               r.route = ProductRoute{Page::Course, id};
                             })
                     .self_center());
    // The lesson is copied into the handler, because the summary it comes from is gone by the time
    // of the click.
    line.child(page_button(root, "home-enter", "进入教室", true, cx,
                           [lesson = next->lesson, teaches = next->teaches](ProductRoot& r, Cx& c) {
                             r.enter_lesson(lesson, teaches, teaches, c);
                           })
                   .self_center());
  } else {
    texts.child(ui::text("下一堂课", 11, ui::palette::kAccent))
        .child(ui::text("暂无安排", 18, ui::palette::kInk))
        .child(ui::text("排好课后会显示在这里", 11, ui::palette::kMuted));
    line.child(std::move(texts));
    line.child(page_button(root, "home-schedule", "查看课程表", false, cx, [](ProductRoot& r, Cx&) {
                 r.route = ProductRoute{Page::Schedule, ""};
               }).self_center());
  }
  return ui::notice_panel(ui::column().id("home-next").child(std::move(line)));
}

// Null means that no hint is needed. A missing studio is tested first, since its advice is to
// accept an invitation; only then does an empty list of cards get the staff or the student text.
const char* courses_hint(const ProductRoot& root, const HomeSummary& summary) {
  if (!root.tenant_id())
    return "尚未加入课程。请老师用你登录的这个邮箱发送邀请，再在这里点击同意。";
  if (!summary.course_cards.empty()) return nullptr;
  if (root.is_staff()) return "还没有课程。到「我的课程」创建你的第一门课。";
  return "老师为你安排课程后，会显示在这里。";
}

gui::Div week_panel(ProductRoot& root, const HomeSummary& summary, Cx& cx) {
  // Added as days on the calendar, not to the day field, so that month ends carry over: 31 March
  // plus 6 days is 6 April.
  const auto week_end =
      std::chrono::year_month_day{std::chrono::sys_days(summary.week_start) + std::chrono::days{6}};
  auto day_text = [](std::chrono::year_month_day d) {
    return std::to_string(static_cast<unsigned>(d.month())) + " 月 " +
           std::to_string(static_cast<unsigned>(d.day())) + " 日";
  };
  const auto today = local_time_of_ms(root.clock->unix_ms());
  // Only this week's lessons can put a dot on its days: the others are passed over at once.
  std::vector<const control::Lesson*> this_week;
  for (const control::Lesson* l : root.upcoming_lessons()) {
    const auto start = parse_local_time(l->starts_at);
    if (!start) continue;
    // Compares local dates, not times, so a lesson late in the evening still belongs to its own
    // day. The first day of the week gives 0 and the last 6; 7 is already next week.
    const auto offset =
        (std::chrono::sys_days(start->date()) - std::chrono::sys_days(summary.week_start)).count();
    if (offset >= 0 && offset < 7) this_week.push_back(l);
  }
  gui::Div strip = ui::row().justify_between().mt(rems(1.25f)).mb(rems(1.5f));
  // If the current local time cannot be worked out, the first day of the week stands in for today.
  for (int i = 0; i < 7; ++i)
    strip.child(week_day_cell(summary.week_start, i, today ? today->date() : summary.week_start,
                              this_week));
  gui::Div panel =
      ui::column()
          .id("home-week")
          .child(ui::text("本周安排", 16, ui::palette::kInk).font_weight(ui::kSemibold))
          .child(ui::text_string(day_text(summary.week_start) + " \u2014 " + day_text(week_end), 11,
                                 ui::palette::kMuted)
                     .mt(rems(0.5f)))
          .child(std::move(strip));
  // This line is shown when the summary lists no lessons for the week, and the loop below then
  // adds nothing.
  if (summary.week_lessons.empty())
    panel.child(ui::text("本周没有其他课了。", 12, ui::palette::kMuted));
  for (const control::Lesson& lesson : summary.week_lessons)
    panel.child(week_row(root, lesson, cx));
  panel.child(ui::text("课前花一点时间，让课堂更从容。", 12, ui::palette::kMuted)
                  .mt(rems(1))
                  .pt(rems(1))
                  .border_t(1)
                  .border_color(ui::color(ui::palette::kLine)));
  // The fixed width that may not shrink leaves the main column to take up changes in window size.
  return ui::side_panel(std::move(panel)).w(px(300)).flex_shrink_0();
}

}  // namespace

const char* greeting(int hour) {
  if (hour >= 5 && hour < 12) return "上午好";
  if (hour >= 12 && hour < 18) return "下午好";
  return "晚上好";
}

// Gathers what the page shows without drawing anything. The course cards and the week's lessons
// are copies, so the summary stays valid by itself.
std::optional<HomeSummary> render_home(const ProductRoot& root) {
  if (!root.user()) return std::nullopt;
  // Read once, so that the week, the heading and the time texts all agree on the same moment.
  const std::int64_t now_ms = root.clock->unix_ms();
  const auto upcoming = root.upcoming_lessons();
  HomeSummary summary;
  summary.week_start = start_of_week(now_ms);

  if (!upcoming.empty()) {
    // Takes the upcoming list to be in order of start, soonest first. A lesson already running may
    // be at its head, which the test for a started lesson below tells apart.
    const control::Lesson& first = *upcoming.front();
    NextLessonCard card{first, "", "", lesson_minutes(first), false};
    const auto start = base::rfc3339::parse(first.starts_at);
    // Rounds down for times before 1970 too. For -1 ms this gives second -1 and 999,000,000 ns;
    // plain division would give second 0 and a negative rest that does not fit the unsigned field.
    const std::int64_t now_s = now_ms >= 0 ? now_ms / 1000 : (now_ms - 999) / 1000;
    const std::uint32_t now_ns = static_cast<std::uint32_t>((now_ms - now_s * 1000) * 1'000'000);
    // A lesson that starts at this very instant counts as started. One whose start does not parse
    // counts as not started and takes the other heading.
    const bool started =
        start && (start->seconds < now_s || (start->seconds == now_s && start->nanos <= now_ns));
    if (started) {
      const auto local = local_time(start->seconds, start->nanos);
      card.heading = "正在上课 · " + (local ? format_local(*local, "%H:%M") : "") + " 开始";
    } else {
      card.heading = "下一堂课 · " + format_lesson_time(first.starts_at, now_ms);
    }
    // For a course that is not in the list the title stays empty and the user is not taken for its
    // teacher, so the card has no prepare button.
    if (const control::Course* course = course_of(root, first.course_id)) {
      card.course_title = course->title;
      card.teaches = lists_user(*course, root);
    }
    summary.next_lesson = std::move(card);
  }

  std::vector<const control::Course*> active;
  // Courses in another status get no card, though their lessons can still be the next lesson or
  // appear in the week.
  for (const control::Course& c : root.courses())
    if (c.status == "active") active.push_back(&c);
  // The position of each course's first upcoming lesson; a course with none comes after all.
  std::unordered_map<std::string_view, std::size_t> first_position;
  // Walks backwards so that an earlier lesson overwrites a later one. For lessons of courses A, B,
  // A it stores A at 2, B at 1, then A at 0. The keys are views of the lessons' own course ids, so
  // the lessons must outlive the map.
  for (std::size_t i = upcoming.size(); i-- > 0;) first_position[upcoming[i]->course_id] = i;
  auto position_of = [&](const control::Course* c) {
    const auto it = first_position.find(c->id);
    return it == first_position.end() ? upcoming.size() : it->second;
  };
  // Courses without an upcoming lesson all get the list's size as their position. The stable sort
  // keeps them in their original order at the end.
  if (active.size() > 1) std::ranges::stable_sort(active, {}, position_of);
  std::unordered_map<std::string_view, const control::Lesson*> next_lessons;
  // Each position becomes the lesson itself, which is where the card's time text is taken from.
  for (const auto& [course, at] : first_position) next_lessons.emplace(course, upcoming[at]);
  // Sorting has to come first, because only the first three courses are kept. The count on each
  // card uses the full lesson list, not just the upcoming ones.
  summary.course_cards =
      course_rows(active, 3, root.user()->id, root.lessons(), next_lessons, now_ms);

  const auto week_end = std::chrono::sys_days(summary.week_start) + std::chrono::days{6};
  for (const control::Lesson* l : upcoming) {
    // Stops at five before looking at the next lesson, so with an ordered list the earliest five
    // are kept.
    if (summary.week_lessons.size() == 5) break;
    const auto start = parse_local_time(l->starts_at);
    // Only the end of the week is tested. A start that does not parse is skipped, as it cannot be
    // placed on a day.
    if (start && std::chrono::sys_days(start->date()) <= week_end)
      summary.week_lessons.push_back(*l);
  }
  return summary;
}

std::vector<HomeCourseCard> course_rows(
    std::span<const control::Course* const> courses, std::size_t limit, std::string_view user_id,
    std::span<const control::Lesson> lessons,
    const std::unordered_map<std::string_view, const control::Lesson*>& next_lessons,
    std::int64_t now_unix_ms) {
  std::vector<HomeCourseCard> rows;
  // A span's first part may not be longer than the span, so the limit is lowered to the number of
  // courses: a limit of 3 with 2 courses takes 2.
  for (const control::Course* c : courses.first(std::min(limit, courses.size()))) {
    HomeCourseCard card{*c, std::nullopt, 0,
                        std::ranges::find(c->teacher_ids, user_id) != c->teacher_ids.end()};
    // Without an entry the time stays unset, and the card then says that nothing is scheduled.
    if (const auto next = next_lessons.find(c->id); next != next_lessons.end())
      card.next_time = format_lesson_time(next->second->starts_at, now_unix_ms);
    card.scheduled_count =
        static_cast<std::size_t>(std::ranges::count_if(lessons, [&](const control::Lesson& l) {
          return l.course_id == c->id && l.status == "scheduled";
        }));
    rows.push_back(std::move(card));
  }
  return rows;
}

// The position picks the cover, which repeats after three: positions 0 and 3 share one. A course's
// picture therefore changes when the order of the cards does.
gui::Div course_card(ProductRoot& root, const HomeCourseCard& card, std::size_t position, Cx& cx) {
  static constexpr const char* kCovers[] = {"reading.svg", "garden.svg", "space.svg"};
  gui::Div body =
      ui::column()
          .w_full()
          .child(gui::div()
                     .h(px(140))
                     .w_full()
                     .overflow_hidden()
                     .bg(ui::color(ui::palette::kPale))
                     .child(login::picture(cx.app(), kCovers[position % 3], 320, 140)))
          .child(
              ui::column()
                  .p(rems(1))
                  .gap(rems(0.25f))
                  .child(ui::text_string(card.course.title, 16, ui::palette::kInk))
                  .child(ui::text_string(
                      std::string("一对一 · ") + (card.teaches ? "我是老师" : "我是学生"), 11,
                      ui::palette::kMuted))
                  .child(ui::row()
                             .gap(rems(0.75f))
                             .child(ui::text_string(std::to_string(card.scheduled_count) + " 节课",
                                                    11, ui::palette::kMuted))
                             .child(ui::text_string(card.next_time.value_or("暂无排课"), 11,
                                                    ui::palette::kMuted))));
  // The course id makes the element id unique among the cards, and a copy of it is all the click
  // handler needs.
  return ui::card(clickable(root, "home-course-" + card.course.id, std::move(body), cx,
                            [id = card.course.id](ProductRoot& r, Cx&) {
                              r.route = ProductRoute{Page::Course, id};
                            })
                      .flex_1()
                      .min_w(px(0))
                      .overflow_hidden());
}

gui::Div material_row(ProductRoot& root, const control::materials::CourseAsset& entry, Cx& cx) {
  const auto [icon, badge] = kind_look(entry.asset.kind);
  const control::Course* course = course_of(root, entry.course_id);
  // Stays unset when the creation time does not parse; the line is then joined from the course
  // title alone. The text must live until the join, which receives only a view of it.
  std::optional<std::string> added;
  if (const auto created = parse_local_time(entry.asset.created_at))
    added = format_local(*created, "%-m 月 %-d 日添加");
  const std::string line =
      join_with_dots(course ? std::optional<std::string_view>(course->title) : std::nullopt,
                     added ? std::optional<std::string_view>(*added) : std::nullopt);
  gui::Div body =
      ui::row()
          .w_full()
          .gap(rems(0.75f))
          .padding_y(rems(0.25f))
          .child(gui::div()
                     .size(px(42))
                     .flex_shrink_0()
                     .flex()
                     .items_center()
                     .justify_center()
                     .rounded(rems(0.375f))
                     .bg(ui::color(ui::palette::kPale))
                     .child(ui::icon(icon).text_color(ui::color(ui::palette::kAccent))))
          .child(ui::column()
                     .flex_1()
                     .min_w(px(0))
                     .gap(rems(0.25f))
                     .child(ui::text_string(entry.asset.name, 13, ui::palette::kInk).truncate())
                     .child(ui::text_string(line, 11, ui::palette::kMuted)))
          .child(ui::badge(badge));
  return clickable(root, "home-material-" + entry.asset.id, std::move(body), cx,
                   [course_id = entry.course_id](ProductRoot& r, Cx& c) {
                     // Looked up again at the click, since the course may have left the list or
                     // never been in it. The click then opens nothing.
                     if (course_of(r, course_id)) r.open_course_library(course_id, c);
                   })
      .rounded(px(0))
      .border_b(1)
      .border_color(ui::color(ui::palette::kLine));
}

// The row stays even when its course is not listed: the title is then blank, but the time and the
// lesson's own title still show.
gui::Div week_row(ProductRoot& root, const control::Lesson& lesson, Cx& cx) {
  const control::Course* course = course_of(root, lesson.course_id);
  return ui::row()
      .gap(rems(0.5f))
      .padding_y(rems(0.5f))
      .child(
          ui::column()
              .flex_1()
              .min_w(px(0))
              .gap(px(2))
              .child(ui::text_string(format_lesson_time(lesson.starts_at, root.clock->unix_ms()),
                                     12, ui::palette::kAccent))
              .child(ui::text_string(course ? course->title : std::string(), 14, ui::palette::kInk))
              .child(ui::text_string(lesson.title, 11, ui::palette::kMuted)))
      .child(page_button(root, "home-week-" + lesson.id, "查看课程", false, cx,
                         [id = lesson.course_id](ProductRoot& r, Cx&) {
                           r.route = ProductRoute{Page::Course, id};
                         }));
}

gui::Div render_home_page(ProductRoot& root, float viewport_width, Cx& cx) {
  auto summary = render_home(root);
  // Signed out, the page is an empty element. Returning here also protects the use of the user's
  // name below.
  if (!summary) return gui::div();
  const auto now = local_time_of_ms(root.clock->unix_ms());
  const std::string name = root.user()->display_name;
  // Hour 0 stands in when the local time cannot be worked out, which gives the evening greeting.
  gui::Div main =
      ui::column()
          .id("home-page")
          .flex_1()
          .min_w(px(0))
          .gap(rems(1))
          .child(ui::page_title(std::string(greeting(now ? now->fields.tm_hour : 0)) + "，" + name,
                                root.is_staff() ? "准备好，和学生一起探索新的世界。"
                                                : "准备好，和老师一起探索新的世界。"))
          .child(next_lesson_card(root, *summary, cx))
          .child(action_button(root.busy, cx, "我的课程", "全部课程",
                               [](ProductRoot& r, gui::Window&, Cx& c) {
                                 // The button's busy state dates from the last render, so the
                                 // handler tests the current one before it changes the route.
                                 if (r.busy) return;
                                 r.route = ProductRoute{Page::Courses, ""};
                                 c.notify();
                               }));
  if (const char* hint = courses_hint(root, *summary))
    main.child(ui::text(hint, 14, ui::palette::kMuted).id("home-courses-hint"));
  gui::Div cards = ui::row().id("home-courses").items_stretch().gap(rems(1));
  // The index serves both to find the card and to choose its cover.
  for (std::size_t i = 0; i < summary->course_cards.size(); ++i)
    cards.child(course_card(root, summary->course_cards[i], i, cx));
  main.child(std::move(cards));
  // Without recent materials the section's heading is left out as well, so no empty list is shown.
  if (!root.recent_materials.empty()) {
    main.child(action_button(root.busy, cx, "最近添加的素材", "打开素材库",
                             [](ProductRoot& r, gui::Window&, Cx& c) {
                               if (r.busy) return;
                               r.route = ProductRoute{Page::Materials, ""};
                               c.notify();
                             }));
    for (const auto& entry : root.recent_materials) main.child(material_row(root, entry, cx));
  }
  if (viewport_width <= 1160) return main;
  // The main column is moved into the row here, so anything more for it must be added before this
  // point.
  return ui::row()
      .items_start()
      .gap(rems(1.75f))
      .child(std::move(main))
      .child(week_panel(root, *summary, cx));
}

}  // namespace product::home
