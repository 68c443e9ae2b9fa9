/*
 * Turns homework records into list rows and small display pieces for the family study pages. A row
 * first asks for a review: if there is one it shows stars, otherwise a pill with a label chosen
 * from the homework's status. Its second line joins the lesson title with a hand-in or due day.
 * Clicking a row stores its id in the family pages' shared state, and the caller passes the
 * selected id back in when the rows are drawn again. The character tiles are all built by one chip
 * helper that differs only in colours.
 */
#include "desktop/product/family_rows.hpp"

#include <algorithm>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/study_record_rows.hpp"
#include "desktop/product/tone_pill.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using model::service::Homework;
using model::study::HomeworkStatus;

namespace {

constexpr const char* kKaiFamily = "LXGW WenKai GB Lite";

// A template because a submission's review and an interactive work's review are different types
// with the same fields used here. The result holds views into `review` and `marks`, so the
// homework they come from must outlive it.
template <class R>
HomeworkReview view_of(const R& review, std::span<const model::service::ReviewMark> marks) {
  HomeworkReview view;
  view.marks = marks;
  if (has_text(review.comment)) view.comment = *review.comment;
  if (review.reviewer.display_name && !review.reviewer.display_name->empty())
    view.reviewer = *review.reviewer.display_name;
  view.reviewed_at = review.reviewed_at;
  view.stars = review.stars;
  return view;
}

}  // namespace

// The latest submission decides alone once it exists: if it has no review yet the answer is
// nullopt, even when the interactive work carries one. The work is looked at only when there is no
// submission.
std::optional<HomeworkReview> review_of(const Homework& homework) {
  if (homework.latest) {
    if (!homework.latest->review) return std::nullopt;
    return view_of(*homework.latest->review, homework.latest->review->marks);
  }
  // The empty braces give an empty span, since no marks are taken from this kind of review.
  if (homework.work && homework.work->review) return view_of(*homework.work->review, {});
  return std::nullopt;
}

std::string due_text(const model::service::Profile& profile, const Homework& homework) {
  std::string lesson;
  if (homework.lesson_id) {
    // Looks the lesson up among the profile's held classes by id. A homework without a lesson id,
    // or with an id not found there, leaves the title part empty.
    const auto held = std::ranges::find(profile.lessons, *homework.lesson_id,
                                        &model::service::HeldClass::lesson_id);
    if (held != profile.lessons.end()) lesson = held->title;
  }
  std::string day;
  // Homework that was handed in shows when that happened, taken from the submission first and the
  // interactive work second; with neither, the day stays empty. All other statuses, returned
  // included, show the due day, because the student still has something to do.
  switch (homework.status) {
    case HomeworkStatus::submitted:
    case HomeworkStatus::reviewed:
      if (homework.latest)
        day = local_day_with(homework.latest->submitted_at, "交");
      else if (homework.work)
        day = local_day_with(homework.work->finished_at, "交");
      break;
    default:
      day = local_day_with(homework.due_at, "前");
      break;
  }
  const std::string parts[] = {lesson, day};
  return join_with_dots(parts);
}

const char* family_status_label(const Homework& homework) {
  switch (homework.status) {
    case HomeworkStatus::submitted:
      return "等老师看";
    case HomeworkStatus::reviewed:
      return "已点评";
    case HomeworkStatus::returned:
      return "请再交一次";
    default:
      // One answered question is enough for "half done"; no work at all, or work with zero
      // answers, reads as still to do.
      return homework.work && homework.work->answered > 0 ? "做到一半" : "待完成";
  }
}

gui::Div homework_row(const Homework& homework, const std::optional<std::string>& selected_id,
                      ProductRoot& root, gui::Context<ProductRoot>& cx,
                      const model::service::Profile& profile) {
  gui::Div status;
  // The review is tested before the status, so a returned homework that has a review shows its
  // stars and not the label asking to hand it in again.
  if (const auto review = review_of(homework))
    status = ui::row().gap(px(2)).flex_shrink_0().children(star_icons(review->stars, 0, 3, 14));
  else
    status = tone_pill(Tone::Info).child(std::string(family_status_label(homework)));
  // An empty selected_id matches no row, so nothing is highlighted.
  const bool selected = selected_id && *selected_id == homework.id;
  gui::Div row =
      busy_aware_button(
          root.busy, "family-homework-" + homework.id, cx,
          [id = homework.id](ProductRoot& r, gui::Window&, gui::Context<ProductRoot>& c) {
            // The id was captured by value because the click comes after this call has returned.
            // The selection lives in the family_pages entity, so that entity is notified for its
            // own observers and the root is notified as well.
            c.update(r.family_pages, [&](family::FamilyPages& p, family::FamilyPages::Cx& pc) {
              p.selected_homework = id;
              pc.notify();
            });
            c.notify();
          })
          .w_full()
          .padding_y(px(10))
          .padding_x(rems(0.75f))
          .border(0)
          .flex_row()
          .items_center()
          .gap(rems(0.75f))
          .bg(selected ? ui::color(ui::palette::kPale) : gui::transparent_black())
          .child(ui::column()
                     .flex_1()
                     .flex_basis(px(0))
                     .min_w(px(0))
                     .gap(px(2))
                     .child(ui::text_string(homework.title, 14, ui::palette::kInk)
                                .font_weight(ui::kSemibold)
                                .min_w(px(0))
                                .truncate())
                     .child(ui::text_string(due_text(profile, homework), 12, ui::palette::kMuted)
                                .min_w(px(0))
                                .truncate()))
          .child(std::move(status));
  // A selected row keeps its pale fill under the pointer; only the others change colour.
  return std::move(row).hover([selected](gui::StyleBuilder& s) {
    s.bg(ui::color(selected ? ui::palette::kPale : 0xF4F7FB));
  });
}

gui::Div title_block(const char* title, std::string caption) {
  return ui::column()
      .gap(px(2))
      .child(ui::text(title, 14, ui::palette::kInk).font_weight(ui::kSemibold))
      .child(ui::text_string(std::move(caption), 12, ui::palette::kMuted));
}

gui::Div fact_cell(const char* label, gui::AnyElement value, std::optional<std::string> caption) {
  gui::Div cell = ui::column()
                      .min_w(px(0))
                      .gap(rems(0.25f))
                      .child(ui::text(label, 12, ui::palette::kMuted))
                      .child(std::move(value));
  if (caption) cell.child(ui::text_string(std::move(*caption), 12, ui::palette::kMuted));
  return cell;
}

namespace {

// Corners and text scale with the side: a 50 px chip gets 10 px corners and 29 px text.
// flex_shrink_0 keeps it square in a crowded row.
gui::Div chip(std::string text, float size, std::uint32_t fill, std::uint32_t border,
              std::uint32_t ink) {
  return gui::div()
      .size(px(size))
      .flex_shrink_0()
      .flex()
      .items_center()
      .justify_center()
      .rounded(px(0.2f * size))
      .bg(ui::color(fill))
      .border(1)
      .border_color(ui::color(border))
      .font_family(kKaiFamily)
      .child(ui::text_string(std::move(text), 0.58f * size, ink));
}

}  // namespace

gui::Div hanzi_tile(std::string text, float size, std::uint32_t fill) {
  return chip(std::move(text), size, fill, ui::palette::kLine, ui::palette::kInk);
}

gui::Div mark_tile(const model::service::ReviewMark& mark, float size, std::uint32_t fill) {
  // Only a correct mark uses the caller's fill; the wrong one takes its fixed colours below, so it
  // stands out on any background.
  if (mark.correct) return hanzi_tile(mark.hanzi, size, fill);
  return chip(mark.hanzi, size, 0xFBECEA, 0xF0C9C3, 0xA63C3C);
}

}  // namespace product::family_study
