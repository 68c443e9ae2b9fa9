/*
 * Builds the small parts shared by the student table and the student page. The avatar joins a mark
 * taken from the name with a colour derived from the user id, so a renamed student keeps the
 * colour. The literacy bar and the homework tags turn counts into segments and toned texts.
 * Nothing here keeps state: the results depend on the arguments alone.
 */
#include "desktop/product/student_pieces.hpp"

#include <array>

#include "core/base/utf8.hpp"
#include "desktop/product/id_hash.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::students {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

std::string avatar_mark(std::string_view display_name) {
  const std::string_view trimmed = base::utf8::trim_white_space(display_name);
  if (trimmed.empty()) return "学";
  // The decoded length is in bytes, so a character of several bytes is kept whole: "李明" gives the
  // three bytes of "李".
  const base::utf8::Decoded first = base::utf8::decode(trimmed, 0);
  return std::string(trimmed.substr(0, first.length));
}

std::uint32_t avatar_color(std::string_view user_id) {
  static constexpr std::array<std::uint32_t, 6> kColors = {0x5468C4, 0xC24E68, 0x2F75A3,
                                                           0x6A5FC8, 0xC4623A, 0x2A6E6C};
  return kColors[id_hash(user_id) % kColors.size()];
}

gui::Div avatar(std::string_view user_id, std::string_view display_name, float size) {
  // The limits are exclusive: 60 gives text of 24, 36 gives 15, and exactly 30 gives 13.
  const float text = size > 40 ? 24 : size > 30 ? 15 : 13;
  return gui::div()
      .size(px(size))
      .rounded_full()
      .flex_shrink_0()
      .flex()
      .items_center()
      .justify_center()
      .bg(ui::color(avatar_color(user_id)))
      .child(ui::text_string(avatar_mark(display_name), text, ui::palette::kWhite)
                 .font_weight(ui::kSemibold));
}

gui::Div literacy_bar(const model::study::Counts& counts, float height) {
  gui::Div bar = ui::row()
                     .h(px(height))
                     .gap(px(0))
                     .rounded(px(height / 2))
                     .overflow_hidden()
                     .bg(ui::color(0xE3E8EE));
  // The order here is the order on the bar. A colour of 0 means no fill, so untested characters
  // take up width but show the track. The failed count is widened before lost is added, so the sum
  // is made in 64 bits.
  const std::pair<std::uint64_t, std::uint32_t> segments[] = {
      {counts.stable, 0x2E9E5B},
      {counts.new_, 0xD4B43A},
      {counts.due, 0x3B82F6},
      {std::uint64_t{counts.failed} + counts.lost, 0xE0433C},
      {counts.untested, 0}};
  for (const auto& [count, rgb] : segments) {
    if (count == 0) continue;
    // With a zero basis the counts alone share out the width: 30 stable and 10 due fill 75% and
    // 25%.
    gui::Div part = gui::div().h_full().min_w(px(0)).flex_basis(px(0)).flex_shrink().flex_grow(
        static_cast<float>(count));
    if (rgb != 0) part.bg(ui::color(rgb));
    bar.child(std::move(part));
  }
  return bar;
}

gui::Div legend_swatch(std::uint32_t rgb) {
  return gui::div().size(px(10)).rounded(px(3)).flex_shrink_0().bg(ui::color(rgb));
}

std::vector<std::pair<std::string, Tone>> homework_tags(const model::service::RosterStudent& s) {
  const auto& h = s.homework;
  std::vector<std::pair<std::string, Tone>> tags;
  if (h.to_review > 0) tags.emplace_back("待批改 " + std::to_string(h.to_review), Tone::Info);
  if (h.overdue > 0) {
    tags.emplace_back("逾期 " + std::to_string(h.overdue), Tone::Alert);
    // The open count includes the overdue ones, so they are taken off: 5 open with 2 overdue gives
    // "逾期 2" and "没交 3". With equal counts the second tag is dropped.
    if (h.open > h.overdue)
      tags.emplace_back("没交 " + std::to_string(h.open - h.overdue), Tone::Alert);
  } else if (h.open > 0) {
    tags.emplace_back("没交 " + std::to_string(h.open), Tone::Alert);
  }
  if (tags.empty())
    tags.emplace_back(h.given_since > 0 ? "都交了" : "本周未布置",
                      h.given_since > 0 ? Tone::Good : Tone::Muted);
  return tags;
}

gui::Div tag_pill(std::string text, Tone tone) {
  return tone_pill(tone).child(std::move(text));
}

}  // namespace product::students
