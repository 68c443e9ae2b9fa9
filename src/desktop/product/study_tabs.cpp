/*
 * Lays out two tabs: the facts of a student's file with the stars and the lesson package, and the
 * literacy results with the characters to review. render_class_status and render_literacy accept
 * null pointers and fill in a placeholder; the helpers in the unnamed namespaces build the cells
 * and cards, and two_column_layout puts the main card beside the side cards. The root matters only
 * to the practice button, which follows its busy flag and opens the practice page when clicked.
 */
#include "desktop/product/study_tabs.hpp"

#include <string>
#include <vector>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/family_rows.hpp"
#include "desktop/product/family_study/count_card.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/study_plan_tab.hpp"
#include "desktop/product/study_record_rows.hpp"
#include "desktop/product/tone_pill.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

constexpr std::uint32_t kStar = 0xD9A21B;

gui::AnyElement fact_value(std::string text) {
  return gui::into_element(ui::text_string(std::move(text), 14, ui::palette::kInk));
}

// Only "paused" and "ended" are told apart; whatever else the status holds, an empty one included,
// shows as "在读".
gui::Div status_value(const std::string& status) {
  const auto [text, tone] = status == "paused"  ? std::pair{"暂停", Tone::Info}
                            : status == "ended" ? std::pair{"已结课", Tone::Muted}
                                                : std::pair{"在读", Tone::Good};
  return ui::row().items_center().child(tone_pill(tone).child(std::string(text)));
}

// Collects the cells in display order and leaves out a fact whose data is missing, so the grid
// closes up instead of showing gaps. The teachers come from the profile and the rest from the
// file, so either pointer may be null by itself.
std::vector<gui::Div> facts(const model::service::Profile* profile,
                            const model::service::StudentFile* file) {
  std::vector<gui::Div> cells;
  if (file) {
    cells.push_back(fact_cell("上课状态", gui::into_element(status_value(file->status)),
                              has_text(file->status_note) ? file->status_note : std::nullopt));
    if (const auto started = read_day(file->started_on)) {
      // The age is taken on the start date, not today, so it stays the same as the student grows
      // older. It needs a readable birth date too; without one the start date stands with no
      // caption.
      std::optional<std::string> caption;
      if (const auto birth = read_day(file->birth_date))
        if (auto age = family::age_text(*birth, *started, true)) caption = "当时 " + *age;
      cells.push_back(fact_cell("开课日期", fact_value(date_text(*started)), std::move(caption)));
    }
  }
  // The name list is tested after it is built, so a profile that yields no names adds no cell.
  if (profile)
    if (std::string teachers = family::teacher_names(*profile); !teachers.empty())
      cells.push_back(fact_cell("授课老师", fact_value(std::move(teachers)), std::nullopt));
  if (file && has_text(file->entry_level))
    cells.push_back(fact_cell(
        "入学时基础",
        gui::into_element(
            ui::text_string(*file->entry_level, 14, ui::palette::kInk).line_height(px(22))),
        std::nullopt));
  return cells;
}

// A missing profile counts as 0 stars, so the card is shown in every case.
gui::Div stars_card(const model::service::Profile* profile) {
  return padded_card(
      ui::row()
          .id("study-stars")
          .items_center()
          .gap(rems(1))
          .child(ui::icon("star").size(px(40)).text_color(ui::color(kStar)))
          .child(ui::column()
                     .gap(px(2))
                     .child(ui::text("收获的星星", 12, ui::palette::kMuted))
                     .child(ui::text_string(std::to_string(profile ? profile->stars : 0) + " 颗",
                                            22, ui::palette::kInk)
                                .font_weight(ui::kSemibold))
                     .child(ui::text("来自老师点评过的作业", 12, ui::palette::kMuted))));
}

// The remaining count is shown as the package states it and isn't worked out from the two other
// numbers. The bar and the line below it use used and lessons: 12 used of 48 fills a quarter.
gui::Div package_card(const model::service::Package& package) {
  return padded_card(ui::column().id("study-package"))
      .child(ui::text("课包", 12, ui::palette::kMuted))
      .child(ui::text_string("剩余 " + std::to_string(package.left) + " 节", 22, ui::palette::kInk)
                 .font_weight(ui::kSemibold)
                 .mt(px(2)))
      .child(progress_bar(package.used, package.lessons).id("study-package-bar").mt(rems(0.75f)))
      .child(ui::text_string("本期 " + std::to_string(package.lessons) + " 节，已上 " +
                                 std::to_string(package.used) + " 节",
                             12, ui::palette::kMuted)
                 .mt(rems(0.5f)));
}

}  // namespace

// The main card can hold facts and the placeholder together: without a file, a profile that names
// teachers still gives one cell, and the placeholder follows under the grid.
gui::Div render_class_status(const model::service::Profile* profile,
                             const model::service::StudentFile* file, const char* placeholder,
                             bool wide) {
  gui::Div main = padded_card(ui::column().id("study-overview").gap(rems(1)))
                      .child(title_with_caption("学习基本情况", std::nullopt));
  std::vector<gui::Div> cells = facts(profile, file);
  // The grid is added only when it has cells, since an empty child would still take up one of the
  // card's gaps.
  if (!cells.empty()) {
    gui::Div grid = gui::div().grid_cols(2).gap_x(rems(1.5f)).gap_y(rems(1.25f));
    // Each cell is moved out of the vector, which must not be read again after this loop.
    for (gui::Div& cell : cells) grid.child(std::move(cell));
    main.child(std::move(grid));
  }
  if (!file) main.child(ui::text(placeholder, 13, ui::palette::kMuted));
  std::vector<gui::AnyElement> side;
  side.push_back(gui::into_element(stars_card(profile)));
  if (file && file->package) side.push_back(gui::into_element(package_card(*file->package)));
  return two_column_layout(wide, gui::into_element(std::move(main)), std::move(side), true, 300);
}

namespace {

// The profile must have literacy, which is dereferenced here without a check; render_literacy
// calls this only after testing for it and for a non-empty review list.
gui::Div review_card(ProductRoot& root, const model::service::Profile& profile,
                     gui::Context<ProductRoot>& cx) {
  const auto& literacy = *profile.literacy;
  // An empty bank id is passed on as no bank at all, so open_practice_page never gets an empty
  // string for one.
  std::optional<std::string> bank;
  if (!literacy.literacy.bank_id.empty()) bank = literacy.literacy.bank_id;
  // The handler keeps its own copies of the student id and the bank, because it runs on a later
  // click, when the profile reference of this call may no longer be valid.
  gui::Div practise =
      busy_aware_button(root.busy, "family-practise", cx,
                        [student = profile.student.user_id, bank](ProductRoot& r, gui::Window&,
                                                                  gui::Context<ProductRoot>& c) {
                          r.open_practice_page(student, bank, c);
                        })
          .h(px(36))
          .padding_x(px(18))
          .padding_y(px(0))
          .flex_shrink_0()
          .flex_row()
          .items_center()
          .justify_center()
          .bg(ui::color(ui::palette::kAccent))
          .hover([](gui::StyleBuilder& s) { s.bg(ui::color(ui::palette::kAccentDark)); })
          .child(ui::row()
                     .items_center()
                     .gap(rems(0.5f))
                     .child(ui::icon("pen").size(px(15)).text_color(ui::color(ui::palette::kWhite)))
                     .child(ui::text("练一练", 14, ui::palette::kWhite)));
  // The chips wrap onto further rows, so the review list may be of any length.
  gui::Div chips = ui::row().flex_wrap().gap(px(10));
  for (const std::string& z : literacy.review) chips.child(hanzi_tile(z, 52, 0xF4F7FB));
  return padded_card(ui::column().id("family-review").gap(rems(1)))
      .child(
          ui::row()
              .items_start()
              .gap(rems(1))
              .child(
                  ui::column()
                      .flex_1()
                      .min_w(px(0))
                      .gap(rems(0.25f))
                      .child(ui::text("需要复习", 16, ui::palette::kInk).font_weight(ui::kSemibold))
                      .child(ui::text("上次测试没认出来的字，和记得还不牢的字。", 12,
                                      ui::palette::kMuted)))
              .child(std::move(practise)))
      .child(std::move(chips));
}

}  // namespace

// Works through the profile's literacy block: the two count tiles, then the review card if there
// is anything to review, then the tests at the side.
gui::Div render_literacy(ProductRoot& root, const model::service::Profile* profile,
                         const char* placeholder, bool wide, gui::Context<ProductRoot>& cx) {
  // A null profile and a profile without literacy end the same way. The placeholder card carries
  // the id that the full column has otherwise, so the tab is found under one id in both cases.
  if (!profile || !profile->literacy)
    return padded_card(ui::column().id("family-literacy"))
        .child(ui::text(placeholder, 13, ui::palette::kMuted));
  const auto& literacy = *profile->literacy;
  gui::Div main =
      ui::column()
          .id("family-literacy")
          .gap(rems(1.25f))
          .child(ui::row()
                     .items_start()
                     .gap(rems(1.25f))
                     .child(character_count_card("已测", literacy.literacy.tested))
                     .child(character_count_card("认得稳", literacy.literacy.counts.stable)));
  if (!literacy.review.empty()) main.child(review_card(root, *profile, cx));
  gui::Div side =
      ui::card(
          ui::column().id("family-tests").pt(rems(1.25f)).padding_x(rems(1.25f)).pb(rems(0.5f)))
          .child(title_with_caption("测试记录", std::nullopt).pb(rems(0.25f)));
  // The side card stays even with no tests and says so in its own words; the caller's placeholder
  // covers only missing literacy.
  if (literacy.tests.empty())
    side.child(
        ui::text("还没有测试记录。", 13, ui::palette::kMuted).mt(rems(0.5f)).mb(rems(0.75f)));
  for (std::size_t i = 0; i < literacy.tests.size(); ++i) {
    const auto& test = literacy.tests[i];
    // The fields fill LiteracyTest in order as taken_at, tested and correct. The time goes over
    // unconverted, so it has to be in milliseconds since the epoch already.
    side.child(literacy_test_row({test.at, test.tested, test.right}, i));
  }
  std::vector<gui::AnyElement> sides;
  sides.push_back(gui::into_element(std::move(side)));
  return two_column_layout(wide, gui::into_element(std::move(main)), std::move(sides), true, 340);
}

}  // namespace product::family_study
