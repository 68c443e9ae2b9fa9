// The test board's operations, input and PDF work.
#include "desktop/studio/board.hpp"

#include <algorithm>
#include <cmath>

#include "desktop/gui/platform/prompts.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "desktop/scene/loaders.hpp"

namespace studio {

namespace {

// ZoomIn multiplies by 1.15 and ZoomOut by 1 / 1.15, so one of each cancels out.
constexpr float kZoomStep = 1.15f;
// The area fit_view frames when there is no PDF or its model has no cards.
constexpr scene::Vec2 kDemoExtent{870, 590};

PagePicture picture_of(scene::PageRenderResult rendered) {
  if (!rendered) return std::unexpected(rendered.error());
  return pdf::image_from_bgra(std::move(rendered->pixels), rendered->width, rendered->height);
}

// Runs the worker in the background and hands its result to the board through a weak handle, so a
// board closed in the meantime simply loses it. The generation travels along to let on_pdf_opened
// recognise a result that a newer open has overtaken. Parameters are taken by value because the
// coroutine outlives the call that started it.
gui::Task<> open_in_background(gui::WeakEntity<Board> weak, gui::App& app,
                               std::optional<std::filesystem::path> path,
                               std::uint64_t generation) {
  gui::Task<PdfOpenResult> job =
      app.background().spawn([path = std::move(path)] { return open_pdf_worker(path); });
  PdfOpenResult result = std::move(co_await job);
  (void)weak.update(
      app, [&](Board& b, Board::Cx& cx) { b.on_pdf_opened(generation, std::move(result), cx); });
}

gui::Task<> render_in_background(gui::WeakEntity<Board> weak, gui::App& app,
                                 pdf::PdfSource document, std::vector<scene::Vec2> sizes,
                                 std::size_t page, std::uint64_t generation) {
  gui::Task<PagePicture> job = app.background().spawn(
      [document, sizes, page] { return render_page_worker(document, sizes, page); });
  PagePicture result = std::move(co_await job);
  (void)weak.update(app, [&](Board& b, Board::Cx& cx) {
    b.on_page_rendered(generation, page, std::move(result), cx);
  });
}

gui::Task<> await_choice(gui::WeakEntity<Board> weak, gui::App& app,
                         gui::Task<std::optional<std::vector<std::string>>> prompt) {
  std::optional<std::vector<std::string>> chosen = co_await prompt;
  // A cancelled prompt or an empty list leaves the board as it was; of several paths only the
  // first is used.
  if (!chosen || chosen->empty()) co_return;
  std::filesystem::path path = chosen->front();
  (void)weak.update(app, [&](Board& b, Board::Cx& cx) { b.open_pdf(std::move(path), cx); });
}

}  // namespace

// Gathers everything on_pdf_opened installs, the first page's picture included. An open thus
// yields a complete document or an error, and the board never holds one that is half read.
PdfOpenResult open_pdf_worker(const std::optional<std::filesystem::path>& path) {
  scene::PdfOpenResult opened =
      path ? scene::open_pdf(scene::PdfInsertSource(*path))
           : scene::PdfOpenResult(scene::OpenedPdf{
                 pdf::from_bytes(pdf::test_pdf_copy()), std::string(pdf::kTestPdfName), {}});
  if (!opened) return std::unexpected(opened.error());
  if (!path) {
    // The built-in file is known good, but its sizes still come from the opener.
    auto sizes = pdf::open_checked(opened->source);
    if (!sizes) return std::unexpected(sizes.error());
    for (const auto& s : *sizes) opened->page_sizes.push_back({s.width, s.height});
  }
  // Page 0 is rendered next and needs a size.
  if (opened->page_sizes.empty()) return std::unexpected(std::string("PDF 页码无效"));
  PagePicture first = render_page_worker(opened->source, opened->page_sizes, 0);
  if (!first) return std::unexpected(first.error());
  return OpenedBoardPdf{std::move(opened->source), std::move(opened->label),
                        std::move(opened->page_sizes), std::move(*first)};
}

PagePicture render_page_worker(const pdf::PdfSource& document,
                               const std::vector<scene::Vec2>& page_sizes, std::size_t page) {
  return picture_of(scene::render_page(document, page_sizes, page));
}

Board Board::make(Cx& cx) {
  Board b;
  // Starts the interval that on_mouse_move waits between stats, so the first drag does not measure
  // from an unset time.
  b.stats_stamp = cx.foreground().now();
  return b;
}

bool Board::page_cached(std::size_t page) const {
  return pdf && std::ranges::any_of(pdf->cache, [&](const auto& e) { return e.first == page; });
}

// Called at the start of operations that change the board: it ends a gesture under way before the
// model changes beneath it. live_chunks and live_chunked_points belong together and are always
// reset as a pair.
void Board::change_step(Cx& cx) {
  model.finish_gesture();
  live_chunks.clear();
  live_chunked_points = 0;
  emit_stats(cx);
  cx.notify();
}

// The counterpart for the end of an action: it leaves the gesture alone and sends stats that
// already count the action's result.
void Board::after_action(Cx& cx) {
  live_chunks.clear();
  live_chunked_points = 0;
  emit_stats(cx);
  cx.notify();
}

void Board::emit_stats(Cx& cx) {
  const scene::CardStats counted = scene::card_stats(model.doc());
  cx.emit(BoardStats{counted.stroke_count, counted.point_count, paint_ms, draws});
  // Any emission, not just those from a drag, restarts the 500 ms interval in on_mouse_move.
  stats_stamp = cx.foreground().now();
}

void Board::select_page(std::size_t index, Cx& cx) {
  change_step(cx);
  // The index is passed on unchecked, and NextPage sends page + 1 even from the last page;
  // request_page therefore reads model.page again instead of using index.
  model.set_page(index);
  // Forgetting the failure lets a page that could not be rendered be tried again when it is
  // selected.
  failed_page.reset();
  request_page(cx);
  emit_stats(cx);
  cx.notify();
}

void Board::fit_view(Cx& cx) {
  change_step(cx);
  scene::Vec2 extent = kDemoExtent;
  if (pdf && !model.doc().cards.empty()) {
    const scene::Card& first = model.doc().cards.front();
    // The extent starts at the canvas origin, so the card's own offset is the left and top margin,
    // and 50 and 38 are added on the right and below.
    extent = {first.position.x + first.size.x + 50, first.position.y + first.size.y + 38};
  }
  // For an extent of 700 × 876 on a canvas of 1050 × 657 the ratios are 1.5 and 0.75; the smaller
  // one wins, and the pan becomes 262.5 across and 0 down.
  const float by_width = canvas_size.width / extent.x;
  const float by_height = canvas_size.height / extent.y;
  // A NaN height ratio leaves the width to decide, while a NaN width ratio comes through std::min
  // and is caught below.
  float zoom = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
  // A canvas not yet laid out (0 × 0) gives the smallest zoom.
  zoom = std::isnan(zoom) ? 0.35f : std::clamp(zoom, 0.35f, 1.0f);
  model.zoom = zoom;
  // Centres the extent; where it is larger than the canvas even at the smallest zoom, the pan is
  // negative and both sides are cut equally.
  model.pan = {(canvas_size.width - zoom * extent.x) * 0.5f,
               (canvas_size.height - zoom * extent.y) * 0.5f};
  cx.notify();
}

void Board::undo_redo(bool redo, Cx& cx) {
  change_step(cx);
  if (redo)
    model.doc_mut().redo();
  else
    model.doc_mut().undo();
  emit_stats(cx);
  cx.notify();
}

void Board::open_pdf(std::optional<std::filesystem::path> path, Cx& cx) {
  change_step(cx);
  loading = true;
  // Raising the generation makes every open and page render still running stale; their results are
  // dropped when they arrive.
  const std::uint64_t generation = ++load_generation;
  status = "正在读取 PDF…";
  emit_stats(cx);
  cx.spawn([path = std::move(path), generation](gui::WeakEntity<Board> weak, gui::App& app) {
      return open_in_background(weak, app, path, generation);
    }).detach();
}

void Board::on_pdf_opened(std::uint64_t generation, PdfOpenResult result, Cx& cx) {
  if (generation != load_generation) return;  // a newer open is under way
  loading = false;
  if (!result) {
    status = result.error();
    // A render that was running when this open began is stale and returns early from
    // on_page_rendered without clearing the flag. Left set, it would keep request_page from
    // rendering anything more of the old document, which stays open.
    if (pdf) pdf->rendering = false;
  } else {
    change_step(cx);
    if (pdf) {
      // The pictures are released by id while the old cache still knows them; it is replaced
      // below.
      for (const auto& [page, picture] : pdf->cache) cx.app().drop_image(picture->id());
    }
    // Replaces the whole model, so the strokes of the former document go with it.
    model = scene::CardModel::with_page_sizes(result->page_sizes);
    status = result->name;
    // Counted now because page_sizes is moved away in the next statement.
    const std::size_t pages = result->page_sizes.size();
    pdf = BoardPdf{std::move(result->document),
                   std::move(result->name),
                   std::move(result->page_sizes),
                   {{0, std::move(result->first_page)}},
                   false};
    failed_page.reset();
    stroke_paths_key.reset();
    // Must follow the new model and pdf, since the fit reads the first card from them.
    fit_view(cx);
    if (write_line) write_line("PDF_LOADED_OK: " + std::to_string(pages) + " pages\n");
  }
  emit_stats(cx);
  cx.notify();
}

void Board::request_page(Cx& cx) {
  if (!pdf) return;
  const std::size_t page = model.page;
  auto cached = std::ranges::find_if(pdf->cache, [&](const auto& e) { return e.first == page; });
  if (cached != pdf->cache.end()) {
    // The cache runs from least to most recently used: with pages 3, 5, 7, asking for 3 gives 5,
    // 7, 3, and on_page_rendered evicts from the front.
    std::rotate(cached, cached + 1, pdf->cache.end());  // now the newest
    return;
  }
  // One render runs at a time; a page wanted meanwhile is picked up when on_page_rendered calls
  // back here. A failed page is not tried again until failed_page is cleared or replaced.
  if (pdf->rendering || failed_page == page) return;
  pdf->rendering = true;
  cx.spawn([document = pdf->document, sizes = pdf->page_sizes, page, generation = load_generation](
               gui::WeakEntity<Board> weak, gui::App& app) {
      return render_in_background(weak, app, document, sizes, page, generation);
    }).detach();
}

void Board::on_page_rendered(std::uint64_t generation, std::size_t page, PagePicture result,
                             Cx& cx) {
  if (generation != load_generation || !pdf) return;
  pdf->rendering = false;
  if (result) {
    // The picture is kept even if another page is on show by now.
    pdf->cache.emplace_back(page, std::move(*result));
    while (pdf->cache.size() > kCachedPages) {
      // The image must be dropped before the erase, which destroys the entry holding its id.
      cx.app().drop_image(pdf->cache.front().second->id());
      pdf->cache.erase(pdf->cache.begin());
    }
    // Also clears an error left in the status by an earlier page.
    status = pdf->name;
  } else {
    failed_page = page;
    status = result.error();
  }
  // Starts the page chosen while this one was rendering. If the page is still the same, the cache
  // hit or failed_page ends the call, so a failure cannot loop.
  request_page(cx);
  emit_stats(cx);
  cx.notify();
}

void Board::fit_on_next_frame(gui::Window& window, Cx& cx) {
  (void)window;
  // The first frame stores the canvas size; the fit runs on the turn after it.
  cx.spawn([](gui::WeakEntity<Board> weak, gui::App& app) -> gui::Task<> {
      while (true) {
        // Looked up through the weak handle on each turn, so a board that closes before its first
        // frame ends the loop.
        auto drawn = weak.update(app, [](Board& b, Cx&) { return b.draws > 0; });
        if (!drawn) co_return;
        if (*drawn) break;
        co_await app.foreground().timer(std::chrono::milliseconds(16));
      }
      (void)weak.update(app, [](Board& b, Cx& c) { b.fit_view(c); });
    }).detach();
}

void Board::command(BoardCommand command, Cx& cx) {
  change_step(cx);
  const std::size_t page = model.page;
  switch (command) {
    case BoardCommand::Pen:
      model.set_tool(scene::Tool::Pen);
      break;
    case BoardCommand::Select:
      model.set_tool(scene::Tool::Select);
      break;
    case BoardCommand::Pan:
      model.set_tool(scene::Tool::Pan);
      break;
    case BoardCommand::Thin:
      model.pen_width = 3.0f;
      break;
    case BoardCommand::Thick:
      model.pen_width = 7.0f;
      break;
    case BoardCommand::ZoomOut:
    case BoardCommand::ZoomIn:
      // Zooms about the middle of the canvas, as a button press has no pointer position to keep
      // fixed.
      model.zoom_at(canvas_size.width / 2, canvas_size.height / 2,
                    command == BoardCommand::ZoomIn ? kZoomStep : 1.0f / kZoomStep);
      break;
    case BoardCommand::Fit:
      fit_view(cx);
      break;
    case BoardCommand::Undo:
      model.doc_mut().undo();
      break;
    case BoardCommand::Redo:
      model.doc_mut().redo();
      break;
    case BoardCommand::Clear:
      model.doc_mut().clear_strokes();
      break;
    case BoardCommand::StressStrokes:
      model.add_stress_strokes();
      break;
    case BoardCommand::TestPdf:
      open_pdf(std::nullopt, cx);
      break;
    case BoardCommand::PreviousPage:
      // The page is unsigned, so page - 1 on page 0 would wrap to a huge index.
      select_page(page == 0 ? 0 : page - 1, cx);
      break;
    case BoardCommand::NextPage:
      select_page(page + 1, cx);
      break;
  }
  after_action(cx);
}

void Board::set_pen_color(std::uint32_t rgb, Cx& cx) {
  change_step(cx);
  // Keeps the low 24 bits: 0xFF3366CC is stored as 0x3366CC.
  model.pen_color = rgb & 0xFFFFFF;
  after_action(cx);
}

void Board::await_pdf_choice(gui::Window& window, Cx& cx) {
  auto prompt = gui::prompt_for_paths(cx.app(), {true, false, false, "选择本地 PDF"}, &window);
  // The lambda is mutable because the prompt is moved out of it into the coroutine.
  cx.spawn([prompt = std::move(prompt)](gui::WeakEntity<Board> weak, gui::App& app) mutable {
      return await_choice(weak, app, std::move(prompt));
    }).detach();
}

void Board::on_mouse_down(gui::Point position, gui::Window& window, Cx& cx) {
  window.focus(focus_handle);
  live_chunks.clear();
  live_chunked_points = 0;
  const gui::Point p = to_canvas(position);
  model.pointer_down(p.x, p.y);
  cx.notify();
}

void Board::on_mouse_move(gui::Point position, bool left_held, Cx& cx) {
  // Plain hovering ends here, without a repaint.
  if (std::holds_alternative<scene::card_gesture::Idle>(model.gesture)) return;
  if (!left_held) {
    change_step(cx);  // the button went up outside the window
    return;
  }
  const gui::Point p = to_canvas(position);
  model.pointer_move(p.x, p.y);
  // Moves arrive far more often than the stats are needed, so a drag sends them at most about
  // every 500 ms; change_step sends the final count when it ends.
  if (cx.foreground().now() - stats_stamp > std::chrono::milliseconds(500)) emit_stats(cx);
  cx.notify();
}

void Board::on_mouse_up(gui::Point position, Cx& cx) {
  const gui::Point p = to_canvas(position);
  // The release point can differ from the last move, so the gesture is carried there before it is
  // ended.
  model.pointer_move(p.x, p.y);
  change_step(cx);
}

void Board::on_mouse_up_out(Cx& cx) {
  // No position is taken from a release outside the element; the gesture ends where its last move
  // left it.
  change_step(cx);
}

void Board::on_scroll(gui::Point position, gui::Point delta, gui::Modifiers modifiers, Cx& cx) {
  // The framework gives a wheel turned in lines in pixels already (20 a line).
  const float dx = delta.x;
  const float dy = delta.y;
  if (modifiers.control || modifiers.platform) {
    const gui::Point p = to_canvas(position);
    // The exponential makes opposite turns cancel: a delta of -100 zooms by about 1.82 and +100 by
    // about 0.55.
    model.zoom_at(p.x, p.y, std::exp(-0.006f * dy));
  } else {
    // A running gesture is ended before the canvas shifts beneath it.
    model.finish_gesture();
    model.pan = {model.pan.x + dx, model.pan.y + dy};
  }
  after_action(cx);
}

void Board::on_key_down(const gui::Keystroke& key, Cx& cx) {
  const bool platform = key.modifiers.control || key.modifiers.platform;
  const std::string& k = key.key;
  if (k == "z" && platform) {
    // Shift with the same key selects redo.
    undo_redo(key.modifiers.shift, cx);
  } else if (k == "p") {
    model.set_tool(scene::Tool::Pen);
  } else if (k == "v") {
    model.set_tool(scene::Tool::Select);
  } else if (k == "h") {
    model.set_tool(scene::Tool::Pan);
  } else if (k == "left" || k == "pageup") {
    select_page(model.page == 0 ? 0 : model.page - 1, cx);
  } else if (k == "right" || k == "pagedown") {
    select_page(model.page + 1, cx);
  } else if (k == "escape") {
    model.finish_gesture();
    model.selection.reset();
  } else {
    // Other keys leave before after_action, so they send no stats and cause no repaint.
    return;
  }
  after_action(cx);
}

gui::AnyElement Board::render(gui::Window&, Cx& cx) {
  // Each handler holds the board weakly, so the elements do not keep it alive and an event for a
  // closed board is dropped.
  const gui::WeakEntity<Board> weak = cx.weak_entity();
  gui::Div d = gui::div()
                   .id("teaching-canvas")
                   .key_context("Board")
                   .track_focus(focus_handle)
                   .size_full()
                   .overflow_hidden();
  d.on_mouse_down(
      gui::MouseButton::Left, [weak](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Board& b, Cx& c) { b.on_mouse_down(e.position, w, c); });
      });
  d.on_mouse_move([weak](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
    (void)weak.update(app, [&](Board& b, Cx& c) { b.on_mouse_move(e.position, e.dragging(), c); });
  });
  d.on_mouse_up(gui::MouseButton::Left,
                [weak](const gui::MouseUpEvent& e, gui::Window&, gui::App& app) {
                  (void)weak.update(app, [&](Board& b, Cx& c) { b.on_mouse_up(e.position, c); });
                });
  d.on_mouse_up_out([weak](const gui::MouseUpEvent& e, gui::Window&, gui::App& app) {
    // This handler is registered without a button, unlike the one above, so it must filter for the
    // left one itself.
    if (e.button != gui::MouseButton::Left) return;
    (void)weak.update(app, [&](Board& b, Cx& c) { b.on_mouse_up_out(c); });
  });
  d.on_scroll_wheel([weak](const gui::ScrollWheelEvent& e, gui::Window&, gui::App& app) {
    (void)weak.update(app,
                      [&](Board& b, Cx& c) { b.on_scroll(e.position, e.delta, e.modifiers, c); });
  });
  d.on_key_down([weak](const gui::KeyDownEvent& e, gui::Window&, gui::App& app) {
    (void)weak.update(app, [&](Board& b, Cx& c) { b.on_key_down(e.keystroke, c); });
  });
  // The first callback has nothing to prepare and returns a dummy value; the second does the
  // drawing through paint_frame with the bounds from layout.
  d.child(gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                      [weak](gui::Bounds bounds, int&, gui::Window& w, gui::App& app) {
                        (void)weak.update(app,
                                          [&](Board& b, Cx&) { b.paint_frame(bounds, w, app); });
                      })
              .size_full());
  return gui::into_element(std::move(d));
}

}  // namespace studio
