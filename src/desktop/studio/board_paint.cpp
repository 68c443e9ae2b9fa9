// What the test board draws each frame: the dot grid, the cards (a small demo lesson, or the
// PDF's pages), the selection, the finished strokes from their cached paths and the stroke
// being drawn in cached pieces.
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/gui/text/text_system.hpp"
#include "desktop/studio/board.hpp"

namespace studio {

namespace {

// Consecutive pieces of a stroke being drawn share one point.
constexpr std::size_t kPiecePoints = 97;

// Position and size are in card units relative to the card's top left corner, so a shape moves and
// scales with its card. The colour is 0xRRGGBB.
struct Shape {
  scene::Vec2 at;
  scene::Vec2 size;
  float radius;
  std::uint32_t color;
};
// Like `Shape`, placed relative to the card's corner. `size` is the font size at zoom 1, which
// `draw_text` multiplies by the current zoom.
struct Line {
  scene::Vec2 at;
  const char* text;
  float size;
  std::uint32_t color;
};

// Indexed by the card's position in the document. A card past the third gets its box but no title.
constexpr std::array<const char*, 3> kTitles = {"阅读课件 · 本地模拟内容", "便签 · 可拖动",
                                                "图片素材 · 示意"};
// One pair of lines for each of the first three pages; later pages reuse the last pair.
constexpr std::array<std::array<const char*, 2>, 3> kReadingTitles = {{
    {"A little seed,", "a big adventure."},
    {"Hello, sunshine!", "Watch it grow."},
    {"Let's draw a tree.", "Make it your own."},
}};
// Painted in list order, so a later shape covers an earlier one where they overlap.
constexpr std::array<Shape, 6> kReadingShapes = {{
    {{45, 302}, {126, 10}, 5, 0xE5E9D9},
    {{83, 266}, {45, 41}, 5, 0xC69E7D},
    {{103, 203}, {3, 68}, 1, 0x789369},
    {{75, 219}, {31, 17}, 8, 0xB0C18B},
    {{106, 198}, {32, 18}, 9, 0x94AE78},
    {{156, 192}, {26, 26}, 13, 0xEDDFA0},
}};
constexpr std::array<Line, 5> kReadingLines = {{
    {{222, 200}, "I am a little seed.", 16, 0x58705B},
    {{222, 229}, "I need sun and rain.", 16, 0x58705B},
    {{222, 258}, "One day, I will grow", 16, 0x58705B},
    {{222, 287}, "into a big tree.", 16, 0x58705B},
    {{28, 350}, "What does a seed need to grow?", 16, 0x29493E},
}};
constexpr std::array<Line, 4> kNoteLines = {{
    {{18, 50}, "试试移动这张便签", 19, 0x796A3C},
    {{18, 87}, "按 V 选择，拖动素材。", 13, 0x92825A},
    {{18, 113}, "按 P 画笔，在便签上标记。", 13, 0x92825A},
    {{18, 139}, "拖动后标记仍跟随素材。", 11, 0xA2936A},
}};
constexpr std::array<Shape, 6> kPictureShapes = {{
    {{16, 44}, {203, 99}, 4, 0xD2DFC1},
    {{30, 104}, {174, 26}, 13, 0xA9BF94},
    {{103, 67}, {4, 50}, 1, 0x74925D},
    {{80, 66}, {27, 17}, 8, 0x91AD77},
    {{107, 52}, {29, 20}, 10, 0x91AD77},
    {{176, 55}, {22, 22}, 11, 0xEEE0AC},
}};

// Bounds and radius are window pixels here, so callers apply the zoom before calling.
void fill(gui::Window& window, gui::Bounds bounds, std::uint32_t color, float radius) {
  window.paint_quad(bounds, gui::Fill(gui::rgb(color)), {}, gui::Color{}, gui::BorderStyle::Solid,
                    gui::Corners<float>::all(radius));
}

// The edge is 2 pixels at any zoom, and the empty fill leaves the card visible inside it.
void outline(gui::Window& window, gui::Bounds bounds, float radius) {
  window.paint_quad(bounds, gui::Fill(), gui::Edges<float>::all(2), gui::rgb(0x28785E),
                    gui::BorderStyle::Solid, gui::Corners<float>::all(radius));
}

}  // namespace

void Board::paint_frame(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  // Stored before painting because `to_screen` adds the origin to every position, and `to_canvas`
  // subtracts it again from mouse positions between frames.
  canvas_origin = bounds.origin;
  canvas_size = bounds.size;
  const auto start = std::chrono::steady_clock::now();
  window.with_content_mask(bounds, [&] { paint(window, app); });
  paint_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The counter advances even when no writer is set, so the line can only come from the very first
  // frame.
  if (draws++ == 0 && write_line) write_line("GUI_PAINT_OK: native canvas rendered\n");
}

void Board::paint(gui::Window& window, gui::App& app) {
  const float zoom = model.zoom;
  fill(window, {canvas_origin, canvas_size}, 0xE3EAE3, 0);

  // Grid dots stay one pixel whatever the zoom.
  const float cell = 24 * zoom;
  // A zero cell would make `fmod` return NaN and the divisions below meaningless, so the grid is
  // skipped.
  if (cell > 0 && std::isfinite(cell)) {
    // `fmod` keeps the sign of the pan, so a negative remainder is moved up by one cell. With a
    // cell of 24, a pan of -10 gives -10 and then 14, and the dots start at 14, 38, 62.
    float ox = std::fmod(model.pan.x, cell);
    float oy = std::fmod(model.pan.y, cell);
    if (ox < 0) ox += cell;
    if (oy < 0) oy += cell;
    // The extra one counts the dot at the offset itself. A width of 100 with a cell of 24 gives
    // floor(5.17) = 5 columns; a dot that falls past the edge is clipped by the layer.
    const double rows = std::floor(canvas_size.height / cell + 1);
    const double columns = std::floor(canvas_size.width / cell + 1);
    if (rows >= 1 && columns >= 1) {
      // Thousands of dots: drawn into a layer once, shown as one picture while nothing moves.
      const float scale = window.scale_factor();
      // The key holds the wrapped offsets, not the pan, so panning by whole cells reuses the
      // layer: with a cell of 24, pans of 5 and 29 both give 5.
      const GridKey key{cell, ox, oy, canvas_origin, canvas_size, scale};
      if (grid_key != key) {
        grid_key = key;
        // Sized in device pixels and rounded up, so a width of 801 at scale 1.25 gets 1002 pixels.
        // The minimum of one matters because a `QImage` with a zero side is null and cannot be
        // painted on.
        grid_raster =
            QImage(QSize(std::max(1, static_cast<int>(std::ceil(canvas_size.width * scale))),
                         std::max(1, static_cast<int>(std::ceil(canvas_size.height * scale)))),
                   QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so drawing below uses logical coordinates and the
        // layer is later shown at its logical size.
        grid_raster.setDevicePixelRatio(scale);
        // A new `QImage` holds uninitialised pixels, so it must be cleared before the dots are
        // drawn.
        grid_raster.fill(Qt::transparent);
        QPainter layer(&grid_raster);
        layer.setRenderHint(QPainter::Antialiasing, false);
        const QColor dot = gui::to_qcolor(gui::rgb(0xC3D0C3));
        for (int r = 0; r < static_cast<int>(rows); ++r)
          for (int c = 0; c < static_cast<int>(columns); ++c)
            layer.fillRect(QRectF(ox + float(c) * cell, oy + float(r) * cell, 1, 1), dot);
      }
      window.painter().drawImage(QPointF(canvas_origin.x, canvas_origin.y), grid_raster);
      window.count_paint();
    }
  }

  const auto& cards = model.doc().cards;
  // Document order is back to front. The outline is drawn right after its own card, so a later
  // card that overlaps it also covers the outline.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (pdf)
      paint_pdf_card(window, app, cards[i]);
    else
      paint_demo_card(window, app, i, cards[i]);
    if (model.selection == i && model.tool == scene::Tool::Select) {
      const gui::Point at = to_screen(cards[i].position);
      outline(window, {at, {cards[i].size.x * zoom, cards[i].size.y * zoom}}, pdf ? 0 : 6);
    }
  }

  // Paths contain the card offsets as well as the view, so a change to a stroke or a card position
  // must change `revision`, or the old layer stays on screen.
  const StrokePathKey key{model.doc().revision, model.page, model.pan, zoom, canvas_origin};
  const float scale = window.scale_factor();
  const QSize raster_size(std::max(1, static_cast<int>(std::ceil(canvas_size.width * scale))),
                          std::max(1, static_cast<int>(std::ceil(canvas_size.height * scale))));
  // The raster size is compared separately because canvas size and scale are not in the key. An
  // empty key differs from any value, which forces the build on the first frame.
  if (stroke_paths_key != key || stroke_raster.size() != raster_size) {
    stroke_paths = build_stroke_paths();
    stroke_paths_key = key;
    // Live pieces are also stored in window pixels for the old view. Resetting the count makes the
    // code below rebuild them from the stroke's first point.
    live_chunks.clear();
    live_chunked_points = 0;
    // The finished strokes drawn once into a layer of the canvas's size; frames that change
    // nothing they depend on show the layer (a stress page's 80,000 points cost one copy).
    stroke_raster = QImage(raster_size, QImage::Format_ARGB32_Premultiplied);
    stroke_raster.setDevicePixelRatio(scale);
    stroke_raster.fill(Qt::transparent);
    QPainter layer(&stroke_raster);
    // Paths are in window pixels but the layer starts at the canvas corner. With an origin of (0,
    // 48), window y 148 lands at layer y 100.
    layer.translate(-canvas_origin.x, -canvas_origin.y);
    for (const auto& path : stroke_paths) paint_stroke(layer, path);
  }
  if (!stroke_paths.empty()) {
    window.painter().drawImage(QPointF(canvas_origin.x, canvas_origin.y), stroke_raster);
    window.count_paint();
  }

  if (const auto* draw = std::get_if<scene::card_gesture::Draw>(&model.gesture)) {
    const auto& points = draw->stroke.points;
    const std::span<const scene::Vec2> all(points);
    std::size_t c = live_chunked_points;
    // The strict comparison leaves at least two points for the tail after any piece, so the tail
    // is not mistaken for a tap. With 200 points, the pieces cover 0 to 96 and 96 to 192, and the
    // tail is 192 to 199.
    while (c + kPiecePoints < points.size()) {
      if (auto piece = stroke_path(draw->stroke.card, draw->stroke.width, draw->stroke.color,
                                   all.subspan(c, kPiecePoints)))
        live_chunks.push_back(std::move(*piece));
      // Stepping by 96 repeats the last point of a piece as the first of the next, which closes
      // the gap between them. The step is taken even if the piece was dropped for a non-finite
      // point.
      c += kPiecePoints - 1;
    }
    // The next frame resumes here, so points already in a piece are not converted again. This
    // relies on a stroke only growing at its end while it is drawn.
    live_chunked_points = c;
    for (const auto& piece : live_chunks) paint_stroke(window.painter(), piece);
    // The tail is rebuilt each frame because new points still join it. An empty stroke draws
    // nothing.
    if (c < points.size()) {
      if (auto tail = stroke_path(draw->stroke.card, draw->stroke.width, draw->stroke.color,
                                  all.subspan(c)))
        paint_stroke(window.painter(), *tail);
    }
  }
}

void Board::paint_demo_card(gui::Window& window, gui::App& app, std::size_t index,
                            const scene::Card& card) const {
  const float zoom = model.zoom;
  const scene::Vec2 at = card.position;
  // Turns an offset and size in card units into window pixels; the zoom is applied to both, the
  // pan and origin only to the corner.
  auto box = [&](scene::Vec2 offset, scene::Vec2 size) {
    return gui::Bounds{to_screen({at.x + offset.x, at.y + offset.y}),
                       {size.x * zoom, size.y * zoom}};
  };
  auto shapes = [&](std::span<const Shape> list) {
    for (const Shape& s : list) fill(window, box(s.at, s.size), s.color, s.radius * zoom);
  };
  auto lines = [&](std::span<const Line> list) {
    for (const Line& l : list)
      draw_text(window, app, {at.x + l.at.x, at.y + l.at.y}, l.text, l.size, l.color);
  };
  // The order matters: the shadow, shifted by (3, 5), goes under the body, and the 30-unit title
  // bar goes over it.
  fill(window, box({3, 5}, card.size), 0xCBD7CC, 6 * zoom);
  fill(window, box({0, 0}, card.size), index == 1 ? 0xF7EDC9 : 0xFFFEFA, 6 * zoom);
  fill(window, box({0, 0}, {card.size.x, 30}), index == 1 ? 0xF0E3B7 : 0xF1F4EC, 6 * zoom);
  if (index < kTitles.size())
    draw_text(window, app, {at.x + 12, at.y + 8}, kTitles[index], 11, 0x80958A);
  if (index == 0) {
    // The index is capped at 2, so page 5 shows the third pair.
    const auto& titles = kReadingTitles[std::min<std::size_t>(model.page, 2)];
    draw_text(window, app, {at.x + 28, at.y + 60}, "READING TOGETHER", 10, 0x859570);
    draw_text(window, app, {at.x + 28, at.y + 92}, titles[0], 34, 0x29493E);
    draw_text(window, app, {at.x + 28, at.y + 138}, titles[1], 28, 0x29493E);
    shapes(kReadingShapes);
    lines(kReadingLines);
    for (int n = 1; n <= 2; ++n) {
      const float y = n == 1 ? 391 : 439;
      draw_text(window, app, {at.x + 29, at.y + y}, std::to_string(n) + ". It needs", 14, 0x80958A);
      fill(window, box({128, y + 25}, {295, 1}), 0xDCE4D5, 0);
    }
    draw_text(window, app, {at.x + 28, at.y + 482},
              "在这页上写写画画；选择素材后拖动，笔迹会跟随。", 11, 0x80958A);
  } else if (index == 1) {
    lines(kNoteLines);
  } else if (index == 2) {
    shapes(kPictureShapes);
  }
}

// Requires `pdf` to be set, which `paint` checks. It only looks in the cache and never asks for a
// render, so a page that is not cached shows a text instead.
void Board::paint_pdf_card(gui::Window& window, gui::App& app, const scene::Card& card) {
  const float zoom = model.zoom;
  const gui::Point corner = to_screen(card.position);
  const gui::Size size{card.size.x * zoom, card.size.y * zoom};
  const gui::Point shadow = to_screen({card.position.x + 3, card.position.y + 5});
  fill(window, {shadow, size}, 0xCBD7CC, 3 * zoom);
  // The white sheet is the background for the waiting or failure text until a picture covers it.
  fill(window, {corner, size}, 0xFFFFFF, 0);
  for (const auto& [page, picture] : pdf->cache) {
    if (page != model.page) continue;
    if (picture && !picture->image().isNull()) {
      window.paint_image({corner, size}, picture, {});
      ++pdf_paints;
    } else {
      std::fputs("PDF_PAINT_ERROR: the page picture is empty\n", stderr);
    }
    // Leaves even when the picture was empty, so the waiting text is not shown for a page that has
    // a cache entry.
    return;
  }
  draw_text(window, app, {card.position.x + 30, card.position.y + 45},
            failed_page == model.page ? "页面加载失败，请重新打开" : "正在渲染页面…", 16, 0x80958A);
}

void Board::draw_text(gui::Window& window, gui::App& app, scene::Vec2 at, std::string_view text,
                      float size, std::uint32_t color) const {
  const float font_size = size * model.zoom;
  // Written as a negation so that NaN is rejected along with zero and negative sizes.
  if (!(font_size > 0)) return;
  // A failure in shaping or painting costs only this text; it is logged and the rest of the frame
  // is still drawn.
  try {
    const auto line = app.text_system().shape_line(text, {"Segoe UI", font_size, 400, false}, {});
    line->paint(window.painter(), to_screen(at), 1.35f * font_size, gui::rgb(color));
    window.count_paint();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "TEXT_PAINT_ERROR: %s\n", e.what());
  }
}

// Converts points to window pixels, or returns nothing if there are none or one is not finite.
// With a card at (100, 50), zoom 2 and no pan or origin, the point (10, 20) becomes (220, 140).
std::optional<StrokePath> Board::stroke_path(std::optional<std::uint64_t> card, float width,
                                             std::uint32_t color,
                                             std::span<const scene::Vec2> points) const {
  if (points.empty()) return std::nullopt;
  scene::Vec2 offset{0, 0};
  const auto& cards = model.doc().cards;
  // Points of a stroke bound to a card are relative to that card, which is how marks follow it.
  // Without a card, or with an index out of range, they are taken as board positions.
  if (card && *card < cards.size()) offset = cards[static_cast<std::size_t>(*card)].position;
  StrokePath path;
  path.width = width * model.zoom;
  path.color = gui::rgb(color);
  // One extra place for the second point that a tap adds.
  path.points.reserve(static_cast<qsizetype>(points.size()) + 1);
  // Appends before it checks, so a false result means the whole path must be dropped.
  auto add = [&](scene::Vec2 p) {
    const gui::Point at = to_screen({p.x + offset.x, p.y + offset.y});
    path.points.append(QPointF(at.x, at.y));
    return std::isfinite(at.x) && std::isfinite(at.y);
  };
  for (const scene::Vec2 p : points)
    if (!add(p)) return std::nullopt;
  // A tap leaves a dot: one short segment.
  if (points.size() == 1 && !add({points[0].x + 0.1f, points[0].y + 0.1f})) return std::nullopt;
  return path;
}

// The width is already in window pixels. The pen, brush and antialiasing settings remain on the
// caller's painter afterwards.
void Board::paint_stroke(QPainter& painter, const StrokePath& path) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(
      QPen(gui::to_qcolor(path.color), path.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(path.points);
}

// Keeps document order, so later strokes lie on top. Strokes without a drawable path are left out,
// so an index here need not match the one in the document.
std::vector<StrokePath> Board::build_stroke_paths() const {
  std::vector<StrokePath> paths;
  paths.reserve(model.doc().strokes.size());
  for (const auto& stroke : model.doc().strokes) {
    if (auto path = stroke_path(stroke.card, stroke.width, stroke.color, stroke.points))
      paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace studio
