/*
 * Builds the card that stands for one course: a coloured cover with a monogram tile, then the
 * title, the next lesson and the user's role. The small functions above the card turn a course
 * into its colours and texts and can be used without it. An archived course takes priority in
 * them, with fixed colours and a fixed line whatever its lessons are. The card is itself a button
 * that opens the course page.
 */
#include "desktop/product/course_card.hpp"

#include <algorithm>

#include "desktop/product/courses/filter.hpp"
#include "desktop/product/id_hash.hpp"
#include "desktop/product/lesson_start_text.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::presentation {

namespace ui = workspace::ui;
using gui::px;
using gui::relative;

namespace {

constexpr std::uint32_t kHoverBorder = 0xC9D6E4;

// The code points Unicode counts as white space, among them the ideographic space 0x3000 common in
// Chinese titles. The zero-width space 0x200B is not one of them.
bool is_white_space(char32_t c) {
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point at the front of `text` and its length in bytes; a stray byte stands alone.
std::pair<char32_t, std::size_t> decode_front(std::string_view text) {
  // Reads the first byte unchecked, so the text must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte's high bits give the length: 0xE8 shifted right by 4 is 0xE, so three bytes.
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 1;
  // Also taken for a sequence cut off by the end of the text, so the reads below stay inside it.
  if (length == 1 || length > text.size()) return {lead, 1};
  // The mask keeps the lead's payload bits. For "课", bytes E8 AF BE, 0x7F >> 3 is 0x0F and leaves
  // 8; the next two bytes add six bits each, giving 0x22F and then 0x8BFE.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    // Only the lead is used up here, so the caller goes on with the byte that broke the sequence.
    if ((next & 0xC0) != 0x80) return {lead, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

}  // namespace

// The colour hangs on the id and not the title, so renaming a course keeps it. The remainder keeps
// the index inside the palette.
CourseColours course_colours(const control::Course& course) {
  if (!courses::is_active(course)) return kArchivedColours;
  return course_palette[id_hash(course.id) % course_palette.size()];
}

// Takes the first code point that is not white space, with its bytes unchanged: "  数学" gives "数".
// An empty or blank title runs out in the loop and gets the fallback.
std::string monogram(std::string_view title) {
  while (!title.empty()) {
    const auto [c, length] = decode_front(title);
    if (!is_white_space(c)) return std::string(title.substr(0, length));
    title.remove_prefix(length);
  }
  return "课";
}

// `next` may be null, which means no lesson is planned; for an archived course it is not looked
// at.
std::string next_lesson_line(const control::Course& course, const control::Lesson* next) {
  if (!courses::is_active(course)) return "已归档";
  if (next) return "下一节 · " + format_lesson_start(next->starts_at);
  return "暂无排课";
}

// False when nobody is signed in, so the card then shows the student's wording and no badge.
bool teaches(const ProductRoot& root, const control::Course& course) {
  const auto* user = root.user();
  return user && std::ranges::find(course.teacher_ids, user->id) != course.teacher_ids.end();
}

gui::Div card_frame(gui::Div card) {
  return std::move(card).hover([](gui::StyleBuilder& s) {
    s.border_color(ui::color(kHoverBorder))
        .shadow({{{0, 4}, 6, -1, gui::rgba(0x0000001A)}, {{0, 2}, 4, -2, gui::rgba(0x0000001A)}});
  });
}

gui::Div course_card(ProductRoot& root, const control::Course& course, const control::Lesson* next,
                     ProductRoot::Cx& cx) {
  const bool archived = !courses::is_active(course);
  const bool teacher = teaches(root, course);
  const CourseColours colours = course_colours(course);
  // The tile hangs over the cover's lower edge: 116 + 46 = 162 against a cover of 140, so 22 px
  // reach into the body.
  gui::Div tile = gui::div()
                      .absolute()
                      .top(px(116))
                      .left(px(12))
                      .size(px(46))
                      .rounded(px(11))
                      .border(2)
                      .border_color(ui::color(ui::palette::kWhite))
                      .bg(ui::color(colours.tile))
                      .flex()
                      .items_center()
                      .justify_center()
                      .child(ui::text_string(monogram(course.title), 20, ui::palette::kWhite)
                                 .font_weight(ui::kSemibold));
  if (teacher)
    tile.child(
        gui::div()
            .id("course-badge-" + course.id)
            .absolute()
            .right(px(-6))
            .bottom(px(-6))
            .size(px(18))
            .rounded_full()
            .border(2)
            .border_color(ui::color(ui::palette::kWhite))
            .bg(ui::color(kTeacherBadge))
            .flex()
            .items_center()
            .justify_center()
            .child(ui::icon("people").size(px(10)).text_color(ui::color(ui::palette::kWhite))));
  // Positioned relative so that the tile's top and left count from the cover's corner.
  gui::Div cover =
      gui::div()
          .id("course-cover-" + course.id)
          .position_relative()
          .w_full()
          .h(px(140))
          .flex_shrink_0()
          .rounded(px(11))
          .bg(gui::Fill::linear_gradient(135, ui::color(colours.from), ui::color(colours.to)))
          .child(std::move(tile));
  // The empty growing child takes the spare width and pushes the icon to the right edge.
  gui::Div footer =
      ui::row()
          .child(ui::text(teacher ? "我是老师" : "我是学生", 11,
                          archived ? ui::palette::kMuted : ui::palette::kAccent))
          .child(gui::div().flex_1())
          .child(ui::icon("more").size(px(16)).text_color(ui::color(ui::palette::kMuted)));
  // The top padding of 36 clears the 22 px of overhanging tile and leaves 14 above the title. The
  // zero minimum widths let long texts shrink and be truncated rather than widen the card, and the
  // growing child keeps the footer at the bottom.
  gui::Div body =
      ui::column()
          .flex_1()
          .min_h(px(0))
          .pt(px(36))
          .padding_x(px(10))
          .gap(px(6))
          .child(ui::text_string(course.title, 15.5f, ui::palette::kInk).min_w(px(0)).truncate())
          .child(ui::text_string(next_lesson_line(course, next), 12.5f, ui::palette::kMuted)
                     .id("course-next-" + course.id)
                     .min_w(px(0))
                     .truncate())
          .child(gui::div().flex_1())
          .child(std::move(footer));
  // The handler keeps its own copy of the id, because it runs on a later click, when the course
  // reference may no longer be valid.
  gui::Div card =
      busy_aware_button(root.busy, "course-" + course.id, cx,
                        [id = course.id](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                          r.open_course(id, c);
                          c.notify();
                        })
          .w(px(244))
          .h(px(292))
          .p(px(8))
          .flex_col()
          .bg(ui::color(ui::palette::kWhite))
          .border_color(ui::color(ui::palette::kLine))
          .rounded(px(16))
          .child(ui::column()
                     .w(relative(1))
                     .h(relative(1))
                     .child(std::move(cover))
                     .child(std::move(body)));
  return card_frame(std::move(card));
}

}  // namespace product::presentation
