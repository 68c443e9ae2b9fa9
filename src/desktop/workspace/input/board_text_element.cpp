/*
 * Lays out, shapes and paints multi-line board text, one paragraph per newline-separated piece.
 * The three steps run in order and pass state through members: request_layout stores the layout
 * id, prepaint turns it into bounds and shaped paragraphs, and paint draws those. Paint then
 * copies the paragraphs, bounds and row height back into the TextInput, where the next
 * request_layout reads the row count. Offsets within a paragraph are relative to its start, so
 * each comparison with the selection or caret adds or subtracts that start.
 */
#include "desktop/workspace/input/board_text_element.hpp"

#include <QPainter>
#include <algorithm>

#include "desktop/gui/text/text_system.hpp"
#include "desktop/gui/window/window.hpp"
#include "desktop/workspace/input/board_font.hpp"

namespace workspace::input {

namespace {
int total_rows(const std::vector<LaidOutParagraph>& lines) {
  int n = 0;
  for (const auto& l : lines) n += l.rows();
  return n;
}
}  // namespace

// Wrapping isn't known yet at this step, so the height is an estimate from the last painted rows
// and the newlines now in the text.
gui::LayoutId BoardTextElement::request_layout(gui::Window& window, gui::App& app) {
  const TextInput& input = app.read(input_);
  const int old_rows = total_rows(input.lines);
  const std::string_view text = input.content.view();
  // Counts paragraphs, not wrapped rows: "a\nb" gives 2. It makes room for a newly typed line
  // break at once, before a paint has counted it.
  const int text_rows =
      text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  const int rows = std::max({old_rows, text_rows, 2});
  gui::Style style;
  style.width = gui::relative(1);
  // With a font size of 24 a row is 33.6 high, so the minimum of two rows gives 67.2 and the cap
  // of 1600 takes effect from 48 rows.
  style.height =
      gui::px(std::min(static_cast<float>(rows) * input.font_size * kRowFactor, kMaxHeight));
  layout_ = window.request_layout(style, {});
  return layout_;
}

void BoardTextElement::prepaint(gui::Window& window, gui::App& app) {
  bounds_ = window.layout_bounds(layout_);
  const TextInput& input = app.read(input_);
  const bool empty = input.content.empty();
  const std::string_view text = empty ? input.placeholder.view() : input.content.view();
  color_ = empty ? kBoardPlaceholderColor : window.text_style().color;
  // A narrow or not yet sized element still gets a usable wrap width.
  const float wrap = bounds_.size.width <= kMinWrapWidth ? kMinWrapWidth : bounds_.size.width;
  const gui::FontSpec font = board_font(input.font, input.bold, input.font_size);
  const float row = input.font_size * kRowFactor;
  paragraphs_.clear();
  std::size_t start = 0;
  float y = bounds_.top();
  // Runs at least once, so empty text still yields a paragraph to hold the caret. A trailing
  // newline does the same: "ab\n" gives paragraphs at 0 (length 2) and 3 (length 0).
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::vector<gui::TextRun> runs;
    if (input.marked_range && !empty) {
      // Cuts the marked range down to this paragraph. For a paragraph at 4..9 and a mark at 6..12,
      // ms is 2 and me is 5, giving runs of 2, 3 and 0 bytes. A mark wholly outside collapses to
      // ms == me and adds no runs.
      const std::size_t ms = std::clamp(input.marked_range->start, start, end) - start;
      const std::size_t me = std::clamp(input.marked_range->end, start, end) - start;
      if (me > ms) runs = {{ms}, {me - ms, true}, {end - start - me}};
    }
    LaidOutParagraph p;
    p.layout = app.text_system().shape_wrapped(text.substr(start, end - start), font, wrap, runs);
    p.start = start;
    p.origin = {bounds_.left(), y};
    y += static_cast<float>(p.rows()) * row;
    paragraphs_.push_back(std::move(p));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  gui::ElementRecord r = window.element_record("board-text", bounds_);
  r.text = std::string(text);
  window.record_element(std::move(r));
}

void BoardTextElement::paint(gui::Window& window, gui::App& app) {
  const TextInput& input = app.read(input_);
  window.handle_input(input.focus_handle, std::make_shared<gui::ElementInputHandler<TextInput>>(
                                              input_.downgrade(), bounds_));
  const float h = input.font_size * kRowFactor;
  QPainter& p = window.painter();
  auto fill = [&](float x, float y, float w, gui::Color c) {
    p.fillRect(QRectF(x, y, w, h), QColor(c.r, c.g, c.b, c.a));
  };
  const ByteRange sel = input.selected_range;
  const bool focused = input.focus_handle.is_focused(window);
  for (const auto& para : paragraphs_) {
    const auto& layout = *para.layout;
    const std::size_t len = layout.len();
    // With empty content the paragraphs hold the placeholder, whose offsets mean nothing to the
    // selection.
    if (!sel.empty() && !input.content.empty()) {
      const std::string_view t = layout.text();
      // Steps by whole UTF-8 characters, since a position inside a multi-byte character has no
      // glyph of its own. The newline belongs to no paragraph, so selecting one paints nothing.
      for (std::size_t i = 0; i < len; i += gui::utf8_char_len(static_cast<unsigned char>(t[i]))) {
        const std::size_t offset = para.start + i;
        if (offset < sel.start || offset >= sel.end) continue;
        auto pos = layout.position_for_index(i, h);
        if (!pos) continue;
        const std::size_t next = i + gui::utf8_char_len(static_cast<unsigned char>(t[i]));
        float w = 12;  // the paragraph's last character
        if (next < len) {
          auto npos = layout.position_for_index(next, h);
          if (npos && npos->y == pos->y)
            w = npos->x - pos->x;
          else
            w = bounds_.right() - (para.origin.x + pos->x);  // the row wraps after it
        }
        // The minimum of 2 keeps characters without an advance visible in the selection.
        fill(para.origin.x + pos->x, para.origin.y + pos->y, std::max(2.f, w),
             kBoardSelectionColor);
      }
    }
    // Drawn after the highlights and before the caret, so the text stays on top of the selection
    // color.
    layout.paint(p, para.origin, h, color_);
    const std::size_t caret = input.caret();
    // Both ends are inclusive, yet only one paragraph matches, because the newline byte separates
    // them: in "ab\ncd" caret 2 falls in the first paragraph and caret 3 in the second.
    if (focused && sel.empty() && para.start <= caret && caret <= para.start + len) {
      if (auto pos = layout.position_for_index(caret - para.start, h)) {
        p.fillRect(QRectF(para.origin.x + pos->x, para.origin.y + pos->y, 1.5, h),
                   QColor(kBoardCaretColor.r, kBoardCaretColor.g, kBoardCaretColor.b));
      }
    }
  }
  // A leased input is in the middle of its own update and can't be updated again from here; the
  // stored layout then stays as it was.
  if (auto* slot = app.find_slot(input_.id()); slot && !slot->leased) {
    app.update(input_, [&](TextInput& t, gui::Context<TextInput>& cx) {
      // Must be compared before lines is overwritten. It is also true when rows disappear.
      // Notifying on every paint instead would make each paint ask for another.
      const bool grew = total_rows(t.lines) != total_rows(paragraphs_);
      t.lines = paragraphs_;
      t.last_bounds = bounds_;
      t.line_height = h;
      if (grew) cx.notify();  // the layout step reads the new row count
    });
  }
}

}  // namespace workspace::input
