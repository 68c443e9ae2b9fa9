// One student of the students table.
#include "desktop/product/student_pieces.hpp"
#include "desktop/product/students/week.hpp"
#include "desktop/product/students_page.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product::students {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;

namespace {

// Relative widths of the six columns, which add up to 8, so the student column with 2.6 takes
// 32.5% of the space the cells share. The chevron at the end has a fixed size and is outside these
// weights.
constexpr float kWeights[] = {2.6f, 1.1f, 1.0f, 1.2f, 1.5f, 0.6f};

// The basis of zero makes the weight decide the width, and the minimum of zero lets long names be
// truncated, so the columns line up from row to row.
gui::Div cell(float weight) {
  return ui::row().flex_grow(weight).flex_shrink().flex_basis(px(0)).min_w(px(0));
}

std::string course_line(const model::service::RosterStudent& s) {
  if (s.courses.empty()) return "还没加入课程";
  std::string line;
  for (const auto& c : s.courses) {
    if (!line.empty()) line += "、";
    line += c.title;
  }
  return line;
}

}  // namespace

// Stops at the shorter of the two lists, so a caption without a weight is left out. It uses the
// same cell and the same gap as student_row, which keeps captions above their columns when the
// weights agree.
gui::Div weighted_header_cells(const std::vector<const char*>& captions,
                               const std::vector<float>& weights) {
  gui::Div cells = ui::row().flex_1().min_w(px(0)).gap(rems(0.75f));
  for (std::size_t i = 0; i < captions.size() && i < weights.size(); ++i)
    cells.child(cell(weights[i])
                    .child(ui::text(captions[i], 12, ui::palette::kMuted).min_w(px(0)).truncate()));
  return cells;
}

// Builds the row from left to right: the student, next lesson, last lesson, homework, literacy and
// stars, then the chevron. Missing data gets a muted text in its cell instead of no cell, because
// a missing cell would shift the later columns.
gui::Div student_row(ProductRoot& root, const model::service::RosterStudent& s, std::int64_t now_ms,
                     Cx& cx) {
  const bool busy = root.busy;
  // One action serves both the mouse and the keyboard handler. It holds the user id rather than
  // the roster entry, which may be replaced before the click.
  auto open = ui::detail::activation(cx, [id = s.user_id](ProductRoot& r, gui::Window&, Cx& c) {
    if (r.busy) return;
    r.open_student(id, 0, c);
  });
  gui::Div row =
      ui::row()
          .id("student-" + s.user_id)
          .w_full()
          .padding_x(rems(1.25f))
          .padding_y(rems(1))
          .gap(rems(0.75f))
          .border_b(1)
          .border_color(ui::color(0xEEF2F6))
          .focusable()
          .on_click([open](const gui::ClickEvent&, gui::Window& w, gui::App& a) { open(w, a); })
          .on_key_down([open](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
            if (ui::detail::is_activation_key(e)) open(w, a);
          });
  // While busy the row is faded and loses its hover and pointer, but it keeps its handlers; the
  // check inside the action is what stops it from opening.
  if (busy)
    row.opacity(0.45f).cursor(gui::Cursor::Arrow);
  else
    row.cursor_pointer().hover([](gui::StyleBuilder& st) { st.bg(ui::color(0xF7FAFC)); });

  // Student: avatar, name, courses.
  row.child(cell(kWeights[0])
                .gap(rems(0.75f))
                .child(avatar(s.user_id, s.display_name, 36))
                .child(ui::column()
                           .min_w(px(0))
                           .flex_1()
                           .gap(px(2))
                           .child(ui::text_string(s.display_name, 14, ui::palette::kInk)
                                      .font_weight(ui::kSemibold)
                                      .min_w(px(0))
                                      .truncate())
                           .child(ui::text_string(course_line(s), 11, ui::palette::kMuted)
                                      .min_w(px(0))
                                      .truncate())));
  // Next lesson.
  gui::Div next = cell(kWeights[1]);
  if (!s.next_lesson) {
    next.child(ui::text("还没排课", 13, ui::palette::kMuted));
  } else {
    const auto day = local_date(s.next_lesson->starts_at);
    // The test of day comes first because two dates that could not be worked out would compare as
    // equal and mark the lesson as today's.
    const bool today = day && day == local_date(now_ms);
    gui::Div text = ui::text_string(relative_lesson_time(s.next_lesson->starts_at, now_ms), 13,
                                    today ? ui::palette::kAccent : ui::palette::kInk);
    if (today) text.font_weight(ui::kSemibold);
    next.child(std::move(text).min_w(px(0)).truncate());
  }
  row.child(std::move(next));
  // Last lesson.
  gui::Div last = cell(kWeights[2]).flex_wrap().gap(px(6));
  if (!s.last_class) {
    last.child(ui::text("还没上过课", 12, ui::palette::kMuted));
  } else {
    last.child(ui::text_string(short_date(s.last_class->started_at), 13, ui::palette::kInk));
    if (!s.last_class->attended) last.child(tag_pill("缺课", Tone::Alert));
  }
  row.child(std::move(last));
  // Homework.
  gui::Div homework = cell(kWeights[3]).flex_wrap().gap(rems(0.25f));
  // homework_tags returns at least one tag, so this cell needs no text of its own for the empty
  // case.
  for (auto& [text, tone] : homework_tags(s)) homework.child(tag_pill(std::move(text), tone));
  row.child(std::move(homework));
  // Literacy.
  gui::Div literacy = cell(kWeights[4]).gap(rems(0.5f));
  // No record and a record with nothing tested are told apart, as only the first means the
  // character bank is missing. The last case sets stable against tested characters: 30 stable out
  // of 40 tested reads "30 / 40", while the bar beside it also counts the untested ones.
  if (!s.literacy)
    literacy.child(ui::text("没有字库", 12, ui::palette::kMuted));
  else if (s.literacy->tested == 0)
    literacy.child(ui::text("还没测", 12, ui::palette::kMuted));
  else
    literacy.child(literacy_bar(s.literacy->counts, 8).w(px(56)).flex_shrink_0())
        .child(ui::text_string(
            std::to_string(s.literacy->counts.stable) + " / " + std::to_string(s.literacy->tested),
            12, ui::palette::kInk));
  row.child(std::move(literacy));
  // Stars.
  row.child(cell(kWeights[5])
                .gap(rems(0.25f))
                .child(ui::icon("star").size(px(13)).text_color(ui::color(0xD9A21B)))
                .child(ui::text_string(std::to_string(s.stars), 13, ui::palette::kInk)));
  row.child(ui::icon("chevron").size(px(16)).text_color(ui::color(0x8A97A8)));
  return row;
}

}  // namespace product::students
