/*
 * Shapes and paints a form field as a single line with either a caret or a selection. Everything
 * is measured on the display text, which may be stars or the placeholder, so content offsets go
 * through display_offset before they reach the shaped line. Prepaint computes the line, caret and
 * selection that paint draws, and paint hands the line and bounds back to the input for
 * hit-testing.
 */
#include "desktop/workspace/input/text_field_element.hpp"

#include <QPainter>

#include "desktop/gui/text/text_system.hpp"
#include "desktop/gui/window/window.hpp"

namespace workspace::input {

gui::LayoutId TextFieldElement::request_layout(gui::Window& window, gui::App&) {
  gui::Style style;
  style.width = gui::relative(1);
  // Kept in a member because paint draws the line with the same height that was requested here.
  line_height_ = window.text_style().line_height_px(window.rem_size());
  style.height = gui::px(line_height_);
  layout_ = window.request_layout(style, {});
  return layout_;
}

void TextFieldElement::prepaint(gui::Window& window, gui::App& app) {
  bounds_ = window.layout_bounds(layout_);
  const TextInput& input = app.read(input_);
  const gui::TextStyle& ts = window.text_style();
  const std::string display = input.display_text();
  color_ = input.content.empty() ? kFieldPlaceholderColor : ts.color;
  std::vector<gui::TextRun> runs;
  if (input.marked_range && !input.content.empty()) {
    // Run lengths are in display bytes. With masked content "éa" and "é" marked, the content range
    // 0..2 becomes 0..1 in "**", giving runs of 0, 1 and 1.
    const std::size_t s = input.display_offset(input.marked_range->start);
    const std::size_t e = input.display_offset(input.marked_range->end);
    runs = {{s}, {e - s, true}, {display.size() - e}};
  }
  line_ = app.text_system().shape_line(display, {ts.family, ts.size, ts.weight, ts.italic}, runs);
  const std::size_t start = input.display_offset(input.selected_range.start);
  const std::size_t end = input.display_offset(input.selected_range.end);
  // Both are cleared first, so that after this step exactly one of them is set.
  caret_.reset();
  selection_.reset();
  if (start == end) {
    // For empty content display_offset returns 0, which puts the caret in front of the
    // placeholder.
    const float x = bounds_.left() + line_->x_for_index(input.display_offset(input.caret()));
    caret_ = gui::Bounds{{x, bounds_.top()}, {1.5f, bounds_.size.height}};
  } else {
    const float x0 = bounds_.left() + line_->x_for_index(start);
    const float x1 = bounds_.left() + line_->x_for_index(end);
    selection_ = gui::Bounds{{x0, bounds_.top()}, {x1 - x0, bounds_.size.height}};
  }
  gui::ElementRecord r = window.element_record("text-field", bounds_);
  r.text = display;
  window.record_element(std::move(r));
}

void TextFieldElement::paint(gui::Window& window, gui::App& app) {
  const TextInput& input = app.read(input_);
  window.handle_input(input.focus_handle, std::make_shared<gui::ElementInputHandler<TextInput>>(
                                              input_.downgrade(), bounds_));
  QPainter& p = window.painter();
  auto fill = [&](gui::Bounds b, gui::Color c) {
    p.fillRect(QRectF(b.left(), b.top(), b.size.width, b.size.height), QColor(c.r, c.g, c.b, c.a));
  };
  // The selection goes under the text and the caret over it. Only the caret depends on focus; a
  // selection stays visible without it.
  if (selection_) fill(*selection_, kFieldSelectionColor);
  line_->paint(p, bounds_.origin, line_height_, color_);
  if (input.focus_handle.is_focused(window) && caret_) fill(*caret_, kFieldCaretColor);
  // The hit-testing reads back what was painted; skipped while the input is busy (a frame
  // drawn from inside its own update).
  if (auto* slot = app.find_slot(input_.id()); slot && !slot->leased) {
    // No notify here: the stored layout serves later hit-testing and changes nothing on screen, so
    // a render would be wasted.
    app.update(input_, [&](TextInput& t, gui::Context<TextInput>&) {
      t.last_layout = line_;
      t.last_bounds = bounds_;
    });
  }
}

}  // namespace workspace::input
