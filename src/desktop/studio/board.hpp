#pragma once
// The studio's test board: the card model's pages on a canvas, optionally one page per page of a
// PDF whose pictures are rendered off the UI thread and kept three at a time. It reports its
// counters as `BoardStats` and runs the unattended "--smoke" steps. All of it on the UI thread.
#include <QImage>
#include <QPolygonF>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scene/card_model.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/pdf/pdf.hpp"

class QPainter;

namespace studio {

inline constexpr std::size_t kCachedPages = 3;
// The smoke steps the driver runs, 0 to this one.
inline constexpr std::uint8_t kLastSmokeStep = 15;

// A stroke's drawable path in window pixels, kept while nothing that moves it changes.
struct StrokePath {
  QPolygonF points;
  gui::Color color;
  float width = 0;
};

struct BoardStats {
  std::uint64_t strokes = 0;  // on the current page
  std::uint64_t points = 0;
  double paint_ms = 0;
  std::uint64_t frames = 0;
};

// A rendered page picture, or the render's error text.
using PagePicture = std::expected<gui::Image, std::string>;

struct BoardPdf {
  pdf::PdfSource document;  // shared, immutable: the workers read it
  std::string name;
  std::vector<scene::Vec2> page_sizes;
  std::vector<std::pair<std::size_t, gui::Image>> cache;  // oldest first
  bool rendering = false;
};

struct OpenedBoardPdf {
  pdf::PdfSource document;
  std::string name;
  std::vector<scene::Vec2> page_sizes;
  gui::Image first_page;
};
using PdfOpenResult = std::expected<OpenedBoardPdf, std::string>;

// The background bodies: no board is touched. No path: the built-in test PDF.
PdfOpenResult open_pdf_worker(const std::optional<std::filesystem::path>& path);
PagePicture render_page_worker(const pdf::PdfSource& document,
                               const std::vector<scene::Vec2>& page_sizes, std::size_t page);

// What a toolbar control does to the board.
enum class BoardCommand {
  Pen,
  Select,
  Pan,
  Thin,
  Thick,
  ZoomOut,
  ZoomIn,
  Fit,
  Undo,
  Redo,
  Clear,
  StressStrokes,
  TestPdf,
  PreviousPage,
  NextPage,
};

class Board {
 public:
  using Cx = gui::Context<Board>;

  scene::CardModel model;
  std::optional<BoardPdf> pdf;
  std::optional<std::size_t> failed_page;
  std::string status;
  bool loading = false;
  std::uint64_t load_generation = 0;

  struct StrokePathKey {
    std::uint64_t revision = 0;
    std::size_t page = 0;
    scene::Vec2 pan;
    float zoom = 0;
    gui::Point origin;
    friend bool operator==(const StrokePathKey&, const StrokePathKey&) = default;
  };
  std::vector<StrokePath> stroke_paths;
  std::optional<StrokePathKey> stroke_paths_key;  // none: invalid
  QImage stroke_raster;                           // the finished strokes as drawn for that key
  // The grid dots as drawn for a cell, offset and canvas; redrawn only when one of them changes.
  struct GridKey {
    float cell = 0;
    float ox = 0;
    float oy = 0;
    gui::Point origin;
    gui::Size size;
    float scale = 0;
    friend bool operator==(const GridKey&, const GridKey&) = default;
  };
  std::optional<GridKey> grid_key;
  QImage grid_raster;
  std::vector<StrokePath> live_chunks;
  std::size_t live_chunked_points = 0;

  gui::FocusHandle focus_handle;
  gui::Point canvas_origin;
  gui::Size canvas_size;
  double paint_ms = 0;
  std::uint64_t draws = 0;
  std::uint64_t pdf_paints = 0;
  gui::TimePoint stats_stamp{};
  // Where the first-paint line and the smoke result go (tests hand in their own).
  std::function<void(std::string_view)> write_line;

  static Board make(Cx& cx);
  gui::AnyElement render(gui::Window& window, Cx& cx);

  // --- operations
  void select_page(std::size_t index, Cx& cx);
  void fit_view(Cx& cx);
  void undo_redo(bool redo, Cx& cx);
  void open_pdf(std::optional<std::filesystem::path> path, Cx& cx);
  void request_page(Cx& cx);
  void emit_stats(Cx& cx);
  // Runs fit_view once the first frame has stored the canvas size.
  void fit_on_next_frame(gui::Window& window, Cx& cx);
  void command(BoardCommand command, Cx& cx);
  void set_pen_color(std::uint32_t rgb, Cx& cx);
  // Opens the file prompt "选择本地 PDF"; a chosen file is opened, a cancel does nothing.
  void await_pdf_choice(gui::Window& window, Cx& cx);

  // --- results of the background work
  void on_pdf_opened(std::uint64_t generation, PdfOpenResult result, Cx& cx);
  void on_page_rendered(std::uint64_t generation, std::size_t page, PagePicture result, Cx& cx);

  // --- input (window positions)
  void on_mouse_down(gui::Point position, gui::Window& window, Cx& cx);
  void on_mouse_move(gui::Point position, bool left_held, Cx& cx);
  void on_mouse_up(gui::Point position, Cx& cx);
  void on_mouse_up_out(Cx& cx);
  // delta in pixels
  void on_scroll(gui::Point position, gui::Point delta, gui::Modifiers modifiers, Cx& cx);
  void on_key_down(const gui::Keystroke& key, Cx& cx);

  // --- painting (board_paint.cpp)
  void paint_frame(gui::Bounds bounds, gui::Window& window, gui::App& app);
  void paint(gui::Window& window, gui::App& app);
  std::optional<StrokePath> stroke_path(std::optional<std::uint64_t> card, float width,
                                        std::uint32_t color,
                                        std::span<const scene::Vec2> points) const;
  std::vector<StrokePath> build_stroke_paths() const;
  static void paint_stroke(QPainter& painter, const StrokePath& path);

  // --- the unattended run (board_smoke.cpp)
  // Done, or not yet while the current page's picture is not cached. Step 15 checks the run,
  // writes "SMOKE_OK …" and quits; a failed check aborts.
  bool run_smoke_step(std::uint8_t step, gui::App& app, Cx& cx);
  void smoke_step_action(std::uint8_t step, Cx& cx);

  bool page_cached(std::size_t page) const;

 private:
  void change_step(Cx& cx);
  // The tail of a toolbar or key action: the live cache emptied, stats, redraw.
  void after_action(Cx& cx);
  gui::Point to_canvas(gui::Point window_position) const {
    return {window_position.x - canvas_origin.x, window_position.y - canvas_origin.y};
  }
  void draw_text(gui::Window& window, gui::App& app, scene::Vec2 at, std::string_view text,
                 float size, std::uint32_t color) const;
  void paint_demo_card(gui::Window& window, gui::App& app, std::size_t index,
                       const scene::Card& card) const;
  void paint_pdf_card(gui::Window& window, gui::App& app, const scene::Card& card);
  gui::Point to_screen(scene::Vec2 board) const {
    return {board.x * model.zoom + model.pan.x + canvas_origin.x,
            board.y * model.zoom + model.pan.y + canvas_origin.y};
  }
};

}  // namespace studio
