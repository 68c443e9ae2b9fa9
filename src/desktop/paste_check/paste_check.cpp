/*
 * Drives a live classroom window through two pastes and checks the board after each.
 * `run_classroom_paste` spawns `run_stage`, which takes a Keepsake, reads the board entity from
 * the view and runs each step inside a window update. The steps depend on their order:
 * `paste_into_text_box` needs the box that `open_text_box` left open and the clipboard text it
 * wrote. A failed check leaves the stage at once, so later steps do not run and the success line
 * is not written. `test_png` stands apart from the stage and just encodes a picture.
 */
#include "desktop/paste_check/paste_check.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cmath>
#include <sstream>
#include <utility>

#include "core/base/on_exit.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/gui/input/keystroke.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/paste_check/keepsake.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace paste_check {

namespace {

using check_support::fail;
using check_support::require;
using check_support::require_equal;
using check_support::unwrap;
using Board = scene::Board;
namespace paste = workspace::paste;

constexpr gui::Point kPasteOffset{320, 260};  // from the board's origin, window pixels
constexpr float kTextBoxX = 200, kTextBoxY = 420;
constexpr std::string_view kWindowGone = "classroom UI window closed";

std::size_t text_count(const Board& b) {
  std::size_t n = 0;
  for (const scene::SceneObject& o : b.model.doc.objects)
    if (o.as<scene::TextContent>()) ++n;
  return n;
}

// Takes the last text in document order as the newest, which holds only while new objects are
// appended. Null when the board has no text.
const scene::SceneObject* newest_text(const Board& b) {
  const scene::SceneObject* last = nullptr;
  for (const scene::SceneObject& o : b.model.doc.objects)
    if (o.as<scene::TextContent>()) last = &o;
  return last;
}

std::string point_text(float x, float y) {
  std::ostringstream out;
  out << "(" << x << ", " << y << ")";
  return out.str();
}

void write_text(std::string_view text) {
  gui::write_to_clipboard(gui::ClipboardItem{std::string(text), std::nullopt, {}});
}

// Runs `f` on the board and returns its result. The notify sits in a scope guard declared before
// the call, so it follows `f` on a normal return and on an exception alike.
template <class F>
auto on_board(gui::App& app, const gui::Entity<Board>& board, F&& f) {
  return app.update(board, [&](Board& bd, Board::Cx& cx) {
    base::OnExit notify{[&] { cx.notify(); }};
    return f(bd, cx);
  });
}

void paste_text_on_board(gui::Window& w, gui::App& app, const gui::Entity<Board>& board) {
  write_text(kClipboardText);
  const Board& b = app.read(board);
  const gui::Point origin = b.bounds.origin;
  // The paste point is in window pixels, so the board's origin is added here and taken off again
  // when the position is checked.
  const gui::Point pointer = origin + kPasteOffset;
  paste::set_paste_point({paste::PastePointOverride::Mode::At, pointer});
  // The key goes to the focused element, so the board must hold the focus before `press_paste`.
  w.focus(b.focus);
  // Counted before the key: `newest_text` alone would accept a text that was already on the board.
  const std::size_t before = text_count(b);
  press_paste(w, app);
  if (PELU_FAULT("paste_check_fails_after_paste")) fail("a forced failure after the paste");
  const Board& after = app.read(board);
  const scene::SceneObject* text = newest_text(after);
  if (!text) fail("no pasted text");
  require_equal(text_count(after), before + 1, "the pasted text was not put on the board");
  const auto* content = text->as<scene::TextContent>();
  require(content->text == kBoardText, "the pasted text reads \"" + content->text + "\"");
  const scene::Rect frame = unwrap(after.model.doc.frame(*text));
  const float zoom = after.model.zoom;
  // Undoes the board's view transform to get board units: take off the origin and the pan, then
  // divide by the zoom. With a pan of (20, 10) and a zoom of 2, the offset (320, 260) becomes
  // (150, 125).
  const float px = (pointer.x - origin.x - after.model.pan.x) / zoom;
  const float py = (pointer.y - origin.y - after.model.pan.y) / zoom;
  require(std::abs(frame.position.x - px) < 1 && std::abs(frame.position.y - py) < 1,
          "the text is not at the pointer: " + point_text(frame.position.x, frame.position.y) +
              " vs " + point_text(px, py));
  require(!after.texts().editor(), "the pasted text was left open for typing");
  // Compared with Pen itself, not with the tool held before the paste, so the stage must start
  // with the Pen in hand.
  require_equal(static_cast<int>(after.model.tool), static_cast<int>(scene::Tool::Pen),
                "pasting text changed the tool in hand");
  require(w.focused() && *w.focused() == after.focus.id(), "the board lost the keyboard");
}

// Leaves the box open and the clipboard filled; the key is pressed by `paste_into_text_box`.
void open_text_box(gui::Window& w, gui::App& app, const gui::Entity<Board>& board) {
  on_board(app, board, [&](Board& b, Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Text);
    b.texts().tool_press(b, kTextBoxX, kTextBoxY, std::nullopt, w, cx);
  });
  write_text(kTextBoxText);
}

void paste_into_text_box(gui::Window& w, gui::App& app, const gui::Entity<Board>& board) {
  check_support::force_frame(w, app);
  // Counts objects of every kind, so a paste that also reached the board as something other than
  // text would show. It is taken with the box already open, so whatever opening it added is not
  // blamed on the paste.
  const std::size_t before = app.read(board).model.doc.objects.size();
  press_paste(w, app);
  const Board& b = app.read(board);
  require(b.texts().editor().has_value(), "the text box closed");
  require_equal(app.read(b.texts().editor()->input).text(), std::string(kTextBoxText),
                "the text box did not take the paste");
  require_equal(b.model.doc.objects.size(), before, "a paste into a text box added to the board");
  // Ends the edit and returns to the Pen, the tool `paste_text_on_board` expects.
  on_board(app, board, [&](Board& bd, Board::Cx& cx) {
    bd.texts().finish(bd, cx);
    bd.model.set_tool(scene::Tool::Pen);
  });
}

}  // namespace

// Sends a key-down with no key-up after it. A keystroke that does not parse fails the check.
void press_paste(gui::Window& window, gui::App& app) {
  const auto key = gui::parse_keystroke("ctrl-v");
  if (!key) fail(key.error());
  window.dispatch_input(gui::KeyDownEvent{*key, false, ""}, app);
}

namespace {

gui::Task<void> run_stage(gui::App& app, gui::AnyWindowHandle window,
                          gui::Entity<classroom::ClassroomView> view, check_support::Waits& waits) {
  // Given back on every way out: the user's clipboard in all its formats and the pointer.
  const Keepsake keepsake;
  auto read =
      app.update_window(window, [&](gui::Window&, gui::App& a) { return a.read(view).board; });
  if (!read) fail(std::string(kWindowGone));
  const gui::Entity<Board>& board = *read;
  // Runs one body in a window update. Its exception is carried out in `outcome` and thrown again
  // here, so it does not unwind through `update_window`; an empty `outcome` means the window has
  // gone.
  const auto step = [&](auto body) {
    auto outcome = app.update_window(window, [&](gui::Window& w, gui::App& a) {
      return check_support::caught([&] { body(w, a, board); });
    });
    if (!outcome) fail(std::string(kWindowGone));
    check_support::thrown_again(std::move(*outcome));
  };
  step(paste_text_on_board);
  step(open_text_box);
  step(paste_into_text_box);
  // Taken only after the checks have passed and only when a shot folder is set. The capture's
  // result is dropped, so a capture that reports failure does not fail the stage.
  if (const auto folder = check_support::shot_folder())
    step([&](gui::Window& w, gui::App& a, const gui::Entity<Board>&) {
      check_support::force_frame(w, a);
      (void)native::save_window_capture(w, *folder + "/paste-board.png");
    });
  check_support::write_line(std::string(kPasteLine));
  // For the bench: the stage ends here.
  waits.mark("paste stage ends");
  co_return;
}

}  // namespace

gui::Task<void> run_classroom_paste(gui::App& app, gui::AnyWindowHandle window,
                                    gui::Entity<classroom::ClassroomView> view,
                                    check_support::Waits& waits) {
  // `window` and `view` are copied into the task, but `app` and `waits` are held by reference and
  // must outlive it.
  return app.foreground().spawn(
      [&app, window, view, &waits] { return run_stage(app, window, view, waits); });
}

std::string test_png(std::uint32_t width, std::uint32_t height) {
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row is fetched through `scanLine` because QImage pads rows to four bytes: a row 5
    // pixels wide has 15 bytes of colour but takes 16.
    uchar* row = image.scanLine(static_cast<int>(y));
    for (std::uint32_t x = 0; x < width; ++x) {
      // Integer division gives the square's column and row: pixel (70, 10) lies in column 1, row
      // 0, an odd sum, so it gets the second colour.
      const bool even = (x / 64 + y / 64) % 2 == 0;
      row[x * 3] = even ? 36 : 230;
      row[x * 3 + 1] = even ? 52 : 152;
      row[x * 3 + 2] = even ? 73 : 123;
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A zero width or height makes a null image, which cannot be saved, so it ends here too.
  if (!image.save(&buffer, "PNG")) fail("the test picture could not be encoded");
  return bytes.toStdString();
}

}  // namespace paste_check
