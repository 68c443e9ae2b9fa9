/*
 * Draws the family homework page: two tabs, a list of the homework in the chosen tab, and the
 * details of one item beside it. The study data comes from the root, while the chosen tab and item
 * live in the family_pages entity, which the tab buttons change. One rule for what counts as done
 * sorts the items into tabs and also decides the wording, the button and the body of the details.
 * The elements are built afresh on each render, so nothing here keeps a state of its own.
 */
#include "desktop/product/family_homework_page.hpp"

#include <algorithm>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/family_homework_buttons.hpp"
#include "desktop/product/family_rows.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/student_pieces.hpp"
#include "desktop/product/study_record_rows.hpp"
#include "desktop/product/tone_pill.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using model::service::Homework;
using model::study::HomeworkKind;
using model::study::HomeworkStatus;
using Cx = gui::Context<ProductRoot>;

namespace {

// Null for interactive homework and for a kind not named here, so the caller has to test the
// result before showing it.
const char* kind_line(HomeworkKind kind) {
  switch (kind) {
    case HomeworkKind::read:
      return "对着生字卡读一遍，录下来交给老师";
    case HomeworkKind::write:
      return "写好以后录下来交给老师";
    case HomeworkKind::speak:
      return "说一说，录下来交给老师";
    case HomeworkKind::free:
      return "录一段视频交给老师";
    default:
      return nullptr;
  }
}

// An opened piece of work with no answers yet still counts as not started. A true result also
// guarantees that the work is present, which callers rely on when they read the number of answers.
bool in_progress(const Homework& h) {
  return h.work && h.work->answered > 0;
}

gui::Div soft_panel() {
  return ui::column().p(rems(0.75f)).rounded(rems(0.5f)).bg(ui::color(0xF4F7FB));
}

// Tiles larger than 50 stand 10 pixels apart and smaller ones 6, so the 40-pixel tiles of the
// character card use the narrow gap.
gui::Div chips(const std::vector<std::string>& texts, float size, std::uint32_t fill) {
  gui::Div row = ui::row().flex_wrap().gap(px(size > 50 ? 10 : 6));
  for (const std::string& z : texts) row.child(hanzi_tile(z, size, fill));
  return row;
}

// The tile stands for one material, but a press opens the page of the whole homework. The id is
// copied into the handler, which therefore does not depend on the profile it came from.
gui::Div material_tile(ProductRoot& root, const char* id, const char* icon, const char* title,
                       std::string caption, const std::string& homework_id, Cx& cx) {
  return busy_aware_button(root.busy, id, cx,
                           [homework_id](ProductRoot& r, gui::Window&, Cx& c) {
                             r.open_homework_page(homework_id, c);
                           })
      .p(rems(0.75f))
      .w(px(196))
      .border(0)
      .bg(ui::color(0xF4F7FB))
      .hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kPale)); })
      .flex_col()
      .gap(rems(0.75f))
      .child(gui::div()
                 .h(px(92))
                 .w_full()
                 .rounded(rems(0.375f))
                 .bg(ui::color(0xE3ECF5))
                 .flex()
                 .items_center()
                 .justify_center()
                 .child(gui::div()
                            .size(px(40))
                            .rounded_full()
                            .bg(ui::color(ui::palette::kWhite))
                            .flex()
                            .items_center()
                            .justify_center()
                            .child(ui::icon(icon).size(px(16)).text_color(
                                ui::color(ui::palette::kAccent)))))
      .child(title_block(title, std::move(caption)));
}

// The body for homework still to do: the teacher's instructions, a line for the kind, then the
// materials. Each part is left out when it has nothing to show.
gui::Div what_to_do(ProductRoot& root, const Homework& h, Cx& cx) {
  gui::Div body = ui::column();
  if (has_text(h.instructions))
    body.child(
        ui::text_string(h.instructions, 15, ui::palette::kInk).line_height(px(24)).mt(rems(1)));
  if (const char* line = kind_line(h.kind))
    body.child(ui::text(line, 13, ui::palette::kMuted).mt(rems(0.5f)));
  const bool interactive = h.kind == HomeworkKind::interactive;
  // Returns before the heading is added, so that it does not stand above an empty row. Interactive
  // homework has a practice tile, so it gets past this even without an example or characters.
  if (!h.example && !interactive && h.chars.empty()) return body;
  gui::Div materials = ui::row().flex_wrap().items_start().gap(rems(0.75f)).mt(rems(0.5f));
  if (h.example)
    materials.child(material_tile(root, "family-homework-example", "play", "老师示范",
                                  "视频 · " + duration_text(h.example->duration_ms), h.id, cx));
  // The number of answers is read only when in_progress holds, which also means the work exists.
  // With 3 answered the caption reads "已经做了 3 步"; with none it falls back to the plain caption.
  if (interactive)
    materials.child(material_tile(
        root, "family-homework-practice", "spark", "互动练习",
        in_progress(h) ? "已经做了 " + std::to_string(h.work->answered) + " 步" : "小兔子讲解",
        h.id, cx));
  if (!h.chars.empty())
    materials.child(
        soft_panel()
            .flex_1()
            .min_w(px(220))
            .gap(rems(0.75f))
            .child(title_block("生字卡", std::to_string(h.chars.size()) + " 个字，边看边读"))
            .child(chips(h.chars, 40, ui::palette::kWhite)));
  return std::move(body)
      .child(ui::text("作业材料", 12, ui::palette::kMuted).mt(rems(1.5f)))
      .child(std::move(materials));
}

// The body for homework handed in: a status line, then the teacher's comment and the marked
// characters if there are any. It must also work before a review exists, when only the waiting
// status is shown.
gui::Div what_came_back(const Homework& h) {
  const auto review = review_of(h);
  gui::Div status = ui::row().items_center().gap(rems(0.75f)).mt(rems(1));
  if (review)
    status.child(ui::row().gap(px(2)).flex_shrink_0().children(star_icons(review->stars, 0, 3, 22)))
        .child(ui::text_string("得到 " + std::to_string(review->stars) + " 颗星", 13,
                               ui::palette::kMuted));
  // The pill follows the homework's status and the stars follow the review itself, so the two are
  // decided separately.
  const bool reviewed = h.status == HomeworkStatus::reviewed;
  status.child(tone_pill(reviewed ? Tone::Good : Tone::Info)
                   .child(std::string(reviewed ? "已点评" : "已交 · 等老师看")));
  gui::Div body = ui::column().child(std::move(status));
  // A review may consist of stars alone. Then the status line is the whole body and no empty row
  // of notes follows. Past this line the review is present, so the code below reads it without
  // asking again.
  if (!review || (!review->comment && review->marks.empty())) return body;
  gui::Div notes = ui::row().flex_wrap().items_start().gap(rems(0.75f)).mt(rems(1));
  if (review->comment) {
    // A review without a reviewer is signed "老师", and the round mark beside the comment is made
    // from the same name.
    const std::string name = review->reviewer ? teacher_display_name(std::string(*review->reviewer))
                                              : std::string("老师");
    std::string when;
    // A time below 1 is taken as no date, and the date part stays empty.
    if (review->reviewed_at >= 1) when = literacy_date_text(review->reviewed_at);
    const std::string parts[] = {name, when};
    notes.child(soft_panel()
                    .id("family-review-comment")
                    .flex_1()
                    .min_w(px(240))
                    .child(ui::row()
                               .items_start()
                               .gap(rems(0.75f))
                               .child(gui::div()
                                          .size(px(32))
                                          .rounded_full()
                                          .flex_shrink_0()
                                          .flex()
                                          .items_center()
                                          .justify_center()
                                          .bg(ui::color(ui::palette::kPale))
                                          .child(ui::text_string(students::avatar_mark(name), 13,
                                                                 ui::palette::kAccentDark)
                                                     .font_weight(ui::kSemibold)))
                               .child(ui::column()
                                          .flex_1()
                                          .min_w(px(0))
                                          .gap(rems(0.25f))
                                          .child(ui::text_string(join_with_dots(parts), 12,
                                                                 ui::palette::kMuted))
                                          .child(ui::text_string(std::string(*review->comment), 14,
                                                                 ui::palette::kInk)
                                                     .line_height(px(23))))));
  }
  if (!review->marks.empty()) {
    // Counts the marks whose correct flag is set. Five marks with three correct give "认对 3 个", and
    // all five tiles are still shown.
    const auto right =
        std::ranges::count(review->marks, true, &model::service::ReviewMark::correct);
    gui::Div marks = ui::row().flex_wrap().gap(px(6));
    for (const auto& mark : review->marks) marks.child(mark_tile(mark, 40, ui::palette::kWhite));
    notes.child(soft_panel()
                    .id("family-review-marks")
                    .flex_1()
                    .min_w(px(220))
                    .gap(rems(0.75f))
                    .child(ui::text_string("老师标出的字 · 认对 " + std::to_string(right) + " 个",
                                           12, ui::palette::kMuted))
                    .child(std::move(marks)));
  }
  return std::move(body).child(std::move(notes));
}

}  // namespace

// A status other than these two, including one added later, counts as still to do. The tabs, the
// number on the badge, the button label and the detail body all depend on this rule, so a change
// here moves items in all of them at once.
bool homework_is_done(const Homework& homework) {
  return homework.status == HomeworkStatus::submitted ||
         homework.status == HomeworkStatus::reviewed;
}

// Joins what is known about an item, in a fixed order: course, lesson, interactive kind, teacher,
// day. A course or lesson id that the profile does not contain is left out without a placeholder,
// so the line only gets shorter. The day part is added in every case.
std::string homework_meta_line(const model::service::Profile& profile, const Homework& h) {
  std::vector<std::string> parts;
  if (h.course_id)
    if (auto c = std::ranges::find(profile.courses, *h.course_id, &model::service::StudyCourse::id);
        c != profile.courses.end())
      parts.push_back(c->title);
  if (h.lesson_id)
    if (auto l =
            std::ranges::find(profile.lessons, *h.lesson_id, &model::service::HeldClass::lesson_id);
        l != profile.lessons.end())
      parts.push_back(l->title);
  if (h.kind == HomeworkKind::interactive) parts.push_back("互动练习");
  if (!h.created_by.display_name.empty())
    parts.push_back(teacher_display_name(h.created_by.display_name) + "布置");
  // Handed-in work shows the day of its latest submission. Without one, the day the work was
  // finished is passed on, and with no work either, an empty time. Homework still to do passes its
  // due time, which may be empty too.
  if (homework_is_done(h))
    parts.push_back(h.latest ? local_day_with(h.latest->submitted_at, "交")
                             : local_day_with(h.work ? h.work->finished_at : std::nullopt, "交"));
  else
    parts.push_back(local_day_with(h.due_at, "前完成"));
  return join_with_dots(parts);
}

// The flag called value is what a press stores as homework_done_tab, false for the to-do tab and
// true for the done tab. The flag called selected only affects the colours, so the caller has to
// derive it from the same stored field.
gui::Div homework_tab(bool busy, const char* id, const char* label, std::size_t count,
                      bool selected, bool value, Cx& cx) {
  gui::Div tab =
      busy_aware_button(busy, id, cx,
                        [value](ProductRoot& r, gui::Window&, Cx& c) {
                          c.update(r.family_pages,
                                   [value](family::FamilyPages& p, family::FamilyPages::Cx& pc) {
                                     p.homework_done_tab = value;
                                     // The selected item belongs to the tab being left. Clearing
                                     // it lets the next render fall back to the first item of the
                                     // new tab. This also happens on pressing the tab already
                                     // shown.
                                     p.selected_homework.reset();
                                     pc.notify();
                                   });
                          // The tab is stored in the pages entity, but the root draws this page,
                          // so both are notified.
                          c.notify();
                        })
          .h(px(28))
          .padding_x(px(14))
          .padding_y(px(0))
          .border(0)
          .flex_row()
          .items_center()
          .justify_center()
          .gap(px(6))
          .bg(selected ? ui::color(ui::palette::kAccent) : gui::transparent_black())
          .hover([selected](gui::StyleBuilder& s) {
            // The selected tab keeps its accent fill under the pointer; the pale fill would leave
            // its white label hard to read.
            s.bg(ui::color(selected ? ui::palette::kAccent : ui::palette::kPale));
          })
          .child(ui::text(label, 12, selected ? ui::palette::kWhite : ui::palette::kMuted));
  // A count of zero draws no badge. The done tab is always passed zero, so only the to-do tab can
  // carry a number.
  if (count > 0) {
    gui::Div badge = ui::text_string(std::to_string(count), 11,
                                     selected ? ui::palette::kWhite : ui::palette::kAccentDark)
                         .padding_x(px(6))
                         .rounded_full();
    // White at an alpha of 0x38 out of 0xFF, about 22 percent, so the accent fill shows through
    // and the badge stays visible on it.
    if (selected)
      badge.bg(gui::Color{0xFF, 0xFF, 0xFF, 0x38});
    else
      badge.bg(ui::color(ui::palette::kPale));
    tab.child(std::move(badge));
  }
  return tab;
}

// The heading with its button is the same for both states, and done chooses the label, the look of
// the button and the body below, which keeps the three in agreement.
gui::Div homework_detail(ProductRoot& root, const model::service::Profile& profile,
                         const Homework& h, Cx& cx) {
  const bool done = homework_is_done(h);
  // Four labels from three facts. Done work is named by its kind, practice or video; work to do is
  // named by whether an answer has been given, so a started item reads "继续作业" and an untouched one
  // "开始作业".
  const char* label = done ? (h.kind == HomeworkKind::interactive ? "看我做的练习" : "看我交的视频")
                           : (in_progress(h) ? "继续作业" : "开始作业");
  gui::Div detail =
      ui::column()
          .id("family-homework-detail")
          .child(ui::row()
                     .items_start()
                     .gap(rems(1))
                     .child(ui::column()
                                .flex_1()
                                .min_w(px(0))
                                .gap(rems(0.25f))
                                .child(ui::text_string(h.title, 20, ui::palette::kInk)
                                           .font_weight(ui::kSemibold))
                                .child(ui::text_string(homework_meta_line(profile, h), 12,
                                                       ui::palette::kMuted)))
                     .child(homework_page_button(root, done, label, h.id, cx).h(px(36))));
  return std::move(detail).child(done ? what_came_back(h) : what_to_do(root, h, cx));
}

// Renders in stages: count and sort the items, build the header with the tabs, then either return
// a single notice or go on to the list and the details. The header comes before the notices, so
// the tabs can still be used when the chosen one is empty.
gui::Div render_homework(ProductRoot& root, Cx& cx) {
  const auto own = root.own_student_data(cx.app());
  // Null while nothing has arrived and also when the data holds no profile. The two are told apart
  // further down by testing own itself.
  const model::service::Profile* profile = own && *own ? **own : nullptr;
  const family::FamilyPages& pages = cx.read(root.family_pages);
  std::size_t to_do = 0;
  // Points into the profile's own homework list and is used only within this render.
  std::vector<const Homework*> shown;
  if (profile)
    for (const Homework& h : profile->homework) {
      // Counted for the whole list, whichever tab is open, because the badge stays on the to-do
      // tab. With 3 open and 2 reviewed items and the done tab chosen, to_do is 3 and shown holds
      // 2.
      if (!homework_is_done(h)) ++to_do;
      if (homework_is_done(h) == pages.homework_done_tab) shown.push_back(&h);
    }
  gui::Div page =
      ui::column()
          .id("family-homework")
          .child(ui::row()
                     .items_center()
                     .mb(rems(1.5f))
                     .child(ui::text("作业", 24, ui::palette::kInk).font_weight(ui::kSemibold))
                     .child(gui::div().flex_1())
                     .child(ui::card(ui::row().flex_shrink_0().p(px(3)).gap(px(2)))
                                .child(homework_tab(root.busy, "family-homework-todo", "待完成",
                                                    to_do, !pages.homework_done_tab, false, cx))
                                .child(homework_tab(root.busy, "family-homework-done", "已完成", 0,
                                                    pages.homework_done_tab, true, cx))));
  if (auto retry = root.render_students_retry(cx)) page.child(std::move(*retry));
  // Moves the page out, so it may be called only once and its result has to be returned straight
  // away, as the three tests below do.
  auto notice = [&](const char* text) {
    return std::move(page).child(
        padded_card(ui::column()).child(ui::text(text, 13, ui::palette::kMuted)));
  };
  // The order matters: no data yet means loading, data without a profile means it could not be
  // read, and only with a profile does an empty list mean that the tab has nothing in it.
  if (!own) return notice("正在加载…");
  if (!profile) return notice("作业没有读出来，点右上角的刷新再试一次。");
  if (shown.empty())
    return notice(pages.homework_done_tab ? "交了的作业会显示在这里。" : "现在没有要做的作业。");
  // Valid because an empty list has already returned. The first item is the fallback when nothing
  // is selected, or when the selected id is no longer in this tab, for example after the work was
  // handed in and the data reloaded.
  const Homework* selected = shown.front();
  if (pages.selected_homework)
    if (auto it = std::ranges::find(shown, *pages.selected_homework, &Homework::id);
        it != shown.end())
      selected = *it;
  gui::Div list = ui::card(ui::column()
                               .id("family-homework-list")
                               .w(px(300))
                               .flex_shrink_0()
                               .p(rems(0.5f))
                               .gap(rems(0.25f)));
  // Taken from the item actually shown and not from the stored selection, so the list marks the
  // same row as the details even when the fallback was used.
  const std::optional<std::string> selected_id = selected->id;
  for (const Homework* h : shown) list.child(homework_row(*h, selected_id, root, cx, *profile));
  // The list keeps its fixed width of 300 pixels and the detail card takes the rest. Its zero
  // basis and zero minimum width let it shrink below the natural width of its text.
  return std::move(page).child(
      ui::row()
          .items_start()
          .gap(rems(1.25f))
          .child(std::move(list))
          .child(padded_card(ui::column().flex_1().flex_basis(px(0)).min_w(px(0)).min_h(px(300)))
                     .child(homework_detail(root, *profile, *selected, cx))));
}

}  // namespace product::family_study
