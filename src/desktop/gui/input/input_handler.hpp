#pragma once
// The platform input method's view of the focused element: text, selection and composition in
// UTF-16 ranges (what Qt's input-method events speak). An element registers one for its focus
// handle while it paints (window/element_input_handler.hpp forwards to a view entity's methods).
#include <optional>
#include <string>
#include <string_view>

#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/text/utf.hpp"

namespace gui::inline app {
class App;
}  // namespace gui::inline app

namespace gui::inline window {
class Window;
}  // namespace gui::inline window

namespace gui::inline input {

struct SelectedTextRange {
  Utf16Range range;
  bool reversed = false;  // the caret is at the start
  friend bool operator==(SelectedTextRange, SelectedTextRange) = default;
};

// One input-method event as Qt delivers it (UTF-16 positions).
struct ImeEvent {
  std::string commit;   // text to insert for good
  std::string preedit;  // the composition, "" when it ends
  std::optional<std::size_t> preedit_cursor;
  int replacement_start = 0;  // relative to the caret, for the commit
  int replacement_length = 0;
};

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // The text of a range; adjusted receives the range actually covered.
  virtual std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* adjusted,
                                                    Window& w, App& app) = 0;
  virtual std::optional<SelectedTextRange> selected_text_range(Window& w, App& app) = 0;
  virtual std::optional<Utf16Range> marked_text_range(Window& w, App& app) = 0;
  virtual void unmark_text(Window& w, App& app) = 0;
  // No range: the marked text, else the selection.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                     Window& w, App& app) = 0;
  // selected: the selection inside the new text.
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range,
                                              std::string_view text,
                                              std::optional<Utf16Range> selected, Window& w,
                                              App& app) = 0;
  virtual std::optional<Bounds> bounds_for_range(Utf16Range range, Window& w, App& app) = 0;
  virtual std::optional<std::size_t> character_index_for_point(Point p, Window& w, App& app) = 0;
  // A password: the input method gets no text and no predictions.
  virtual bool hides_text(Window&, App&) { return false; }
};

}  // namespace gui::inline input
