/*
 * Plays a text-editing session on a real board window in sixteen timed steps, 0 to 15, and reports
 * how it ended. Each step draws the window, then may send Qt key events or post real mouse drags,
 * and last acts on the board and checks the outcome. The steps build on one another: the text
 * committed in step 2 is reopened, restyled, deleted, restored and moved by later ones, so their
 * order is fixed. A check that does not hold throws a Failure, which ends the run with code 1.
 */
#include "desktop/scene/text/text_ui_check.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "desktop/gui/input/keystroke.hpp"
#include "desktop/gui/window/window.hpp"
#include "desktop/native/input_posting.hpp"

namespace scene::text {

namespace {

using workspace::input::TextInput;
using namespace std::chrono_literals;

// A failed check: its message ends the run.
struct Failure {
  std::string message;
};

// Puts the text of the condition into the message; the do-while makes the macro a single
// statement, also after an unbraced if.
#define TEXT_CHECK(condition)                                         \
  do {                                                                \
    if (!(condition)) throw Failure{"assertion failed: " #condition}; \
  } while (0)

// These operators let check_equal print both values when they differ.
std::ostream& operator<<(std::ostream& out, const Vec2& v) {
  return out << "(" << v.x << ", " << v.y << ")";
}
std::ostream& operator<<(std::ostream& out, Tool t) {
  return out << static_cast<int>(t);
}
std::ostream& operator<<(std::ostream& out, TextFont f) {
  return out << f.name();
}

template <class A, class B>
void check_equal(const A& a, const B& b, const std::string& message) {
  if (a == b) return;
  std::ostringstream out;
  out << (message.empty() ? "values differ" : message) << ": " << a << " != " << b;
  throw Failure{out.str()};
}

// For what an earlier step should have left behind, such as an open editor or a remembered id.
void require(bool present) {
  if (!present) throw Failure{"the check lost what a step needs"};
}

// Distances divided by the zoom carry rounding, so box positions are compared within 0.01.
bool near(float a, float b) {
  return std::fabs(a - b) <= 0.01f;
}

// A keystroke as typed, sent to the window's widget (outside any update of the window).
void type_key(QWidget* widget, std::string_view keystroke) {
  auto k = gui::parse_keystroke(keystroke);
  if (!k || !widget) throw Failure{"keystroke " + std::string(keystroke)};
  int code = 0;
  QString text;
  // Only enter and the letters a to z get a key code here: "p" becomes Qt::Key_P with the text
  // "p".
  if (k->key == "enter") {
    code = Qt::Key_Return;
  } else if (k->key.size() == 1 && k->key[0] >= 'a' && k->key[0] <= 'z') {
    code = Qt::Key_A + (k->key[0] - 'a');
    text = QString::fromStdString(k->key);
  }
  Qt::KeyboardModifiers mods;
  // A shortcut carries no text, so that ctrl-z cannot be typed into the input as a plain "z".
  if (k->modifiers.control || k->modifiers.platform) {
    mods |= Qt::ControlModifier;
    text.clear();
  }
  // sendEvent delivers before it returns, so the caller can compare the input's text right after
  // the keystroke.
  QKeyEvent press(QEvent::KeyPress, code, mods, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, mods, text);
  QCoreApplication::sendEvent(widget, &release);
}

class TextUiCheck {
 public:
  TextUiCheck(gui::App& app, gui::AnyWindowHandle window, gui::Entity<Board> board)
      : app_(app), window_(window), board_(std::move(board)) {}

  // One step: its window part, then its board part, each in an update of the window.
  void run(int step) {
    // Drawing comes first, so the rest of the step works with a fresh layout and the screenshot
    // shows what the previous step left.
    window_update([&](gui::Window& w) {
      w.refresh();
      w.draw(app_);
      screenshot(w, step);
      widget_ = w.native_widget();
    });
    // Both run between the two window updates: the keystrokes must arrive outside an update, and
    // real_input opens an update of its own.
    if (step == 2) typing();
    if (step >= 11 && step <= 14) real_input(step);
    window_update([&](gui::Window& w) {
      board_.update(app_, [&](Board& b, Board::Cx& cx) { board_part(step, b, w, cx); });
    });
  }

 private:
  template <class F>
  void window_update(F f) {
    // The wrapper returns true whenever f has run, so an empty result can only mean that the
    // window was not there to update.
    auto done = app_.update_window(window_, [&](gui::Window& w, gui::App&) {
      f(w);
      return true;
    });
    if (!done) throw Failure{"the check's window is gone"};
  }

  const Board& board() const { return app_.read(board_); }
  const TextEditor& editor() const {
    require(board().texts().editor().has_value());
    return *board().texts().editor();
  }
  const TextInput& input() const { return app_.read(editor().input); }
  // Looked up by id at each call, because undo, redo and delete change the document's objects
  // between checks.
  const SceneObject& remembered() const {
    require(id_.has_value());
    const SceneObject* o = board().model.doc.get(*id_);
    require(o != nullptr);
    return *o;
  }
  static const TextContent& text_of(const SceneObject& o) {
    const auto* t = o.as<TextContent>();
    require(t != nullptr);
    return *t;
  }
  // Scene to board coordinates: zoom first, then pan. At zoom 2 and pan 10, an x of 120 lands at
  // 250.
  gui::Point element_point(const Board& b, float x, float y) const {
    return {x * b.model.zoom + b.model.pan.x, y * b.model.zoom + b.model.pan.y};
  }
  template <class F>
  void edit_input(gui::Window& w, F f) {
    editor().input.update(app_, [&](TextInput& t, TextInput::Cx& c) { f(t, w, c); });
  }

  // Does nothing unless the environment names a directory. The frame predates the step's own
  // actions: step 4 saves the Kai editor opened in step 3, and step 9 the typeface list opened in
  // step 8.
  void screenshot(gui::Window& w, int step) {
    const char* dir = std::getenv("WEXA_UI_SHOT_DIR");
    if (!dir) return;
    const char* name = step == 4   ? "/text-kai-editing.png"
                       : step == 8 ? "/text-toolbar.png"
                       : step == 9 ? "/text-toolbar-fonts.png"
                                   : nullptr;
    if (!name) return;
    (void)w.frame_image().save(QString::fromStdString(std::string(dir) + name), "PNG");
  }

  // Two undos take back the newline and then the letter, so step 2 goes on with the text that step
  // 1 entered.
  void typing() {
    const std::string t0 = input().text();
    type_key(widget_, "p");
    check_equal(input().text(), t0 + "p", "ordinary typing was swallowed");
    // The letter has to reach the text alone; had the board taken it as a shortcut, the tool would
    // have changed.
    check_equal(board().model.tool, Tool::Text, "typing activated board shortcut");
    type_key(widget_, "enter");
    check_equal(input().text(), t0 + "p\n", "");
    type_key(widget_, "ctrl-z");
    type_key(widget_, "ctrl-z");
    check_equal(input().text(), t0, "input undo failed");
  }

  // Each of steps 11 to 14 first checks the drag posted by the step before, then posts its own.
  // Step 11 drags the border band by 50 and 20, step 12 the toolbar by 40 and 0, step 13 presses
  // the toolbar without moving, and step 14 only checks. The pause between steps gives the posted
  // input time to arrive.
  void real_input(int step) {
    std::optional<Vec2> posted;
    std::intptr_t handle = 0;
    Vec2 from;
    window_update([&](gui::Window& w) {
      if (!board().texts().editor()) throw Failure{"a press committed the text"};
      const Board& b = board();
      const auto r = b.model.doc.frame(editor().object);
      require(r.has_value());
      const Vec2 now = editor().object.frame.position;
      const float z = b.model.zoom;
      // The drag was given in window units and the box lies in scene units: at zoom 2, a drag of
      // 50 moves it by 25.
      if (step == 12) {
        require(position_.has_value());
        if (!near(now.x, position_->x + 50 / z) || !near(now.y, position_->y + 20 / z))
          throw Failure{"a real press on the border band did not move the box"};
      } else if (step == 13) {
        require(position_.has_value());
        if (!near(now.x, position_->x + 40 / z) || !near(now.y, position_->y))
          throw Failure{"a real press on the toolbar did not move the box"};
        if (editor().font_menu)
          throw Failure{"a toolbar press that dragged the box opened the typeface list"};
      } else if (step == 14) {
        require(position_.has_value());
        if (!near(now.x, position_->x) || !near(now.y, position_->y))
          throw Failure{"a toolbar press that stayed put moved the box"};
        if (!editor().font_menu)
          throw Failure{"a real toolbar press that stayed put did not act on release"};
        return;
      }
      // Kept before posting, as the starting point that the next step measures from.
      position_ = now;
      const gui::Point e = element_point(b, r->position.x, r->position.y);
      // Adding the board's origin turns a point within the board into one within the window.
      from = {b.bounds.origin.x + e.x, b.bounds.origin.y + e.y};
      QWidget* widget = w.native_widget();
      handle = widget ? static_cast<std::intptr_t>(widget->winId()) : 0;
      // Where real input is refused, the run ends with the reason given instead of a misleading
      // failure to move the box.
      if (auto refused = native::real_input_refusal(handle)) throw Failure{*refused};
      if (step == 11) posted = Vec2{50, 20};
      if (step == 12 || step == 13) posted = Vec2{step == 12 ? 40.f : 0.f, 0};
    });
    // The drag is posted after the window update has closed, from values gathered inside it.
    if (!posted) return;
    // Measured from the box's top left corner: 2 above the edge hits the border band, 20 above it
    // hits the toolbar.
    const Vec2 at = step == 11 ? Vec2{from.x + 30, from.y - 2} : Vec2{from.x + 8, from.y - 20};
    if (auto failed = native::post_drag(handle, at.x, at.y, posted->x, posted->y))
      throw Failure{*failed};
  }

  void board_part(int step, Board& b, gui::Window& w, Board::Cx& cx) {
    const float z = b.model.zoom;
    // A press that is not clickable can only drag; a clickable one carries an action that fires on
    // release if the pointer stayed put.
    auto band_press = [&](bool clickable, std::uint8_t action, float x, float y) {
      b.texts().start_band_drag(b, clickable, action, x, y, cx);
    };
    auto move = [&](float x, float y) {
      return b.texts().drag_band(b, {{x, y}, gui::MouseButton::Left, {}}, cx);
    };
    auto release = [&](float x, float y) {
      return b.texts().release(b, {{x, y}, gui::MouseButton::Left, {}, 1}, w, cx);
    };
    switch (step) {
      case 0:
        b.model.set_tool(Tool::Text);
        b.texts().tool_press(b, 120, 160, std::nullopt, w, cx);
        break;
      // Marks "nihao" as an input method would while composing, then replaces it with the final
      // text. The draft must stay out of the document until it is committed.
      case 1: {
        require(b.texts().editor().has_value());
        edit_input(w, [](TextInput& t, gui::Window& win, TextInput::Cx& c) {
          t.replace_and_mark_text_in_range(std::nullopt, "nihao", gui::Utf16Range{5, 5}, win, c);
        });
        TEXT_CHECK(input().composing());
        edit_input(w, [](TextInput& t, gui::Window& win, TextInput::Cx& c) {
          t.replace_text_in_range(std::nullopt, "你好，世界！\nHello 😀", win, c);
        });
        TEXT_CHECK(!input().composing());
        if (!b.model.doc.objects.empty()) throw Failure{"draft persisted before commit"};
        break;
      }
      // Commits the draft as bold. The commit leaves the new object picked, and its id is kept
      // here for the steps that follow.
      case 2: {
        require(b.texts().editor().has_value());
        TEXT_CHECK(input().text_height() > 50);
        b.texts().apply_action(b, text_edit::kBold, cx);
        b.texts().finish(b, cx);
        id_ = b.model.picked;
        const SceneObject& o = remembered();
        const auto* t = o.as<TextContent>();
        TEXT_CHECK(t && t->bold && t->text.find("你好") != std::string::npos &&
                   t->text.find('\n') != std::string::npos);
        break;
      }
      // Reopens the same text by its id. The second kBold switches off what step 2 switched on,
      // and kFirstFont + 1 selects Kai; step 4 checks both after the commit.
      case 3:
        require(id_.has_value());
        b.texts().tool_press(b, 120, 160, id_, w, cx);
        require(b.texts().editor().has_value());
        edit_input(
            w, [](TextInput& t, gui::Window&, TextInput::Cx& c) { t.set_text("改过的文字", c); });
        b.texts().apply_action(b, text_edit::kFirstFont + 1, cx);
        b.texts().apply_action(b, text_edit::kBold, cx);
        check_equal(input().font, TextFont(TextFont::Kai), "the editor types in Kai");
        break;
      // Committing an edit must change the existing object, so the count stays 1. One undo brings
      // back the old text with "Hello", and one redo the new text.
      case 4: {
        b.texts().finish(b, cx);
        const TextContent& t = text_of(remembered());
        if (!(t.font == TextFont::Kai) || t.bold) throw Failure{"Kai saved, without bold"};
        check_equal(b.model.doc.objects.size(), std::size_t{1}, "");
        b.undo_redo(false, cx);
        TEXT_CHECK(text_of(remembered()).text.find("Hello") != std::string::npos);
        b.undo_redo(true, cx);
        TEXT_CHECK(text_of(remembered()).text == "改过的文字");
        break;
      }
      // Undoing the delete restores the object that the later steps still look up by id.
      case 5:
        require(id_.has_value());
        b.model.picked = id_;
        b.delete_selection(cx);
        TEXT_CHECK(b.model.doc.objects.empty());
        b.undo_redo(false, cx);
        check_equal(b.model.doc.objects.size(), std::size_t{1}, "");
        break;
      // The press and the target are 40 and 30 scene units apart, converted to board coordinates,
      // so the expected move is the same at any zoom.
      case 6: {
        const Vec2 f = remembered().frame.position;
        b.model.set_tool(Tool::Select);
        const gui::Point down = element_point(b, f.x + 20, f.y + 10);
        const gui::Point to = element_point(b, f.x + 60, f.y + 40);
        b.pointer_down(down.x, down.y, id_, cx);
        b.model.pointer_move(to.x, to.y);
        b.finish_gesture(cx);
        check_equal(remembered().frame.position, Vec2{f.x + 40, f.y + 30},
                    "the Select tool no longer drags a text");
        if (remembered().attachment) throw Failure{"the move changed the attachment"};
        // Pressing on the moved text opens the editor that step 7 needs.
        b.texts().tool_press(b, to.x, to.y, id_, w, cx);
        if (!b.texts().editing(*id_)) throw Failure{"a double click no longer edits a text"};
        break;
      }
      case 7: {
        require(id_.has_value() && b.texts().editor().has_value());
        const Vec2 start = editor().object.frame.position;
        band_press(false, 0, 400, 300);
        // A move of 2 and 1 is claimed by the band but is too small to count as a drag, so the box
        // stays where it was.
        if (!move(402, 301)) throw Failure{"the band press did not take the pointer"};
        check_equal(editor().object.frame.position, start,
                    "a press that hardly moved moved the box");
        move(460, 330);
        const Vec2 moved = editor().object.frame.position;
        if (!near(moved.x, start.x + 60 / z) || !near(moved.y, start.y + 30 / z))
          throw Failure{"the band did not move the box"};
        TEXT_CHECK(release(460, 330));
        if (!b.texts().editing(*id_)) throw Failure{"moving the box closed the editor"};
        const float size = text_of(editor().object).size;
        // Starts on the button that enlarges the text, then drags by 40: the box must move and the
        // size must not change.
        band_press(true, text_edit::kLarger, 400, 300);
        move(440, 300);
        release(440, 300);
        check_equal(text_of(editor().object).size, size,
                    "a toolbar press that dragged the box fired its button");
        if (!near(editor().object.frame.position.x, moved.x + 40 / z))
          throw Failure{"the toolbar did not move the box"};
        // The same press without a move acts on release, and the size grows by 2.
        band_press(true, text_edit::kLarger, 400, 300);
        release(400, 300);
        check_equal(text_of(editor().object).size, size + 2,
                    "a button that stayed put did not act on release");
        band_press(true, text_edit::kFontMenu, 400, 300);
        release(400, 300);
        if (!editor().font_menu) throw Failure{"the typeface list stayed shut"};
        // Choosing an entry closes the list and sets the face both on the object and in the live
        // input.
        band_press(true, text_edit::kFirstFont + 2, 400, 320);
        release(400, 320);
        if (editor().font_menu || !(text_of(editor().object).font == TextFont::Song))
          throw Failure{"the list did not choose 宋体"};
        check_equal(input().font, TextFont(TextFont::Song), "the editor types in the chosen face");
        break;
      }
      // Leaves the list open, so that step 9 can save it in a screenshot before committing.
      case 8:
        require(b.texts().editor().has_value());
        band_press(true, text_edit::kFontMenu, 400, 300);
        release(400, 300);
        TEXT_CHECK(editor().font_menu);
        break;
      // Position and typeface were changed on the editor's copy in step 7; the commit has to carry
      // both into the document.
      case 9: {
        const Vec2 p = editor().object.frame.position;
        b.texts().finish(b, cx);
        check_equal(remembered().frame.position, p, "the commit lost the move");
        if (!(text_of(remembered()).font == TextFont::Song))
          throw Failure{"the commit lost the typeface"};
        break;
      }
      // Opens the editor one step ahead of the real drags, so that a frame with the box is drawn
      // before the first press is posted.
      case 10: {
        const Vec2 f = remembered().frame.position;
        const gui::Point at = element_point(b, f.x + 20, f.y + 10);
        b.texts().tool_press(b, at.x, at.y, id_, w, cx);
        TEXT_CHECK(b.texts().editing(*id_));
        break;
      }
      case 14:
        b.texts().apply_action(b, text_edit::kFontMenu, cx);
        b.texts().finish(b, cx);
        break;
      // Pages count from 0, so 19 is the twentieth. The press is near the top of the view, yet the
      // text must land beyond y 19000, which shows that the scroll position was applied. It also
      // takes Song, the face last chosen in step 7.
      case 15: {
        b.model.scroll_to_page(19);
        b.texts().tool_press(b, 100, 100, std::nullopt, w, cx);
        require(b.texts().editor().has_value());
        edit_input(w,
                   [](TextInput& t, gui::Window&, TextInput::Cx& c) { t.set_text("第二十页", c); });
        b.texts().finish(b, cx);
        require(!b.model.doc.objects.empty());
        const SceneObject& last = b.model.doc.objects[b.model.doc.objects.size() - 1];
        TEXT_CHECK(last.frame.position.y > 19000);
        const auto* t = last.as<TextContent>();
        if (!t || !(t->font == TextFont::Song)) throw Failure{"a new text keeps the last typeface"};
        // Printed only here, after the checks of the earlier steps have passed, and flushed at
        // once so that it is out before the run ends.
        std::fputs(kTextUiOk, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        break;
      }
      default:
        break;  // the window part was the whole step
    }
  }

  gui::App& app_;
  gui::AnyWindowHandle window_;
  gui::Entity<Board> board_;
  // Becomes null if Qt destroys the widget, in which case type_key fails the check instead of
  // using a dangling pointer.
  QPointer<QWidget> widget_;
  // The text committed in step 2; empty until then.
  std::optional<Id> id_;
  // Where the box stood before the last posted drag; set from step 11 on.
  std::optional<Vec2> position_;
};

}  // namespace

// Runs the steps as a foreground task and calls end once, with code 1 and the message at the first
// failure or code 0 after step 15.
void run_text_ui_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<Board> board,
                       CheckHost::Ending end) {
  app.foreground()
      .spawn([&app, window, board = std::move(board), end = std::move(end)]() -> gui::Task<void> {
        TextUiCheck check(app, window, board);
        for (int step = 0; step <= 15; ++step) {
          // Control returns to the event loop before each step, so that drawing and posted input
          // can be handled. Sixteen waits of 140 ms make the run last at least 2.24 seconds.
          co_await app.foreground().timer(140ms);
          try {
            check.run(step);
          } catch (const Failure& failure) {
            end("TEXT_UI_FAILED: " + failure.message, 1);
            co_return;
          }
        }
        // Ends as the failure and the watchdog do: its own and the watchdog's tasks still wait.
        end("", 0);
      })
      .detach();
}

// Creates the board, starts the watchdog if the host has one, and returns the board as the
// window's view. The host's end callback is moved out last, after the watchdog has been started.
// The check waits 140 ms before step 0, which leaves the caller time to take the view.
gui::AnyView start_board_check(gui::Window& window, gui::App& app, CheckHost host) {
  auto board = app.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
  if (host.start_watchdog) host.start_watchdog(app);
  run_text_ui_check(app, window.handle(), board, std::move(host.end));
  return gui::AnyView(board);
}

}  // namespace scene::text
