// One student's record for the teacher: the back link, the loading and failure states, the
// header with courses, next lesson and pills, "布置作业", the six tabs and the shown tab's body.
#include <algorithm>

#include "core/base/rfc3339.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/recording_parts.hpp"
#include "desktop/product/student/record.hpp"
#include "desktop/product/student_pieces.hpp"
#include "desktop/product/students/week.hpp"
#include "desktop/product/students_page.hpp"
#include "desktop/product/study_plan_tab.hpp"
#include "desktop/product/study_tabs.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;
using model::service::HeldClass;
using model::service::Homework;
using model::service::Profile;

namespace {

constexpr std::uint32_t kRowLine = 0xEEF2F6;
// A caption's position is its tab number: RecordPage's tab holds it, the switch in
// render_student_page picks the body by it, and tab_row adds counts at 4 and 5. Moving a caption
// means changing those places too.
constexpr const char* kTabs[] = {"学习概览", "学习计划", "教材进度", "识字记录", "课程", "作业"};
// Relative widths of the lesson table's six columns, used by both the header and the rows so that
// they line up. They add up to 6.9, so the homework column with 2.2 takes about 32% of the width
// left after padding and gaps.
constexpr float kLessonWeights[] = {0.9f, 1.3f, 0.8f, 0.8f, 2.2f, 0.9f};

// The zero basis leaves the width to the weight alone, whatever the content. The zero minimum lets
// a long title shrink and be truncated instead of pushing the later columns out of line with the
// header.
gui::Div weighted(float weight) {
  return ui::row().flex_grow(weight).flex_shrink().flex_basis(px(0)).min_w(px(0));
}

gui::Div pill(std::string text, Tone tone) {
  return students::tag_pill(std::move(text), tone);
}

void open_homework(ProductRoot& r, const std::string& id, Cx& c) {
  r.open_study_page(control::site::StudyPage::Homework(id), c);
}

// Submitted homework gets the review verb of its kind and other statuses get "查看", but both open
// the same homework page. The caller passes the element id because one homework can have a button
// in more than one list, under a different prefix in each. The click handler keeps just the
// homework's id, so it does not depend on h outliving this call.
gui::Div homework_button(ProductRoot& root, const Homework& h, const std::string& id, bool filled,
                         Cx& cx) {
  const bool submitted = h.status == model::study::HomeworkStatus::submitted;
  gui::Div b = gated_text_button(
                   root, id, submitted ? student::review_verb(h.kind) : "查看", filled, cx,
                   [hid = h.id](ProductRoot& r, gui::Window&, Cx& c) { open_homework(r, hid, c); })
                   .flex_shrink_0();
  if (!filled)
    b.bg(ui::color(ui::palette::kWhite)).border(1).border_color(ui::color(ui::palette::kLine));
  return b;
}

// The position in the list serves only to place the divider; the element id comes from the
// homework's own id, so it stays with the homework when the order changes.
gui::Div homework_row(ProductRoot& root, const Homework& h, std::size_t index, std::int64_t now_ms,
                      Cx& cx) {
  const auto status = student::homework_status(h, now_ms);
  gui::Div row =
      ui::row()
          .id("student-homework-row-" + h.id)
          .flex_wrap()
          .items_center()
          .gap(rems(0.75f))
          .padding_y(rems(0.75f))
          .child(
              ui::column()
                  .flex_1()
                  .min_w(px(220))
                  .gap(px(2))
                  .child(ui::text_string(h.title, 13, ui::palette::kInk).font_weight(ui::kSemibold))
                  .child(ui::text_string(student::homework_meta_line(h), 12, ui::palette::kMuted)))
          .child(pill(status.text, static_cast<Tone>(status.tone)))
          .child(homework_button(root, h, "student-homework-" + h.id,
                                 h.status == model::study::HomeworkStatus::submitted, cx));
  // The line belongs to the top of a row, and row 0 has none, so three rows show two dividers and
  // the card does not start with a stray line.
  if (index > 0) row.border_t(1).border_color(ui::color(kRowLine));
  return row;
}

// Unlike homework_row, this draws its top line on the first row too, because the "等你批改" title
// stands above it in the card. The title and meta line are cut to one line each, so the row does
// not wrap.
gui::Div review_row(ProductRoot& root, const Homework& h, Cx& cx) {
  return ui::row()
      .items_center()
      .gap(rems(0.75f))
      .padding_y(rems(0.75f))
      .border_t(1)
      .border_color(ui::color(kRowLine))
      .child(gui::div()
                 .size(px(36))
                 .rounded(px(8))
                 .flex_shrink_0()
                 .flex()
                 .items_center()
                 .justify_center()
                 .bg(ui::color(ui::palette::kPale))
                 .child(ui::icon("camera").text_color(ui::color(ui::palette::kAccent))))
      .child(ui::column()
                 .flex_1()
                 .min_w(px(0))
                 .gap(px(2))
                 .child(ui::text_string(h.title, 13, ui::palette::kInk)
                            .font_weight(ui::kSemibold)
                            .min_w(px(0))
                            .truncate())
                 .child(ui::text_string(student::homework_meta_line(h), 12, ui::palette::kMuted)
                            .min_w(px(0))
                            .truncate()))
      .child(homework_button(root, h, "student-review-" + h.id, true, cx));
}

// A row is a column of two parts: the line of six weighted cells and, when there is one, the
// recordings panel under it. The whole profile is passed because the homework cell is worked out
// from the student's homework together with this class.
gui::Div lesson_row(ProductRoot& root, const Profile& profile, const HeldClass& held,
                    std::int64_t now_ms, Cx& cx) {
  const auto minutes = model::service::class_minutes(held);
  const bool playable = model::service::has_playable_recording(held);
  gui::Div recording = weighted(kLessonWeights[5]);
  if (playable) {
    // The handler holds its own copy of the class, so a click still has its recordings even if the
    // profile this row was built from has been replaced by a reload in the meantime.
    recording.child(busy_aware_button(root.busy, "student-replay-" + held.session_id, cx,
                                      [held](ProductRoot& r, gui::Window&, Cx& c) {
                                        r.on_lesson_recordings_click(held, c);
                                      })
                        .h(px(28))
                        .padding_x(rems(0.5f))
                        .padding_y(px(0))
                        .flex_row()
                        .items_center()
                        .gap(rems(0.25f))
                        .bg(ui::color(ui::palette::kWhite))
                        .border(1)
                        .border_color(ui::color(ui::palette::kLine))
                        .child(ui::icon("play").size(px(12)))
                        .child(ui::text("回放", 12, ui::palette::kInk)));
  } else {
    recording.child(ui::text("没录", 12, ui::palette::kMuted));
  }
  gui::Div line =
      ui::row()
          .items_center()
          .gap(rems(0.75f))
          .padding_y(px(11))
          .child(weighted(kLessonWeights[0])
                     .child(ui::text_string(students::short_date(held.started_at), 13,
                                            ui::palette::kInk)))
          .child(weighted(kLessonWeights[1])
                     .child(ui::text_string(held.title, 13, ui::palette::kInk)
                                .font_weight(ui::kSemibold)
                                .min_w(px(0))
                                .truncate()))
          .child(weighted(kLessonWeights[2])
                     .child(ui::text_string(
                         minutes ? std::to_string(*minutes) + " 分钟" : std::string("—"), 13,
                         ui::palette::kMuted)))
          .child(weighted(kLessonWeights[3])
                     .child(held.attended ? pill("到课", Tone::Good) : pill("缺课", Tone::Alert)))
          .child(weighted(kLessonWeights[4])
                     .child(ui::text_string(
                                student::lesson_homework_text(held, profile.homework, now_ms), 12,
                                0x4F6276)
                                .min_w(px(0))))
          .child(std::move(recording));
  gui::Div row = ui::column()
                     .id("student-lesson-" + held.session_id)
                     .padding_x(rems(1.25f))
                     .border_b(1)
                     .border_color(ui::color(kRowLine))
                     .child(std::move(line));
  // The panel goes into the same column as the line, above the row's bottom border, so it reads as
  // part of this class and pushes the following rows down.
  if (auto parts = student::lesson_recordings_panel(root, held, cx))
    row.child(std::move(parts->mb(rems(0.75f))));
  return row;
}

// Rows of the shown profile, only those in view built: a record may hold hundreds. The rows
// scroll inside their card, which is as high as they are up to a screenful. Each row is built
// from the profile loaded when it is built, by position, so nothing of this render is held.
template <class Row>
gui::AnyElement profile_rows(const char* id, std::size_t count,
                             const std::shared_ptr<gui::ListHeights>& heights, Cx& cx, Row row) {
  constexpr float kMaxHeight = 620;
  // Heights are kept by position, so they must match the row count before height(i) is read below.
  // Without the reset, a profile with more rows than the last one would be measured against too
  // few entries.
  if (heights->size() != count) heights->reset(count);
  float height = 0;
  // Adding stops once the sum reaches the limit, so a long record does not cost a pass over all
  // its rows. With rows 45 high, three give a card of 135, while the fourteenth brings the sum to
  // 630, which ends the loop and is cut to 620.
  for (std::size_t i = 0; i < count && height < kMaxHeight; ++i) height += heights->height(i);
  // The list's builder outlives this call, so it refers to the root weakly: it neither keeps the
  // root alive nor touches it once it is gone.
  gui::WeakEntity<ProductRoot> weak = cx.weak_entity();
  return gui::into_element(
      gui::list(
          id, count, heights,
          [weak, count, row](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
            std::vector<gui::AnyElement> out;
            (void)weak.update(app, [&](ProductRoot& r, Cx& c) {
              // The profile is looked up afresh by the current route, since it may have been
              // reloaded or dropped after the list was made. While it is loading or has failed,
              // the loop below puts an empty div at each position, so the rows asked for still get
              // one element apiece.
              const auto shown = r.student_data_for(r.route.id, app);
              const Profile* profile = shown && *shown ? **shown : nullptr;
              for (std::size_t i = begin; i < end && i < count; ++i)
                out.push_back(profile ? row(r, *profile, i, c) : gui::into_element(gui::div()));
            });
            return out;
          })
          .h(px(std::min(height, kMaxHeight))));
}

// The header sits outside the list of rows, so it stays in place while the rows scroll up and
// down. Header and rows share one column at least 680 wide inside a box that scrolls sideways, so
// on a narrow window they move together and the cells stay aligned.
gui::Div lessons_table(ProductRoot& root, const Profile& profile, std::int64_t now_ms, Cx& cx) {
  gui::Div header = ui::row()
                        .items_center()
                        .gap(rems(0.75f))
                        .padding_x(rems(1.25f))
                        .padding_y(rems(0.75f))
                        .border_b(1)
                        .border_color(ui::color(ui::palette::kLine));
  const char* captions[] = {"日期", "课次", "时长", "出勤", "这节课的作业", "录像"};
  // The bound must equal the lengths of captions and kLessonWeights, which are both indexed here.
  for (std::size_t i = 0; i < 6; ++i)
    header.child(weighted(kLessonWeights[i]).child(ui::text(captions[i], 12, ui::palette::kMuted)));
  gui::Div rows = ui::column().min_w(px(680)).w_full().child(std::move(header));
  if (!profile.lessons.empty())
    rows.child(profile_rows(
        "student-lesson-rows", profile.lessons.size(), cx.read(root.record_page).lesson_heights, cx,
        [now_ms](ProductRoot& r, const Profile& p, std::size_t i, Cx& c) {
          // The count was taken when the list was made, but p is the profile loaded when the row
          // is built. If that one has fewer lessons, the positions past its end get an empty div
          // instead of reading beyond the vector.
          return i < p.lessons.size() ? gui::into_element(lesson_row(r, p, p.lessons[i], now_ms, c))
                                      : gui::into_element(gui::div());
        }));
  if (profile.lessons.empty())
    rows.child(ui::text("还没有上过课。", 13, ui::palette::kMuted).text_center().padding_y(px(28)));
  return ui::card(
      gui::div().id("student-lessons").w_full().overflow_x_scroll().child(std::move(rows)));
}

// Works like lessons_table but without a header or sideways scrolling, since homework_row wraps
// when it is narrow. The row builder makes the same position check against the profile it is
// handed, and now_ms is the time of this render, so rows built later by scrolling judge their
// status by the same moment.
gui::Div homework_list(ProductRoot& root, const Profile& profile, std::int64_t now_ms, Cx& cx) {
  gui::Div card =
      ui::card(ui::column().id("student-homework").padding_x(rems(1.25f)).padding_y(rems(0.25f)));
  if (profile.homework.empty())
    card.child(ui::text("还没有作业。", 13, ui::palette::kMuted).padding_y(rems(1)));
  else
    card.child(profile_rows("student-homework-rows", profile.homework.size(),
                            cx.read(root.record_page).homework_heights, cx,
                            [now_ms](ProductRoot& r, const Profile& p, std::size_t i, Cx& c) {
                              return i < p.homework.size() ? gui::into_element(homework_row(
                                                                 r, p.homework[i], i, now_ms, c))
                                                           : gui::into_element(gui::div());
                            }));
  return card;
}

gui::Div overview(ProductRoot& root, const Profile& profile, bool wide, Cx& cx) {
  gui::Div body = ui::column().gap(rems(1.25f));
  // These are pointers to homework, not copies. They are used up within this call: review_row
  // reads them while building, and its button keeps only the homework's id.
  const auto waiting = student::awaiting_review(profile.homework);
  // With nothing to review the card is left out altogether, so the tab starts with the class
  // status and no empty "等你批改" title or 0 badge appears.
  if (!waiting.empty()) {
    gui::Div card =
        ui::card(ui::column().id("student-review").padding_x(rems(1.25f)).padding_y(rems(0.25f)))
            .child(
                ui::row()
                    .items_center()
                    .gap(rems(0.5f))
                    .pt(rems(0.75f))
                    .pb(rems(0.5f))
                    .child(ui::text("等你批改", 16, ui::palette::kInk).font_weight(ui::kSemibold))
                    .child(ui::badge_string(std::to_string(waiting.size()))));
    for (const Homework* h : waiting) card.child(review_row(root, *h, cx));
    body.child(std::move(card));
  }
  return std::move(body).child(family_study::render_class_status(
      &profile, profile.file ? &*profile.file : nullptr, "还没有填写。", wide));
}

// The literacy tab of a student without a literacy record: nothing yet, and "导入字库".
gui::Div literacy_records(ProductRoot& root, const Profile& profile, Cx& cx) {
  return ui::card(ui::column()
                      .id("student-literacy-records")
                      .padding_x(rems(1.25f))
                      .padding_y(rems(1))
                      .gap(rems(0.75f)))
      .child(ui::text("识字记录", 16, ui::palette::kInk).font_weight(ui::kSemibold))
      .child(ui::text("还没有字库，也还没有识字测试。导入字库、做过识字测试后，会显示在这里。", 12,
                      ui::palette::kMuted))
      .child(gated_text_button(root, "student-bank", "导入字库", false, cx,
                               [id = profile.student.user_id](ProductRoot& r, gui::Window&, Cx& c) {
                                 r.open_study_page(control::site::StudyPage::Bank(id), c);
                               })
                 .self_start()
                 .bg(ui::color(ui::palette::kWhite))
                 .border(1)
                 .border_color(ui::color(ui::palette::kLine))
                 .text_color(ui::color(ui::palette::kAccent)));
}

// The roster's next lesson of the student, else the first upcoming lesson of their courses.
std::optional<std::int64_t> next_lesson_of(const ProductRoot& root, const Profile& profile,
                                           const std::string& student_id, const gui::App& app) {
  if (const auto roster = root.students_data(app); roster && *roster)
    for (const auto& s : (**roster)->students)
      if (s.user_id == student_id) {
        // The roster's lesson wins when it has one. If the student is listed without a next
        // lesson, the break ends the search and the upcoming lessons are tried, just as when the
        // roster is not loaded or the student is not in it.
        if (s.next_lesson) return s.next_lesson->starts_at;
        break;
      }
  // The first lesson that belongs to one of the student's courses is taken, so the order of
  // upcoming_lessons decides the result. Its start is RFC 3339 text and has to be parsed, while
  // the roster's start is returned as it stands.
  for (const control::Lesson* lesson : root.upcoming_lessons())
    if (std::ranges::any_of(profile.courses,
                            [&](const auto& c) { return c.id == lesson->course_id; }))
      return base::rfc3339::parse_ms(lesson->starts_at);
  return std::nullopt;
}

// The attendance and star pills are shown even at zero, while the literacy pill depends on a
// literacy record. student_id is the route's id: it finds the next lesson in the roster and is
// copied into the handler of "布置作业".
gui::Div header(ProductRoot& root, const Profile& profile, const std::string& student_id,
                std::int64_t now_ms, Cx& cx) {
  gui::Div pills =
      ui::row()
          .flex_wrap()
          .items_center()
          .gap(px(6))
          .mt(px(2))
          .child(pill(student::attendance_text(profile.lessons), Tone::Muted))
          .child(tone_pill(Tone::Muted)
                     .id("student-stars")
                     .child(ui::icon("star").size(px(12)).text_color(ui::color(0xD9A21B)))
                     .child(std::to_string(profile.stars)));
  // A student without a literacy record gets no pill rather than "认稳 0 字", which would look like a
  // test result.
  if (profile.literacy)
    pills.child(pill("认稳 " + std::to_string(profile.literacy->literacy.counts.stable) + " 字",
                     Tone::Good));
  return ui::row()
      .id("student-header")
      .flex_wrap()
      .items_center()
      .gap(rems(1))
      .child(students::avatar(profile.student.user_id, profile.student.display_name, 60))
      .child(
          ui::column()
              .flex_1()
              .min_w(px(240))
              .gap(rems(0.25f))
              .child(ui::text_string(profile.student.display_name, 24, ui::palette::kInk)
                         .font_weight(ui::kSemibold))
              .child(ui::text_string(
                  student::course_line(profile.courses,
                                       next_lesson_of(root, profile, student_id, cx.app()), now_ms),
                  13, ui::palette::kMuted))
              .child(std::move(pills)))
      .child(gated_text_button(root, "student-assign", "布置作业", true, cx,
                               [student_id](ProductRoot& r, gui::Window&, Cx& c) {
                                 r.open_study_page(
                                     control::site::StudyPage::AssignHomework(student_id), c);
                               })
                 .h(px(32)));
}

// The selected tab is read from record_page, not from the root, so this row and the switch in
// render_student_page follow the same value. The buttons take root.busy, like the other busy-aware
// buttons of the page.
gui::Div tab_row(ProductRoot& root, const Profile& profile, Cx& cx) {
  gui::Div row = ui::row()
                     .id("student-tabs")
                     .items_center()
                     .gap(rems(0.25f))
                     .border_b(1)
                     .border_color(ui::color(ui::palette::kLine));
  // The bound must match the length of kTabs. The handler captures i by value, so each button
  // keeps its own tab number after the loop has moved on.
  for (std::uint8_t i = 0; i < 6; ++i) {
    const bool shown = cx.read(root.record_page).tab == i;
    gui::Div tab =
        busy_aware_button(root.busy, std::string("student-tab-") + kTabs[i], cx,
                          [i](ProductRoot& r, gui::Window&, Cx& c) {
                            // The tab lives in the record_page entity, so it is changed through
                            // that entity's own update, which also notifies those watching it.
                            c.update(r.record_page,
                                     [i](student::RecordPage& p, student::RecordPage::Cx& pc) {
                                       p.tab = i;
                                       pc.notify();
                                     });
                            // An opened recordings panel belongs to the lessons tab. Clearing it
                            // here means the tab comes back with its panels closed. The root is
                            // notified separately, because it draws the tab row and the body.
                            r.selected_lesson.reset();
                            c.notify();
                          })
            .h(px(40))
            .padding_x(px(14))
            .padding_y(px(0))
            .rounded(px(0))
            .flex_row()
            .items_center()
            .gap(rems(0.25f))
            .border(0)
            .border_b(2)
            .border_color(shown ? ui::color(ui::palette::kAccent) : gui::transparent_black())
            .child(ui::text(kTabs[i], 14, shown ? ui::palette::kInk : ui::palette::kMuted)
                       .font_weight(shown ? ui::kSemibold : 400));
    if (i == 4)
      tab.child(ui::text_string(std::to_string(profile.lessons.size()), 11, ui::palette::kMuted));
    if (i == 5)
      tab.child(ui::text_string(std::to_string(profile.homework.size()), 11, ui::palette::kMuted));
    row.child(std::move(tab));
  }
  return row;
}

}  // namespace

// Builds the page in up to three steps. The back link comes first, so it is there in every state;
// a profile still loading or failed then returns early with its message or a retry card; otherwise
// the header, the tab row and one tab's body are added from the same profile.
gui::AnyElement ProductRoot::render_student_page(bool wide, gui::Window&, Cx& cx) {
  // A copy, because the retry and assign handlers run later, when the route may already point
  // elsewhere.
  const std::string student_id = route.id;
  gui::Div page =
      ui::column()
          .id("student-page")
          .gap(rems(1))
          .child(gated_text_button(*this, "student-back", "‹ 我的学生", false, cx,
                                   [](ProductRoot& r, gui::Window&, Cx& c) {
                                     r.route = ProductRoute{ProductRoute::Page::Students, ""};
                                     // The students page keeps its state while this page is shown,
                                     // so a menu left open there would still be open on return.
                                     // The list is then loaded again, after the route has changed.
                                     c.update(r.students_page, [](students::StudentsPage& p,
                                                                  students::StudentsPage::Cx&) {
                                       p.menu = students::StudentsMenu::Closed;
                                     });
                                     r.load_students(c);
                                   })
                     .self_start()
                     .padding_x(rems(0.25f))
                     .text_color(ui::color(ui::palette::kAccent)));
  const auto shown = student_data_for(student_id, cx.app());
  // The lookup has three outcomes: an empty optional means the profile is still loading, a held
  // error means loading failed, and a held value is a pointer to the profile. The two checks must
  // come in this order, as the second reads through the first.
  if (!shown)
    return gui::into_element(std::move(page).child(
        ui::text("正在读取学生档案…", 13, ui::palette::kMuted).id("student-loading")));
  if (!*shown)
    return gui::into_element(std::move(page).child(students::failure_card(
        *this, shown->error(), cx,
        [student_id](ProductRoot& r, Cx& c) { r.load_student(student_id, c); })));
  // The three stars undo the optional, the result and the pointer in turn, which is valid only
  // after both checks above.
  const Profile& profile = ***shown;
  // The time is read once, so the header, the lessons and the homework of one render agree on what
  // is past and what is overdue.
  const std::int64_t now_ms = clock->unix_ms();
  page.child(header(*this, profile, student_id, now_ms, cx)).child(tab_row(*this, profile, cx));
  switch (cx.read(record_page).tab) {
    case 0:
      page.child(overview(*this, profile, wide, cx));
      break;
    case 1:
      page.child(family_study::render_profile_notes(profile.file ? &*profile.file : nullptr,
                                                    "还没有填写。", wide));
      break;
    case 2:
      page.child(family_study::render_textbook_progress(profile.file ? &*profile.file : nullptr,
                                                        "还没有填写。", wide));
      break;
    case 3:
      // The full view needs a literacy record. Without one, the card that offers "导入字库" takes its
      // place.
      if (profile.literacy)
        page.child(family_study::render_literacy(*this, &profile, "还没有识字记录。", wide, cx));
      else
        page.child(literacy_records(*this, profile, cx));
      break;
    case 4:
      page.child(lessons_table(*this, profile, now_ms, cx));
      break;
    case 5:
      page.child(homework_list(*this, profile, now_ms, cx));
      break;
    // Reached when the stored tab number is above 5. It gives the page a plain body instead of
    // leaving it blank under the tabs.
    default:
      page.child(ui::text("还没有填写。", 13, ui::palette::kMuted).id("student-tab-body"));
      break;
  }
  return gui::into_element(std::move(page));
}

// Either plays a recording at once or toggles the class's panel. A class with one playable
// recording opens it directly, as there is nothing to choose. With two, the first click opens the
// panel and the second closes it. selected_lesson holds a single session id, so clicking another
// class moves the panel there and closes the former one.
void ProductRoot::on_lesson_recordings_click(const model::service::HeldClass& held, Cx& cx) {
  // Checked again at the click, as the button may have been drawn before the root became busy.
  if (busy) return;
  std::vector<const model::service::Recording*> playable;
  // A recording counts as playable once it has a url. The pointers refer into held, which must
  // therefore stay alive until open_recording has been called.
  for (const auto& r : held.recordings)
    if (r.url) playable.push_back(&r);
  if (playable.size() == 1) {
    open_recording(playable.front()->recording_id, playable.front()->url, cx);
  } else if (selected_lesson && *selected_lesson == held.session_id) {
    selected_lesson.reset();
  } else {
    selected_lesson = held.session_id;
  }
  cx.notify();
}

}  // namespace product
