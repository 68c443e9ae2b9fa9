#pragma once
// TextInput: the one editable text view. A form field (one line, optionally masked or tall, no
// history) or board text (`multiline`: wrapped rows, Enter, up/down, undo and redo). Offsets are
// UTF-8 byte offsets on character boundaries; only the input-method protocol speaks UTF-16.
// Every method runs on the UI thread inside an update of the input's entity.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene/text_font.hpp"
#include "desktop/gui/elements/div.hpp"
#include "desktop/gui/input/input_handler.hpp"
#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/gui/text/utf.hpp"
#include "desktop/gui/text/wrapped_text.hpp"

namespace workspace::input {

using gui::ByteRange;
using gui::Utf16Range;

inline constexpr std::size_t kMaxBytes = 16384;
inline constexpr std::size_t kMaxBoardChars = 4096;
inline constexpr std::size_t kMaxUndo = 100;

// One board paragraph as last painted: its wrapped rows, where it starts in `content` and the
// top-left corner of its first row in window coordinates.
struct LaidOutParagraph {
  std::shared_ptr<const gui::WrappedText> layout;
  std::size_t start = 0;
  gui::Point origin;
  int rows() const { return layout ? layout->row_count() : 0; }
};

class TextInput {
 public:
  using Cx = gui::Context<TextInput>;

  // --- construction (`new` in the design's words is `make` here)
  static TextInput make(Cx& cx, gui::SharedString content, gui::SharedString placeholder);
  static TextInput with_text(Cx& cx, std::string content, gui::SharedString placeholder);
  static TextInput new_masked(Cx& cx, std::string placeholder);

  // --- the owner's operations (each renders the input again)
  void set_text(std::string_view text, Cx& cx);
  void set_editable(bool editable, Cx& cx);
  void set_enabled(bool enabled, Cx& cx) { set_editable(enabled, cx); }
  bool is_enabled() const { return editable; }
  void set_text_style(float size, std::uint32_t color, bool bold, scene::TextFont font, Cx& cx);
  void toggle_revealed(Cx& cx);
  // Empty text, caret at 0, nothing marked, not revealed, not selecting.
  void clear(Cx& cx);
  std::string text() const { return std::string(content.view()); }
  const gui::SharedString& value() const { return content; }
  bool password_visible() const { return revealed; }
  bool composing() const { return marked_range.has_value(); }
  // Board text: the height of the laid-out rows, at least one row.
  float text_height() const;
  bool hides_text() const { return masked; }

  // --- caret and selection
  std::size_t caret() const {
    return selection_reversed ? selected_range.start : selected_range.end;
  }
  void place_caret(std::size_t offset, Cx& cx);
  void extend_selection(std::size_t offset, Cx& cx);
  std::size_t grapheme_start_before(std::size_t offset) const;
  std::size_t grapheme_start_after(std::size_t offset) const;

  // --- editing (the input method calls these through the framework's handler)
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                             gui::Window& window, Cx& cx);
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> selected, gui::Window& window,
                                      Cx& cx);
  void unmark_text(gui::Window& window, Cx& cx);
  std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* adjusted,
                                            gui::Window& window, Cx& cx);
  std::optional<gui::SelectedTextRange> selected_text_range(gui::Window& window, Cx& cx);
  std::optional<Utf16Range> marked_text_range(gui::Window& window, Cx& cx);
  Utf16Range range_to_utf16(ByteRange range) const;
  ByteRange range_from_utf16(Utf16Range range) const;

  // --- history and clipboard
  void record_undo();
  // False when the step is not this input's (form fields keep no history).
  bool step_history(bool redo, Cx& cx);
  void copy_selection();
  void cut_selection(gui::Window& window, Cx& cx);
  void paste_clipboard(gui::Window& window, Cx& cx);

  // --- the element (text_input_view.cpp)
  gui::AnyElement render(gui::Window& window, Cx& cx);
  std::size_t offset_at_position(gui::Point p) const;
  std::optional<gui::Bounds> bounds_for_range(Utf16Range range, gui::Bounds element_bounds,
                                              gui::Window& window, Cx& cx);
  std::optional<std::size_t> character_index_for_point(gui::Point p, gui::Window& window, Cx& cx);
  void on_pointer_down(const gui::MouseDownEvent& e, gui::Window& window, Cx& cx);
  void on_pointer_move(const gui::MouseMoveEvent& e, gui::Window& window, Cx& cx);
  void on_pointer_up(const gui::MouseUpEvent& e, gui::Window& window, Cx& cx);
  // True when the key was taken.
  bool on_board_key_down(const gui::KeyDownEvent& e, gui::Window& window, Cx& cx);

  // --- state
  gui::SharedString content;
  gui::SharedString placeholder;
  ByteRange selected_range;
  bool selection_reversed = false;
  std::optional<ByteRange> marked_range;
  gui::FocusHandle focus_handle;
  std::vector<gui::SharedString> undo_stack;  // oldest first
  std::vector<gui::SharedString> redo_stack;
  std::optional<gui::SharedString> pending_undo;
  float font_size = 24;
  std::uint32_t text_color = 0x243449;
  float line_height = 32;
  bool bold = false;
  scene::TextFont font = scene::TextFont::Sans;
  bool multiline = false;
  bool masked = false;
  bool revealed = false;
  bool tall = false;
  bool editable = true;
  bool selecting = false;
  std::shared_ptr<const gui::ShapedLine> last_layout;
  std::optional<gui::Bounds> last_bounds;
  std::vector<LaidOutParagraph> lines;

  // The text the form field shows: content, "*" per character when masked, else placeholder.
  std::string display_text() const;
  bool shows_stars() const { return masked && !revealed; }
  // Display offset of a content offset (the form field).
  std::size_t display_offset(std::size_t offset) const;

 private:
  ByteRange edit_range(std::optional<Utf16Range> range) const;
  bool accepts(ByteRange range, std::string_view inserted) const;
};

}  // namespace workspace::input
