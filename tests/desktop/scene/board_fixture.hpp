#pragma once
// A board as the root view of a real window, drawn offscreen and driven by the test driver,
// with a listener entity that records the events the board emits.
#include <QColor>
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/scene/board.hpp"
#include "support/board_probe.hpp"

namespace scene::testing {

struct Heard {
  int objects_changed = 0;
  int resized = 0;
  std::vector<bool> layout_undo;
  std::vector<bool> ink_undo;
  std::vector<PdfViewChanged> pdf_views;
  std::vector<gui::Subscription> subscriptions;
};

struct BoardFixture {
  explicit BoardFixture(gui::Size size = {1300, 900}) : app({.manual_clock = true}) {
    app.set_assets(::app::assets());  // the cursors and icons, as the program installs them
    gui::WindowOptions o;
    o.size = size;
    o.title = "board";
    handle = app.open_window<Board>(o, [&](gui::Window&, gui::App& a) {
      board = a.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
      return board;
    });
    heard = app.new_entity<Heard>([&](gui::Context<Heard>& cx) {
      Heard h;
      h.subscriptions.push_back(cx.subscribe<ObjectsChanged>(
          board,
          [](Heard& s, const ObjectsChanged&, gui::Context<Heard>&) { ++s.objects_changed; }));
      h.subscriptions.push_back(cx.subscribe<BoardResized>(
          board, [](Heard& s, const BoardResized&, gui::Context<Heard>&) { ++s.resized; }));
      h.subscriptions.push_back(cx.subscribe<LayoutUndoRequested>(
          board, [](Heard& s, const LayoutUndoRequested& e, gui::Context<Heard>&) {
            s.layout_undo.push_back(e.redo);
          }));
      h.subscriptions.push_back(cx.subscribe<InkUndoRequested>(
          board, [](Heard& s, const InkUndoRequested& e, gui::Context<Heard>&) {
            s.ink_undo.push_back(e.redo);
          }));
      h.subscriptions.push_back(cx.subscribe<PdfViewChanged>(
          board, [](Heard& s, const PdfViewChanged& e, gui::Context<Heard>&) {
            s.pdf_views.push_back(e);
          }));
      return h;
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  ~BoardFixture() {
    driver.reset();
    app.run_until_idle();
  }

  template <class F>
  decltype(auto) with(F&& f) {
    return board.update(app, [&](Board& b, Board::Cx& cx) -> decltype(auto) { return f(b, cx); });
  }
  const Board& b() const { return app.read(board); }
  const Heard& h() const { return app.read(heard); }
  gui::TestDriver& d() { return *driver; }
  // Lets background work finish and draws what it brought.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      app.run_until_idle();
      driver->draw();
    }
  }
  // Window pixel of a board point.
  gui::Point on_screen(Vec2 p) const {
    const Board& bd = b();
    return {p.x * bd.model.zoom + bd.model.pan.x + bd.bounds.origin.x,
            p.y * bd.model.zoom + bd.model.pan.y + bd.bounds.origin.y};
  }

  gui::App app;
  gui::Entity<Board> board;
  gui::Entity<Heard> heard;
  gui::WindowHandle<Board> handle;
  std::optional<gui::TestDriver> driver;
};

// A picture file made at test time, in one colour.
inline std::filesystem::path write_picture(const std::filesystem::path& folder,
                                           const std::string& name, int w, int h, QColor color,
                                           const char* format = "PNG") {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  const auto path = folder / name;
  image.save(QString::fromStdString(path.string()), format);
  return path;
}

// The board's own colour, where nothing is drawn.
inline constexpr std::uint32_t kBoardColor = 0x24282D;

inline bool close_to(gui::Color c, std::uint32_t rgb, int tolerance = 12) {
  auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
  return near(c.r, (rgb >> 16) & 0xFF) && near(c.g, (rgb >> 8) & 0xFF) && near(c.b, rgb & 0xFF);
}

}  // namespace scene::testing
