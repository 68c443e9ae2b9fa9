/*
 * Times typing into a 2,000-character text on the board and opening its editor, each until the
 * result is painted, against a QTextDocument doing comparable work. Setup opens a board window in
 * the caller's app, inserts the text and drives it through open, keystrokes and close. One untimed
 * open and close comes first, then the timed openings, then one editing session for the
 * keystrokes. That session's text is read back before closing, to prove that the keys arrived. The
 * medians are finally printed and judged beside a plain paint of a window of the same size.
 */
#include "board_bench_text.hpp"
#include "board_window.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/gui/window/window.hpp"
#include "desktop/scene/board.hpp"
#include "goal.hpp"
#include "reference.hpp"

namespace board_text_bench {

namespace {

using Clock = std::chrono::steady_clock;
using scene::Board;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; for 40 values it
// returns index 20, the upper middle one.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 2,000 characters of mixed Chinese and Latin in paragraphs, as a lesson's notes might be.
std::string long_text() {
  const std::string piece = "你好，世界！Hello board 今天学习汉字 ";
  std::string out;
  std::size_t chars = 0;
  int n = 0;
  // Counts characters and not bytes, so the string is longer than 2,000 bytes.
  while (chars < 2000) {
    for (std::size_t i = 0; i < piece.size() && chars < 2000;) {
      // Without the unsigned cast a byte from 0x80 up could be negative and would pass for a
      // one-byte character.
      const auto c = static_cast<unsigned char>(piece[i]);
      // The first byte of a UTF-8 character gives its length: "H" is 0x48 and takes 1, "你" begins
      // with 0xE4 and takes 3. Copying whole characters means the cut at 2,000 never splits one.
      const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      out.append(piece, i, len);
      i += len;
      ++chars;
    }
    // A line break follows every sixth piece and counts as a character too, so the total still
    // ends at exactly 2,000.
    if (++n % 6 == 0 && chars < 2000) {
      out += '\n';
      ++chars;
    }
  }
  return out;
}

// The order of the members matters: handle is initialised by a call that uses app and board, so
// both must be declared before it.
struct Setup {
  gui::App& app;
  gui::Entity<Board> board;
  gui::WindowHandle<Board> handle;
  scene::Id text;

  explicit Setup(gui::App& a) : app(a), handle(board_bench::open_board_window(app, board)) {
    app.update(board, [&](Board& b, Board::Cx& cx) {
      text = b.insert_object(scene::TextContent{long_text(), 24, 0xD36D61, false, {}}, "文字", 900,
                             700, scene::Vec2{40, 40}, cx);
    });
    draw();
  }
  void draw() {
    (void)app.update_window(handle, [](gui::Window& w, gui::App& a) { w.draw(a); });
  }
  // Nests the board's update inside the window's, so f gets the board, the window and the board's
  // context in a single call.
  template <class F>
  void on_board(F f) {
    (void)app.update_window(handle, [&](gui::Window& w, gui::App& a) {
      board.update(a, [&](Board& b, Board::Cx& cx) { f(b, w, cx); });
    });
  }
  // The press at 50, 50 falls on the text inserted at 40, 40. Both draws count towards the opening
  // time that run measures.
  void open() {
    on_board([&](Board& b, gui::Window& w, Board::Cx& cx) {
      b.texts().tool_press(b, 50, 50, text, w, cx);
    });
    draw();
    draw();  // the rows the first paint found
  }
  // Draws after finishing, so the next opening starts from a board already painted without the
  // editor.
  void close() {
    on_board([](Board& b, gui::Window&, Board::Cx& cx) { b.texts().finish(b, cx); });
    draw();
  }
  QWidget* widget() {
    QWidget* out = nullptr;
    (void)app.update_window(handle, [&](gui::Window& w, gui::App&) { out = w.native_widget(); });
    return out;
  }
};

// A typed "a" through the window, then the frame that shows it.
double keystroke_ms(Setup& s, QWidget* widget) {
  const auto t0 = Clock::now();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  // sendEvent delivers the key before it returns, so the draw that follows already works on the
  // changed text; a posted event would wait for an event loop.
  QCoreApplication::sendEvent(widget, &press);
  s.draw();
  return ms_since(t0);
}

// The peer: Qt's text document laying out and painting the same text after one insertion.
double peer_keystroke_ms(QTextDocument& doc, QImage& canvas) {
  // Covers the insertion as well as the painting, as keystroke_ms does, and the document keeps
  // growing by one letter a call.
  const auto t0 = Clock::now();
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("a"));
  QPainter p(&canvas);
  canvas.fill(Qt::white);
  doc.drawContents(&p);
  p.end();
  return ms_since(t0);
}

}  // namespace

void run(gui::App& app) {
  Setup s(app);
  // Warm the shaping caches and the font files once.
  s.open();
  s.close();

  std::vector<double> opens;
  for (int i = 0; i < 15; ++i) {
    const auto t0 = Clock::now();
    s.open();
    opens.push_back(ms_since(t0));
    // Closing is outside the measured time, but it is needed so that each round opens the editor
    // anew.
    s.close();
  }

  s.open();
  QWidget* widget = s.widget();
  std::vector<double> keys;
  // Three unrecorded keystrokes settle the first-use costs; they still add letters to the text.
  for (int i = 0; i < 3; ++i) (void)keystroke_ms(s, widget);
  for (int i = 0; i < 40; ++i) keys.push_back(keystroke_ms(s, widget));
  // Read before close, while the editor still exists. The 3 warm-up and 40 timed keys each add one
  // byte, hence the 43 below.
  const std::string typed = app.read(app.read(s.board).texts().editor()->input).text();
  const bool reached = typed.size() == long_text().size() + 43;
  s.close();
  // A mismatch only prints a warning; the remaining figures are still measured and printed.
  if (!reached) std::printf("the keystrokes did not reach the board text: its time is not valid\n");

  QTextDocument doc;
  QFont font("Noto Sans CJK SC");
  // The same 24 pixels and, below, the same width of 900 as the board's text object, so both sides
  // lay out similar lines.
  font.setPixelSize(24);
  doc.setDefaultFont(font);
  doc.setTextWidth(900);
  doc.setPlainText(QString::fromStdString(long_text()));
  QImage canvas(1300, 900, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> peer_keys;
  for (int i = 0; i < 3; ++i) (void)peer_keystroke_ms(doc, canvas);
  for (int i = 0; i < 40; ++i) peer_keys.push_back(peer_keystroke_ms(doc, canvas));
  std::vector<double> peer_opens;
  for (int i = 0; i < 15; ++i) {
    const auto t0 = Clock::now();
    // A new document each round, because one that is kept would already have its layout.
    QTextDocument fresh;
    fresh.setDefaultFont(font);
    fresh.setTextWidth(900);
    fresh.setPlainText(QString::fromStdString(long_text()));
    QPainter p(&canvas);
    fresh.drawContents(&p);
    p.end();
    peer_opens.push_back(ms_since(t0));
  }

  const double key = median(keys);
  const double open = median(opens);
  bench::PaintReference reference(QSize(1300, 900));
  const double plain_ms = reference.frame_ms(20);
  std::printf(
      "keystroke into a 2,000-character board text until painted: %.2f ms median "
      "(peer, QTextDocument insert, layout and paint: %.2f ms)\n",
      key, median(peer_keys));
  std::printf(
      "opening the editor on that text: %.2f ms median (peer, a new QTextDocument laid out "
      "and painted: %.2f ms)\n",
      open, median(peer_opens));
  std::printf("plain paint of the window: %.2f ms\n", plain_ms);
  bench::print_frame_vs_plain_paint("board_text_keystroke_ms", key, 8, plain_ms);
  // The limit is twice that of a keystroke; open draws two frames where a keystroke draws one.
  bench::print_frame_vs_plain_paint("board_text_open_ms", open, 16, plain_ms);
}

}  // namespace board_text_bench
