/*
 * Turns a student's file into two tabs of cards, one for the plan and the talks, one for the
 * textbooks. render_profile_notes and render_textbook_progress accept a null file and show the
 * caller's placeholder for it; otherwise they pick out the parts that have content and pass single
 * entries to the row and card builders. Nothing is kept between calls: each call builds its
 * elements afresh from the file and moves the finished cards into the layout.
 */
#include "desktop/product/study_plan_tab.hpp"

#include <chrono>
#include <cstdio>

#include "core/base/utf8.hpp"
#include "desktop/product/date_texts.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/list_rows.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/study_record_rows.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

// White space alone counts as blank, so a goal or detail made of spaces adds no empty line under a
// heading.
bool blank(const std::string& text) {
  return base::utf8::trim_white_space(text).empty();
}

}  // namespace

gui::Div communication_row(const model::service::TimelineEntry& entry, std::size_t index) {
  // Kinds other than "start" all take the follow-up label, so an entry with an unknown kind still
  // gets a caption.
  const char* kind = entry.kind == "start" ? "开课沟通" : "阶段跟进";
  gui::Div row =
      ui::column()
          .gap(px(2))
          .padding_y(rems(0.75f))
          .child(
              ui::text_string(join_with_dots(std::string_view(entry.when), std::string_view(kind)),
                              12, ui::palette::kMuted))
          .child(ui::text_string(entry.title, 14, ui::palette::kInk).font_weight(ui::kSemibold));
  if (entry.detail && !blank(*entry.detail))
    row.child(ui::text_string(*entry.detail, 12, ui::palette::kMuted).line_height(px(20)));
  if (index > 0) row.border_t(1).border_color(ui::color(0xEEF2F6));
  return row;
}

// The year is dropped and the numbers carry no leading zero: "2024-03-05" gives "3月5日确认".
std::optional<std::string> confirmed_caption(const std::optional<std::string>& confirmed_on) {
  const auto date = read_day(confirmed_on);
  if (!date) return std::nullopt;
  return std::to_string(static_cast<unsigned>(date->month())) + "月" +
         std::to_string(static_cast<unsigned>(date->day())) + "日确认";
}

// Both cards are built whatever the file holds, so the tab keeps its shape for a student with
// nothing written yet. Each card decides on its own whether to show the placeholder.
gui::Div render_profile_notes(const model::service::StudentFile* file, const char* placeholder,
                              bool wide) {
  // Null when either the file or its plan is absent. The flags goal and needs both include this
  // check, so the blocks they guard can dereference plan freely.
  const model::service::Plan* plan = file && file->plan ? &*file->plan : nullptr;
  const bool goal = plan && plan->goal && !blank(*plan->goal);
  const bool needs = plan && !plan->needs.empty();
  gui::Div main = padded_card(ui::column().id("study-plan"))
                      .child(title_with_caption(
                          "当前重点", plan ? confirmed_caption(plan->confirmed_on) : std::nullopt));
  if (goal)
    main.child(ui::text("阶段目标", 12, ui::palette::kMuted).mt(rems(1)))
        .child(ui::text_string(*plan->goal, 14, ui::palette::kInk)
                   .line_height(px(23))
                   .mt(rems(0.25f)));
  if (needs) {
    main.child(ui::text("家长需求", 12, ui::palette::kMuted).mt(rems(1.25f)));
    // The index counts from 0, while notes_line prints its position as given, hence i + 1.
    for (std::size_t i = 0; i < plan->needs.size(); ++i)
      main.child(notes_line(plan->needs[i], i + 1).mt(rems(0.25f)));
  }
  // The placeholder needs both blocks to be missing. A plan that has a confirmed date but neither
  // goal nor needs shows the date in the title and the placeholder below it.
  if (!goal && !needs) main.child(ui::text(placeholder, 13, ui::palette::kMuted).mt(rems(0.75f)));

  // Zero for a null file as well, which keeps the loop over the timeline below from touching the
  // pointer.
  const std::size_t talks = file ? file->timeline.size() : 0;
  gui::Div side =
      ui::card(ui::column().id("study-talks").pt(rems(1.25f)).padding_x(rems(1.25f)).pb(rems(0.5f)))
          .child(title_with_caption(
                     "沟通记录", talks ? std::optional<std::string>(std::to_string(talks) + " 条")
                                       : std::nullopt)
                     .pb(rems(0.25f)));
  if (talks == 0)
    side.child(ui::text(placeholder, 13, ui::palette::kMuted).mt(rems(0.5f)).mb(rems(0.75f)));
  for (std::size_t i = 0; i < talks; ++i) side.child(communication_row(file->timeline[i], i));
  std::vector<gui::AnyElement> sides;
  sides.push_back(gui::into_element(std::move(side)));
  return two_column_layout(wide, gui::into_element(std::move(main)), std::move(sides), false, 0);
}

// The two parts start from a zero basis, so their widths come from the grow weights alone: 12 done
// of 48 gives weights 12 and 36, a quarter of the bar in the accent colour. With a total of 0
// neither part grows.
gui::Div progress_bar(std::uint64_t done, std::uint64_t total) {
  // The subtraction below is unsigned, so this bound keeps it from wrapping round: 50 done of 48
  // gives 48 and 0, a full bar.
  const std::uint64_t shown = std::min(done, total);
  auto part = [](std::uint64_t grow) {
    return gui::div().h_full().min_w(px(0)).flex_basis(px(0)).flex_grow(static_cast<float>(grow));
  };
  return ui::row()
      .h(px(8))
      .gap(px(0))
      .rounded_full()
      .overflow_hidden()
      .bg(ui::color(ui::palette::kPale))
      .child(part(shown).bg(ui::color(ui::palette::kAccent)))
      .child(part(total - shown));
}

// A missing lesson count is treated as 0, and that leaves out both the counter and the progress
// display; the title, detail and note still appear.
gui::Div current_book_card(const model::service::Book& book) {
  const std::uint32_t lessons = book.lessons.value_or(0);
  // Held to the book's length, so the counter can't read more than the total: 30 done of 24 shows
  // as 24.
  const std::uint32_t done = book.lessons_done ? std::min(lessons, *book.lessons_done) : 0;
  gui::Div titles =
      ui::column()
          .flex_1()
          .min_w(px(0))
          .gap(rems(0.25f))
          .child(ui::text_string(book.title, 20, ui::palette::kInk).font_weight(ui::kSemibold));
  if (book.detail && !book.detail->empty())
    titles.child(ui::text_string(*book.detail, 13, ui::palette::kMuted));
  gui::Div head = ui::row().items_end().gap(rems(1)).mt(rems(0.5f)).child(std::move(titles));
  if (lessons > 0)
    head.child(ui::row()
                   .flex_shrink_0()
                   .items_baseline()
                   .gap(rems(0.25f))
                   .child(ui::text_string(std::to_string(done), 26, ui::palette::kInk)
                              .font_weight(ui::kSemibold))
                   .child(ui::text_string("/ " + std::to_string(lessons) + " 课", 14,
                                          ui::palette::kMuted)));
  gui::Div card = padded_card(ui::column().id("study-book-current"))
                      .child(ui::text("正在学习", 12, ui::palette::kMuted))
                      .child(std::move(head));
  // Up to 24 lessons get a cell each, at most two rows of the twelve-column grid. From 25 on a
  // single bar takes their place, so a long book doesn't stretch the card.
  if (lessons > 0 && lessons < 25) {
    gui::Div grid = gui::div().id("study-book-lessons").grid_cols(12).gap(px(6)).mt(rems(1));
    // Cells are numbered from 1, and progress_step gets the done count with each number to set
    // finished lessons apart.
    for (std::uint32_t n = 1; n <= lessons; ++n) grid.child(progress_step(n, done));
    card.child(std::move(grid));
  } else if (lessons > 0) {
    card.child(progress_bar(done, lessons).mt(rems(1)));
  }
  if (book.note && !book.note->empty())
    card.child(ui::text_string(*book.note, 14, ui::palette::kInk).mt(rems(1)));
  return card;
}

gui::Div book_row(const model::service::Book& book) {
  // The title and detail are passed as views into the book, which lives through this call; an
  // absent detail is passed on as no value.
  gui::Div text = ui::column().flex_1().min_w(px(0)).gap(px(2)).child(
      ui::text_string(join_with_dots(std::string_view(book.title),
                                     book.detail ? std::optional<std::string_view>(*book.detail)
                                                 : std::nullopt),
                      14, ui::palette::kInk)
          .font_weight(ui::kSemibold));
  if (book.note && !book.note->empty())
    text.child(ui::text_string(*book.note, 12, ui::palette::kMuted));
  return ui::row()
      .items_center()
      .gap(rems(0.75f))
      .child(gui::div()
                 .size(px(40))
                 .flex_shrink_0()
                 .rounded(px(10))
                 .bg(ui::color(ui::palette::kPale))
                 .flex()
                 .items_center()
                 .justify_center()
                 .child(ui::icon("book").text_color(ui::color(ui::palette::kAccent))))
      .child(std::move(text));
}

// Sorts the books into three groups by state, then lets the groups that turned out non-empty
// decide the layout.
gui::Div render_textbook_progress(const model::service::StudentFile* file, const char* placeholder,
                                  bool wide) {
  if (!file || file->books.empty())
    return padded_card(ui::column().id("study-books"))
        .child(ui::text(placeholder, 13, ui::palette::kMuted));
  // These point into file->books and are used only within this call. Each group keeps the file's
  // order.
  std::vector<const model::service::Book*> current, next, done;
  for (const auto& b : file->books) {
    if (b.state == "current") current.push_back(&b);
    if (b.state == "next") next.push_back(&b);
    if (b.state == "done") done.push_back(&b);
  }
  std::vector<gui::AnyElement> sides;
  if (!next.empty()) {
    gui::Div card = padded_card(ui::column().id("study-books-next").gap(rems(0.75f)))
                        .child(ui::text("接下来", 12, ui::palette::kMuted));
    for (const auto* b : next) card.child(book_row(*b));
    sides.push_back(gui::into_element(std::move(card)));
  }
  if (!done.empty()) {
    gui::Div card = ui::card(ui::column()
                                 .id("study-books-done")
                                 .pt(rems(1.25f))
                                 .padding_x(rems(1.25f))
                                 .pb(rems(0.5f)))
                        .child(ui::text("已完成", 12, ui::palette::kMuted).pb(rems(0.25f)));
    for (std::size_t i = 0; i < done.size(); ++i)
      card.child(done_row({done[i]->title, done[i]->detail}, i));
    sides.push_back(gui::into_element(std::move(card)));
  }
  // With no book being studied, the side cards move into the main column, one under the other,
  // whether or not the page is wide.
  if (current.empty())
    return ui::column().id("study-books").gap(rems(1.25f)).children(std::move(sides));
  gui::Div column = ui::column().id("study-books").gap(rems(1.25f));
  for (const auto* b : current) column.child(current_book_card(*b));
  // No side cards means no second column, so the current books take the full width.
  if (sides.empty()) return column;
  return two_column_layout(wide, gui::into_element(std::move(column)), std::move(sides), true, 340);
}

}  // namespace product::family_study
