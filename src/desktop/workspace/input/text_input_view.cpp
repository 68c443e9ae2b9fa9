// The text input drawn: the element tree of each mode, the pointer, the keys only board text
// takes, and the geometry the input method asks for.
#include <algorithm>

#include "desktop/gui/window/window.hpp"
#include "desktop/workspace/input/actions.hpp"
#include "desktop/workspace/input/board_font.hpp"
#include "desktop/workspace/input/board_text_element.hpp"
#include "desktop/workspace/input/text_field_element.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace workspace::input {

using gui::App;
using gui::Point;
using gui::Window;

namespace {

constexpr gui::Color kFieldBorder = gui::rgb(0xDDE5EE);
constexpr gui::Color kFocusBorder = gui::rgb(0x4D7396);

// An action handler that runs f(input, window, cx) inside an update of the input.
template <class A, class F>
gui::Div& answer(gui::Div& d, gui::WeakEntity<TextInput> weak, F f) {
  // The handler holds the input weakly, so a drawn element does not keep it alive, and the
  // update's result is dropped because an input that is gone has nothing to answer. f is copied
  // into the handler, since that outlives this call.
  return d.on_action<A>([weak, f](const A&, Window& w, App& app) {
    (void)weak.update(app, [&](TextInput& t, TextInput::Cx& cx) { f(t, w, cx); });
  });
}

// The editing actions shared by both modes. Edits go through replace_text_in_range with no
// explicit range, so each handler first makes the selection cover what is to change.
void answer_editing_actions(gui::Div& d, const gui::WeakEntity<TextInput>& weak) {
  answer<Backspace>(d, weak, [](TextInput& t, Window& w, TextInput::Cx& cx) {
    // With only a caret, the grapheme before it is selected first. The replacement below then
    // removes either that grapheme or the selection the user had made, and a character built from
    // several code points goes as a whole.
    if (t.selected_range.empty()) t.extend_selection(t.grapheme_start_before(t.caret()), cx);
    t.replace_text_in_range(std::nullopt, "", w, cx);
  });
  answer<Delete>(d, weak, [](TextInput& t, Window& w, TextInput::Cx& cx) {
    if (t.selected_range.empty()) t.extend_selection(t.grapheme_start_after(t.caret()), cx);
    t.replace_text_in_range(std::nullopt, "", w, cx);
  });
  answer<Left>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) {
    // A selection collapses to its start without a further step: with 2..5 selected the caret
    // lands on 2, whichever end it was at. Right does the same with the end, giving 5.
    t.place_caret(
        t.selected_range.empty() ? t.grapheme_start_before(t.caret()) : t.selected_range.start, cx);
  });
  answer<Right>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) {
    t.place_caret(
        t.selected_range.empty() ? t.grapheme_start_after(t.caret()) : t.selected_range.end, cx);
  });
  answer<SelectLeft>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) {
    t.extend_selection(t.grapheme_start_before(t.caret()), cx);
  });
  answer<SelectRight>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) {
    t.extend_selection(t.grapheme_start_after(t.caret()), cx);
  });
  answer<SelectAll>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) {
    // Placing the caret at 0 first drops the old selection, so moving the end alone gives 0..size.
    // The end is written directly, hence the separate notify.
    t.place_caret(0, cx);
    t.selected_range.end = t.content.size();
    cx.notify();
  });
  answer<Home>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) { t.place_caret(0, cx); });
  answer<End>(d, weak, [](TextInput& t, Window&, TextInput::Cx& cx) {
    t.place_caret(t.content.size(), cx);
  });
  answer<Copy>(d, weak, [](TextInput& t, Window&, TextInput::Cx&) { t.copy_selection(); });
  answer<Cut>(d, weak, [](TextInput& t, Window& w, TextInput::Cx& cx) { t.cut_selection(w, cx); });
  answer<Paste>(d, weak,
                [](TextInput& t, Window& w, TextInput::Cx& cx) { t.paste_clipboard(w, cx); });
  answer<ShowCharacterPalette>(
      d, weak, [](TextInput&, Window& w, TextInput::Cx&) { w.show_character_palette(); });
}

void answer_pointer(gui::Div& d, const gui::WeakEntity<TextInput>& weak) {
  d.on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent& e, Window& w,
                                                 App& app) {
    (void)weak.update(app, [&](TextInput& t, TextInput::Cx& cx) { t.on_pointer_down(e, w, cx); });
  });
  // Moves and releases use the capture hooks, unlike the press. Moves arrive whether or not a drag
  // is on, and on_pointer_move sorts that out through `selecting`.
  d.capture_mouse_move([weak](const gui::MouseMoveEvent& e, Window& w, App& app) {
    (void)weak.update(app, [&](TextInput& t, TextInput::Cx& cx) { t.on_pointer_move(e, w, cx); });
  });
  d.capture_any_mouse_up([weak](const gui::MouseUpEvent& e, Window& w, App& app) {
    // This hook reports the release of any button, but a drag begins with the left one, so another
    // button's release must not end it.
    if (e.button != gui::MouseButton::Left) return;
    (void)weak.update(app, [&](TextInput& t, TextInput::Cx& cx) { t.on_pointer_up(e, w, cx); });
  });
}

}  // namespace

// Builds one of two trees. Board text takes the item's own font, size and color and adds undo,
// redo and its own key handler; the single-line field has a fixed style and wraps its text in a
// padded white box. Both share the editing actions and the pointer handlers.
gui::AnyElement TextInput::render(Window&, Cx& cx) {
  using gui::px;
  const gui::WeakEntity<TextInput> weak = cx.weak_entity();
  if (multiline) {
    const gui::FontSpec f = board_font(font, bold, font_size);
    gui::Div d = gui::div()
                     .id("board-text-input")
                     .key_context(kKeyContext)
                     .track_focus(focus_handle)
                     .cursor(gui::Cursor::IBeam)
                     .w_full()
                     .overflow_hidden()
                     .text_size(font_size)
                     .line_height(px(font_size * kRowFactor))
                     .text_color(gui::rgb(text_color))
                     .font_family(f.family)
                     .font_weight(f.weight);
    answer_editing_actions(d, weak);
    // Both directions use step_history: false steps back, true steps forward. The single-line tree
    // does not bind these two actions.
    answer<UndoText>(d, weak, [](TextInput& t, Window&, Cx& c) { t.step_history(false, c); });
    answer<RedoText>(d, weak, [](TextInput& t, Window&, Cx& c) { t.step_history(true, c); });
    answer_pointer(d, weak);
    // on_board_key_down returns true for a key it has used up, and propagation stops just for
    // those. Other keys, and keys for an input that is gone, travel on.
    d.on_key_down([weak](const gui::KeyDownEvent& e, Window& w, App& app) {
      auto taken =
          weak.update(app, [&](TextInput& t, Cx& c) { return t.on_board_key_down(e, w, c); });
      if (taken && *taken) w.stop_propagation();
    });
    d.child(BoardTextElement(cx.entity()));
    return gui::into_element(std::move(d));
  }
  // The 1 px border is there even when tall, just transparent, so gaining focus changes its color
  // without moving the content.
  gui::Div d = gui::div()
                   .id("text-field")
                   .flex()
                   .key_context(kKeyContext)
                   .track_focus(focus_handle)
                   .cursor(gui::Cursor::IBeam)
                   .w_full()
                   .min_w(px(0))
                   .overflow_hidden()
                   .border(1)
                   .border_color(tall ? gui::transparent_black() : kFieldBorder)
                   .rounded(gui::rems(0.375f))
                   .focus([](gui::StyleBuilder& s) { s.border_color(kFocusBorder); })
                   .text_size(14)
                   .line_height(px(26));
  answer_editing_actions(d, weak);
  answer_pointer(d, weak);
  // The padding goes with the height so that the 26 px line fits: 45 less twice 9 leaves 27, and
  // 38 less twice 4 leaves 30.
  d.child(gui::div()
              .w_full()
              .h(px(tall ? 45 : 38))
              .padding_y(px(tall ? 9 : 4))
              .padding_x(px(12))
              .bg(gui::white())
              .child(TextFieldElement(cx.entity())));
  return gui::into_element(std::move(d));
}

// ---------------------------------------------------------------- hit-testing

namespace {
// Board text: the offset closest to p among the stored paragraphs.
std::size_t board_offset_at(const TextInput& t, Point p) {
  // Paragraphs are tried in stored order and the first one whose bottom lies below p wins. A point
  // above the text therefore lands in the first paragraph, with a negative local y.
  for (const auto& para : t.lines) {
    const float bottom = para.origin.y + static_cast<float>(para.rows()) * t.line_height;
    // The bottom edge belongs to the next paragraph: with 20 px rows, a two-row paragraph at y 0
    // takes y 39 but not y 40.
    if (bottom <= p.y) continue;
    const std::size_t local =
        para.layout->closest_index_for_position(p - para.origin, t.line_height);
    // The layout's index counts from the paragraph's start. The clamp keeps the result within the
    // content even when the stored layout covers a longer text.
    return std::min(para.start + local, t.content.size());
  }
  // Below the last paragraph, or with none laid out, the answer is the end of the text.
  return t.content.size();
}
}  // namespace

// Returns a byte offset into content for a point in the same coordinates as last_bounds. In the
// single-line field a point above gives the start and one below gives the end, so a drag that
// leaves the field vertically selects to that end.
std::size_t TextInput::offset_at_position(Point p) const {
  if (multiline) return board_offset_at(*this, p);
  if (content.empty() || !last_bounds || !last_layout || p.y < last_bounds->top()) return 0;
  if (p.y >= last_bounds->bottom()) return content.size();
  const std::size_t display = last_layout->closest_index_for_x(p.x - last_bounds->left());
  // With stars shown, the display index counts characters and must be turned into bytes: in "éa",
  // index 1 is byte 2. Otherwise the display index already is a byte offset, clamped to the
  // content.
  return shows_stars() ? gui::byte_from_chars(content.view(), display)
                       : std::min(display, content.size());
}

// Answers the input method in UTF-16 units, while offsets inside this class are bytes. Unlike
// offset_at_position it rejects points outside the bounds, though all four edges count as inside.
std::optional<std::size_t> TextInput::character_index_for_point(Point p, Window&, Cx&) {
  if (!last_bounds) return std::nullopt;
  const gui::Bounds b = *last_bounds;
  if (p.x < b.left() || p.x > b.right() || p.y < b.top() || p.y > b.bottom()) return std::nullopt;
  // Board text is hit-tested through `lines`, so the single-line layout is required just for the
  // field.
  if (!multiline && !last_layout) return std::nullopt;
  if (content.empty()) return 0;
  // A point on the bottom edge counts as inside: clamp it into the field's row.
  Point q = p;
  // offset_at_position gives the end of the text for y at or past the bottom, whatever x is.
  // Taking the nearest float below the bottom lets x decide again.
  if (!multiline) q.y = std::min(q.y, std::nextafter(b.bottom(), b.top()));
  return gui::utf16_from_byte(content.view(), offset_at_position(q));
}

// The two modes answer differently: board text gives a 2 px wide box at the range's start and
// ignores its end, while the field gives a box as wide as the whole range.
std::optional<gui::Bounds> TextInput::bounds_for_range(Utf16Range range, gui::Bounds element,
                                                       Window&, Cx&) {
  if (multiline) {
    const std::size_t at = gui::byte_from_utf16(content.view(), range.start);
    for (const auto& para : lines) {
      // An offset equal to a paragraph's end stays with that paragraph: if it starts at 0 and has
      // length 2, offset 2 is found here and 3 goes on to the next.
      if (para.start + para.layout->len() < at) continue;
      auto pos = para.layout->position_for_index(at - para.start, line_height);
      if (!pos) return std::nullopt;
      return gui::Bounds{para.origin + *pos, {2, line_height}};
    }
    return std::nullopt;
  }
  if (!last_layout) return std::nullopt;
  const ByteRange r = range_from_utf16(range);
  // The layout was made from the displayed text, so byte offsets pass through display_offset
  // before their x is looked up.
  const float x0 = last_layout->x_for_index(display_offset(r.start));
  const float x1 = last_layout->x_for_index(display_offset(r.end));
  return gui::Bounds{{element.left() + x0, element.top()}, {x1 - x0, element.size.height}};
}

// ---------------------------------------------------------------- pointer

void TextInput::on_pointer_down(const gui::MouseDownEvent& e, Window& window, Cx& cx) {
  window.focus(focus_handle);
  // Stays set until the left button is released; in between, each move extends the selection to
  // the pointer.
  selecting = true;
  const std::size_t offset = offset_at_position(e.position);
  // Shift keeps the existing selection's fixed end and moves the other one, while a plain press
  // starts anew at the pointer.
  if (e.modifiers.shift)
    extend_selection(offset, cx);
  else
    place_caret(offset, cx);
  cx.notify();
}

void TextInput::on_pointer_move(const gui::MouseMoveEvent& e, Window&, Cx& cx) {
  if (!selecting) return;
  extend_selection(offset_at_position(e.position), cx);
  cx.notify();
}

void TextInput::on_pointer_up(const gui::MouseUpEvent&, Window&, Cx&) {
  selecting = false;
}

// ---------------------------------------------------------------- board keys

bool TextInput::on_board_key_down(const gui::KeyDownEvent& e, Window& window, Cx& cx) {
  // While the input method has marked text, no key is taken here, so enter and the arrows stay
  // available to the composition.
  if (marked_range) return false;
  const gui::Modifiers& m = e.keystroke.modifiers;
  // The Windows (Super) key arrives from Qt as Meta, which the framework calls `function`.
  const bool windows_key = m.function;
  // Enter breaks the line with shift, control or alt held too; just the Windows key lets it pass.
  if (e.keystroke.key == "enter") {
    if (windows_key) return false;
    replace_text_in_range(std::nullopt, "\n", window, cx);
    return true;
  }
  const bool up = e.keystroke.key == "up";
  if (!up && e.keystroke.key != "down") return false;
  if (m.control || m.platform || m.alt || windows_key) return false;  // only shift goes with them
  // With nothing laid out there is no row to move to, yet the key still counts as taken, so it
  // does not act elsewhere.
  if (lines.empty()) return true;
  const std::size_t at = caret();
  const LaidOutParagraph* para = nullptr;
  // The same boundary rule as in bounds_for_range: a caret at a paragraph's end belongs to that
  // paragraph.
  for (const auto& p : lines)
    if (p.start + p.layout->len() >= at) {
      para = &p;
      break;
    }
  if (!para) return true;
  auto pos = para->layout->position_for_index(at - para->start, line_height);
  if (!pos) return true;
  // The caret's point moved by one row and hit-tested again, so wrapped rows and paragraph changes
  // need no separate case. The extra 1 puts it inside the row instead of on its edge: from a row
  // at y 100 with 20 px rows, down aims at 121 and up at 81. Down from the last row falls below
  // the text and gives its end.
  const Point target{pos->x + para->origin.x,
                     pos->y + para->origin.y + 1 + (up ? -line_height : line_height)};
  const std::size_t offset = board_offset_at(*this, target);
  if (m.shift) {
    extend_selection(offset, cx);
  } else {
    // An empty range has no direction, so the reversed flag is cleared along with the old
    // selection.
    selected_range = {offset, offset};
    selection_reversed = false;
  }
  cx.notify();
  return true;
}

}  // namespace workspace::input
