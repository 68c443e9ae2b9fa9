#pragma once
// Rows, cells and chips the family study pages and a student's record share: a homework row with
// its review stars or status, its meta text, the fact cell and title block of the overview, and
// the square character chips of the literacy tab and of a review's marks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/model/service/profile.hpp"
#include "desktop/gui/gui.hpp"

namespace product {
class ProductRoot;
}

namespace product::family_study {

// The fields of one review, read in place: a submission's review, else (only without any
// submission) the review of the interactive work, whose marks are always empty.
struct HomeworkReview {
  std::span<const model::service::ReviewMark> marks;
  std::optional<std::string_view> comment;   // absent when blank
  std::optional<std::string_view> reviewer;  // absent when empty
  std::int64_t reviewed_at = 0;
  std::uint8_t stars = 0;
};

std::optional<HomeworkReview> review_of(const model::service::Homework& homework);
// The lesson's title and "{}月{}日交" (handed in) or "{}月{}日前" (due), " · " between them.
std::string due_text(const model::service::Profile& profile,
                     const model::service::Homework& homework);
// "等老师看", "已点评", "请再交一次", "做到一半" or "待完成": the label of a homework without a
// review.
const char* family_status_label(const model::service::Homework& homework);

// A full-width row, pale while it is the selected homework; activating it selects the homework
// (the family pages' `selected_homework`) unless the window is busy.
gui::Div homework_row(const model::service::Homework& homework,
                      const std::optional<std::string>& selected_id, ProductRoot& root,
                      gui::Context<ProductRoot>& cx, const model::service::Profile& profile);

// A 14 px semibold title over its 12 px muted caption.
gui::Div title_block(const char* title, std::string caption);
// One cell of the overview's fact grid: the label, the value, the caption when given.
gui::Div fact_cell(const char* label, gui::AnyElement value, std::optional<std::string> caption);

// A square chip of `size` px in the board's kai font at 0.58 of the size, corners 0.2 of it.
gui::Div hanzi_tile(std::string text, float size, std::uint32_t fill);
// The chip of a marked character; a wrong one is red on pink whatever the fill.
gui::Div mark_tile(const model::service::ReviewMark& mark, float size, std::uint32_t fill);

}  // namespace product::family_study
