// The text input's model: caret and selection, edits within their limits, the input-method
// protocol, the undo history and the clipboard.
#include "desktop/workspace/input/text_input.hpp"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "desktop/gui/platform/clipboard.hpp"

namespace workspace::input {

using gui::SharedString;

TextInput TextInput::make(Cx&, SharedString content, SharedString placeholder) {
  TextInput t;
  t.content = std::move(content);
  t.placeholder = std::move(placeholder);
  return t;
}

TextInput TextInput::with_text(Cx& cx, std::string content, SharedString placeholder) {
  return make(cx, SharedString(std::move(content)), std::move(placeholder));
}

// Only the flag differs from a plain field: content keeps the real text, and the stars appear in
// display_text.
TextInput TextInput::new_masked(Cx& cx, std::string placeholder) {
  TextInput t = make(cx, SharedString(), SharedString(std::move(placeholder)));
  t.masked = true;
  return t;
}

// ---------------------------------------------------------------- the owner's operations

void TextInput::set_text(std::string_view text, Cx& cx) {
  // Replaces everything without checking limits or recording history. step_history relies on that:
  // it calls this after moving its entries, and a recording here would clear the redo stack.
  content = SharedString(std::string(text));
  selected_range = {text.size(), text.size()};
  selection_reversed = false;
  marked_range.reset();
  pending_undo.reset();
  revealed = false;
  cx.notify();
}

void TextInput::set_editable(bool on, Cx& cx) {
  editable = on;
  // Ends a composition by dropping only the mark; the text composed so far stays in content.
  if (!on) marked_range.reset();
  cx.notify();
}

void TextInput::set_text_style(float size, std::uint32_t color, bool is_bold, scene::TextFont f,
                               Cx& cx) {
  font_size = size;
  text_color = color;
  bold = is_bold;
  font = f;
  cx.notify();
}

void TextInput::toggle_revealed(Cx& cx) {
  revealed = !revealed;
  last_layout.reset();  // its offsets belong to the other drawn text
  cx.notify();
}

void TextInput::clear(Cx& cx) {
  content = SharedString();
  selected_range = {0, 0};
  selection_reversed = false;
  marked_range.reset();
  pending_undo.reset();
  revealed = false;
  selecting = false;
  cx.notify();
}

float TextInput::text_height() const {
  // The same factor as kRowFactor in the board element; the two must agree for this height to
  // match the painted rows.
  const float row = font_size * 1.4f;
  float h = 0;
  for (const auto& p : lines) h += static_cast<float>(p.rows()) * row;
  return std::max(h, row);
}

std::string TextInput::display_text() const {
  if (content.empty()) return std::string(placeholder.view());
  // One star per character, not per byte: "né" is 3 bytes and shows 2 stars.
  if (shows_stars()) return std::string(gui::char_count(content.view()), '*');
  return std::string(content.view());
}

std::size_t TextInput::display_offset(std::size_t offset) const {
  if (content.empty()) return 0;
  // A star is one byte, so the number of characters before the offset is itself the display
  // offset: in "né!" offset 3 becomes 2.
  return shows_stars() ? gui::char_count(content.view(), offset) : offset;
}

// ---------------------------------------------------------------- caret and selection

void TextInput::place_caret(std::size_t offset, Cx& cx) {
  // Callers may pass an offset inside a multi-byte character or past the end; later substr calls
  // need a boundary.
  offset = gui::floor_char_boundary(content.view(), offset);
  selected_range = {offset, offset};
  selection_reversed = false;
  cx.notify();
}

// Moves the caret end and leaves the other end as the anchor.
void TextInput::extend_selection(std::size_t offset, Cx& cx) {
  offset = gui::floor_char_boundary(content.view(), offset);
  if (selection_reversed)
    selected_range.start = offset;
  else
    selected_range.end = offset;
  // The caret crossed the anchor. Selection 3..6 with the caret at 6, extended to 1, becomes 3..1,
  // is swapped to 1..3 and marked reversed, so caret() gives 1 and the anchor stays at 3.
  if (selected_range.end < selected_range.start) {
    std::swap(selected_range.start, selected_range.end);
    selection_reversed = !selection_reversed;
  }
  cx.notify();
}

namespace {
// Byte offsets of every extended grapheme cluster boundary, 0 and the length included, rising.
std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The finder reports UTF-16 positions while content is measured in bytes. In "a😀" the last
  // boundary is unit 3, which the table maps to byte 5.
  const auto table = gui::utf16_to_byte_table(text);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
  std::vector<std::size_t> out{0};
  // Malformed UTF-8 decodes to more units than the table has positions: clamp to its end.
  for (qsizetype p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
    const std::size_t byte = table[std::min(static_cast<std::size_t>(p), table.size() - 1)];
    // Clamped positions can repeat, and this test keeps the list strictly rising.
    if (byte > out.back()) out.push_back(byte);
  }
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}
}  // namespace

std::size_t TextInput::grapheme_start_before(std::size_t offset) const {
  // At offset 0 no boundary qualifies and the result stays 0. Leaving out the content length means
  // that an offset past the end still finds the start of the last cluster: for "ab", offset 5
  // gives 1.
  std::size_t best = 0;
  for (std::size_t b : grapheme_boundaries(content.view()))
    if (b < offset && b < content.size()) best = b;
  return best;
}

std::size_t TextInput::grapheme_start_after(std::size_t offset) const {
  for (std::size_t b : grapheme_boundaries(content.view()))
    if (b > offset) return b;
  return content.size();
}

// ---------------------------------------------------------------- editing

Utf16Range TextInput::range_to_utf16(ByteRange range) const {
  return gui::to_utf16(content.view(), range);
}

ByteRange TextInput::range_from_utf16(Utf16Range range) const {
  return gui::from_utf16(content.view(), range);
}

ByteRange TextInput::edit_range(std::optional<Utf16Range> range) const {
  // An explicit range wins, then the marked text, then the selection. This is how each composition
  // step replaces the previous one without naming a range.
  ByteRange r = range ? range_from_utf16(*range) : marked_range.value_or(selected_range);
  if (r.end < r.start) std::swap(r.start, r.end);  // the input method never sends one
  // The end is clamped first so the start can be clamped against it: 7..9 in 5 bytes becomes 5..5,
  // an insertion at the end.
  r.end = std::min(r.end, content.size());
  r.start = std::min(r.start, r.end);
  return r;
}

// An edit that breaks a limit is refused whole, not shortened. Expects a range from edit_range,
// already ordered and inside content, so the subtraction can't wrap below zero.
bool TextInput::accepts(ByteRange r, std::string_view inserted) const {
  if (!editable) return false;
  if (content.size() - r.size() + inserted.size() > kMaxBytes) return false;
  if (multiline) {
    const std::string_view c = content.view();
    // Characters before the range, inserted, and after it. In a full board of 4096, replacing 3
    // characters with 3 passes and with 4 is refused.
    const std::size_t chars = gui::char_count(c, r.start) + gui::char_count(inserted) +
                              (gui::char_count(c) - gui::char_count(c, r.end));
    if (chars > kMaxBoardChars) return false;
  }
  return true;
}

void TextInput::replace_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      gui::Window&, Cx& cx) {
  const ByteRange r = edit_range(range);
  if (!accepts(r, text)) return;
  // Has to run before content changes, since it snapshots the current text, and after accepts, so
  // a refused edit leaves the history alone.
  record_undo();
  const std::string_view c = content.view();
  std::string next;
  next.reserve(c.size() - r.size() + text.size());
  // For "hello" with range 1..3 and text "XY" this builds "hXYlo", and the caret lands at 3.
  next.append(c.substr(0, r.start)).append(text).append(c.substr(r.end));
  content = SharedString(std::move(next));
  const std::size_t at = r.start + text.size();
  // selection_reversed can stay as it is: with both ends equal caret() gives the same offset, and
  // extend_selection flips the flag if needed.
  selected_range = {at, at};
  marked_range.reset();
  cx.notify();
}

void TextInput::replace_and_mark_text_in_range(std::optional<Utf16Range> range,
                                               std::string_view text,
                                               std::optional<Utf16Range> selected, gui::Window&,
                                               Cx& cx) {
  const ByteRange r = edit_range(range);
  if (!accepts(r, text)) return;
  // Only the first step of a composition takes the snapshot, so all its steps undo together, back
  // to the text before it began.
  if (multiline && !pending_undo) pending_undo = content;
  const std::string_view c = content.view();
  std::string next;
  next.append(c.substr(0, r.start)).append(text).append(c.substr(r.end));
  content = SharedString(std::move(next));
  if (!text.empty()) {
    // The mark covers exactly the new text, which the next step will replace.
    marked_range = ByteRange{r.start, r.start + text.size()};
    if (selected) {
      // b: a UTF-16 offset within the new text as bytes, stopping at its end.
      const std::size_t s = gui::byte_from_utf16(text, selected->start);
      const std::size_t e = gui::byte_from_utf16(text, selected->end);
      // The requested selection is relative to the inserted text. With r.start 4, text "né" and
      // selection 1..2 in UTF-16, the bytes are 1..3 and the result is 5..7. min and max accept
      // reversed ends.
      selected_range = {r.start + std::min(s, e), r.start + std::max(s, e)};
    } else {
      selected_range = {r.start + text.size(), r.start + text.size()};
    }
  } else {
    marked_range.reset();
    selected_range = {r.start, r.start};
  }
  cx.notify();
}

void TextInput::unmark_text(gui::Window&, Cx&) {
  // Accepting the composed text as it stands changes no content, so the snapshot from before the
  // composition is recorded here.
  if (pending_undo) record_undo();
  marked_range.reset();
}

std::optional<std::string> TextInput::text_for_range(Utf16Range range, Utf16Range* adjusted,
                                                     gui::Window&, Cx&) {
  // Depends on masked, not on shows_stars, so a revealed password is withheld from the input
  // method too.
  if (masked) return std::nullopt;
  ByteRange r = range_from_utf16(range);
  if (r.end < r.start) std::swap(r.start, r.end);
  if (adjusted) *adjusted = range_to_utf16(r);
  return std::string(content.view().substr(r.start, r.size()));
}

std::optional<gui::SelectedTextRange> TextInput::selected_text_range(gui::Window&, Cx&) {
  return gui::SelectedTextRange{range_to_utf16(selected_range), selection_reversed};
}

std::optional<Utf16Range> TextInput::marked_text_range(gui::Window&, Cx&) {
  if (!marked_range) return std::nullopt;
  return range_to_utf16(*marked_range);
}

// ---------------------------------------------------------------- history and clipboard

void TextInput::record_undo() {
  if (!multiline) return;
  // During a composition content already holds the composed text, so the earlier snapshot is the
  // state to return to.
  SharedString snapshot = pending_undo ? *pending_undo : content;
  pending_undo.reset();
  // A snapshot equal to the newest entry is skipped, as undoing to it would add a step with no
  // visible change.
  if (undo_stack.empty() || !(undo_stack.back() == snapshot)) undo_stack.push_back(snapshot);
  while (undo_stack.size() > kMaxUndo) undo_stack.erase(undo_stack.begin());
  // A new edit starts a new branch, and the undone states no longer follow from it.
  redo_stack.clear();
}

bool TextInput::step_history(bool redo, Cx& cx) {
  if (!multiline) return false;
  // The step counts as taken but does nothing, because replacing the text would pull it away from
  // under the input method.
  if (marked_range) return true;
  auto& from = redo ? redo_stack : undo_stack;
  auto& to = redo ? undo_stack : redo_stack;
  if (from.empty()) return true;
  SharedString entry = from.back();
  from.pop_back();
  // Saves the current text on the opposite stack before set_text overwrites it. With undo entries
  // A, B and content C, an undo leaves A, makes C redoable and shows B.
  to.push_back(content);
  set_text(entry.view(), cx);
  return true;
}

void TextInput::copy_selection() {
  // An empty selection leaves the clipboard as it was, and masked text is never copied, even while
  // revealed.
  if (masked || selected_range.empty()) return;
  gui::write_to_clipboard(
      {.text = std::string(content.view().substr(selected_range.start, selected_range.size()))});
}

void TextInput::cut_selection(gui::Window& window, Cx& cx) {
  if (masked || selected_range.empty()) return;
  // Copying comes first because the replacement collapses the selection. When editing is off the
  // replacement is refused and the text is only copied.
  copy_selection();
  replace_text_in_range(std::nullopt, "", window, cx);
}

void TextInput::paste_clipboard(gui::Window& window, Cx& cx) {
  auto item = gui::read_from_clipboard();
  if (!item || !item->text) return;
  std::string text;
  const std::string& raw = *item->text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char ch = raw[i];
    if (multiline) {
      // Board paragraphs split on '\n' alone, so both "\r\n" and a lone '\r' become one:
      // "a\r\nb\rc" turns into "a\nb\nc".
      if (ch == '\r') {
        text += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      } else {
        text += ch;
      }
    } else {
      // A field is shaped as one line, so "a\nb" is pasted as "a b".
      text += ch == '\n' ? ' ' : ch;
    }
  }
  // Goes through the normal edit path, so a paste over the limits is dropped entirely, and on a
  // board one undo removes it.
  replace_text_in_range(std::nullopt, text, window, cx);
}

}  // namespace workspace::input
