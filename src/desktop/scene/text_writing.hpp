#pragma once
// The board's text part: the one open text editor, the text tool's presses, moves and toolbar
// actions, and texts painted in their board typeface. It writes the board's model only when an
// edit finishes; what else it needs of the board it reads through the board's public face, and it
// tells the board's callers of a change through the board's `ObjectsChanged`.
#include <QPainter>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/text_editor.hpp"

namespace scene {

class Board;

class TextWriting {
 public:
  using Cx = gui::Context<Board>;

  // The editor open now, if any (read-only: the operations below change it).
  const std::optional<TextEditor>& editor() const { return editor_; }
  bool editing(const Id& id) const { return editor_ && editor_->object.id == id; }
  // The last press hit a text, or a text edit was just committed (undo then stays local).
  bool pressed() const { return pressed_; }
  void set_pressed(bool pressed) { pressed_ = pressed; }
  // The typeface a new text starts with: the one last chosen.
  TextFont next_font() const { return next_font_; }

  // x, y: pixels relative to the board element. Opens the text `hit` names, starts a new text
  // at the point, or refuses with a notice.
  void tool_press(Board& board, float x, float y, std::optional<Id> hit, gui::Window& window,
                  Cx& cx);
  // x, y: window pixels. A press on a band, the toolbar or one of its controls.
  void start_band_drag(Board& board, bool clickable, std::uint8_t action, float x, float y, Cx& cx);
  // True when the move or release belongs to the editor's press.
  bool drag_band(const Board& board, const gui::MouseMoveEvent& e, Cx& cx);
  bool release(Board& board, const gui::MouseUpEvent& e, gui::Window& window, Cx& cx);
  // Ends the edit: a blank text goes, else the text enters the model as one change.
  void finish(Board& board, Cx& cx);
  // The board's text grants changed: an editor they no longer allow closes unsaved.
  void grants_changed(Board& board, Cx& cx);
  void apply_action(const Board& board, std::uint8_t action, Cx& cx);
  // Places a pasted text as if typed with the text tool; at: element pixels, or the default.
  void paste(Board& board, std::string_view text, std::optional<gui::Point> at, gui::Window& window,
             Cx& cx);

  // Draws a text at (x, y) with wrap width w, board units; the painted height in pixels.
  static float paint(const Board& board, const SceneObject& object, float x, float y, float w,
                     std::optional<gui::ByteRange> composing, gui::Window& window, Cx& cx);
  static float paint_onto(const Board& board, QPainter& painter, const SceneObject& object, float x,
                          float y, float w, std::optional<gui::ByteRange> composing, Cx& cx);
  // The editor's overlay: the input, its drag bands, toolbar and typeface list.
  std::optional<gui::AnyElement> render(const Board& board, Cx& cx) const;

 private:
  std::optional<TextEditor> editor_;
  bool pressed_ = false;
  TextFont next_font_ = TextFont::Sans;

  void open(Board& board, SceneObject object, std::optional<SceneObject> committed,
            gui::Window& window, Cx& cx);
  void refresh_style(const Board& board, Cx& cx);
  // Board units of the text's own frame to the board's: an attached text scales with its parent.
  static float scale(const SceneModel& model, const SceneObject& object);
  // The font menu closes on a press inside the overlay outside its list.
  void close_font_menu(Cx& cx);
};

}  // namespace scene
