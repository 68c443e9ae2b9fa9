#include "desktop/product/study_plan_tab.hpp"

#include <chrono>
#include <cstdio>

#include "core/base/utf8.hpp"
#include "desktop/product/lesson_times.hpp"
#include "desktop/product/row_blocks.hpp"
#include "desktop/product/study_record_rows.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::family_study {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

bool blank(const std::string& text) { return base::utf8::trim_white_space(text).empty(); }

gui::Div title_with_caption(const char* title, std::optional<std::string> caption) {
  gui::Div row = ui::row().items_baseline().gap(rems(0.75f)).child(
      ui::text(title, 16, ui::palette::kInk).font_weight(ui::kSemibold).flex_1().min_w(px(0)));
  if (caption) row.child(ui::text_string(std::move(*caption), 12, ui::palette::kMuted));
  return row;
}

}  // namespace

gui::Div communication_row(const model::service::TimelineEntry& entry, std::size_t index) {
  const char* kind = entry.kind == "start" ? "开课沟通" : "阶段跟进";
  gui::Div row =
      ui::column()
          .gap(px(2))
          .padding_y(rems(0.75f))
          .child(ui::text_string(join_with_dots(std::string_view(entry.when), std::string_view(kind)),
                                 12, ui::palette::kMuted))
          .child(ui::text_string(entry.title, 14, ui::palette::kInk).font_weight(ui::kSemibold));
  if (entry.detail && !blank(*entry.detail))
    row.child(ui::text_string(*entry.detail, 12, ui::palette::kMuted).line_height(px(20)));
  if (index > 0) row.border_t(1).border_color(ui::color(0xEEF2F6));
  return row;
}

std::optional<std::string> confirmed_caption(const std::optional<std::string>& confirmed_on) {
  if (!confirmed_on) return std::nullopt;
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(confirmed_on->c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m},
                                         std::chrono::day{d}};
  if (!date.ok()) return std::nullopt;
  return std::to_string(m) + "月" + std::to_string(d) + "日确认";
}

gui::Div render_profile_notes(const model::service::StudentFile* file, const char* placeholder,
                              bool wide) {
  const model::service::Plan* plan = file && file->plan ? &*file->plan : nullptr;
  const bool goal = plan && plan->goal && !blank(*plan->goal);
  const bool needs = plan && !plan->needs.empty();
  gui::Div main = padded_card(ui::column().id("study-plan"))
                      .child(title_with_caption("当前重点",
                                                plan ? confirmed_caption(plan->confirmed_on)
                                                     : std::nullopt));
  if (goal)
    main.child(ui::text("阶段目标", 12, ui::palette::kMuted).mt(rems(1)))
        .child(ui::text_string(*plan->goal, 14, ui::palette::kInk).line_height(px(23)).mt(rems(0.25f)));
  if (needs) {
    main.child(ui::text("家长需求", 12, ui::palette::kMuted).mt(rems(1.25f)));
    for (std::size_t i = 0; i < plan->needs.size(); ++i)
      main.child(notes_line(plan->needs[i], i + 1).mt(rems(0.25f)));
  }
  if (!goal && !needs) main.child(ui::text(placeholder, 13, ui::palette::kMuted).mt(rems(0.75f)));

  const std::size_t talks = file ? file->timeline.size() : 0;
  gui::Div side = ui::card(ui::column().id("study-talks").pt(rems(1.25f)).padding_x(rems(1.25f)).pb(
                      rems(0.5f)))
                      .child(title_with_caption("沟通记录", talks ? std::optional<std::string>(
                                                                        std::to_string(talks) + " 条")
                                                                  : std::nullopt)
                                 .pb(rems(0.25f)));
  if (talks == 0)
    side.child(ui::text(placeholder, 13, ui::palette::kMuted).mt(rems(0.5f)).mb(rems(0.75f)));
  for (std::size_t i = 0; i < talks; ++i) side.child(communication_row(file->timeline[i], i));
  std::vector<gui::AnyElement> sides;
  sides.push_back(gui::into_element(std::move(side)));
  return two_column_layout(wide, gui::into_element(std::move(main)), std::move(sides), false, 0);
}

}  // namespace product::family_study
