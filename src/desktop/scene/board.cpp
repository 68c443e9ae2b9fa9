// The board record: construction, the change hub, the lock rule, small lookups, the view, and
// work the board is told to drop (gone from the list and the history, so no undo brings it back).
#include "desktop/scene/board.hpp"

#include <algorithm>

namespace scene {

Board::Board(Cx& cx) {
  // Cached images live in every window's image store too; they go with the board.
  cx.on_release([](Board& board, gui::App& app) {
    board.pictures_.release(app);
    board.painter_.release_images(app);
    board.media_.release_images(app);
  });
  media_.start_poll(cx);
}

// To be called after the object list or the locks change. It first drops what refers to vanished
// objects, then syncs the media, and only then emits, so listeners find the board already
// consistent.
void Board::objects_changed(Cx& cx) {
  if (model.picked) {
    // Ink is tested first, so an id in both sets counts as ink. A picked object in neither set
    // leaves the flag as it was: after a shared stroke, picking a private object keeps it true.
    if (locks_.shared_ink_ids.contains(*model.picked)) {
      locks_.undo_targets_ink = true;
    } else if (locks_.shared_ids.contains(*model.picked)) {
      locks_.undo_targets_ink = false;
    }
  }
  const SceneDocument& doc = model.doc;
  std::erase_if(model.doc.pdf_views, [&](const auto& entry) { return !doc.get(entry.first); });
  // An object that has become locked leaves the selection too, even though it still exists.
  std::erase_if(model.selection, [&](const Id& id) { return !doc.get(id) || is_locked(id); });
  media_.sync_pages(*this, cx);
  media_.sync_videos(*this, cx);
  cx.emit(ObjectsChanged{});
  cx.notify();
}

bool Board::is_locked(const Id& id) const {
  return locks_.is_locked(id);
}

// Gives nullopt while the size is not known yet, such as for a picture still missing from the
// cache or a video without a player, so callers must handle an absent ratio for existing objects.
std::optional<float> Board::content_aspect(const Id& id) const {
  const SceneObject* object = model.doc.get(id);
  if (!object) return std::nullopt;
  float w = 0;
  float h = 0;
  if (const auto* pdf = object->as<PdfContent>()) {
    std::uint64_t page = pdf->page;
    // The reader's own page wins over the one stored in the object, since pages of one PDF may
    // differ in shape.
    if (auto view = model.doc.pdf_views.find(id); view != model.doc.pdf_views.end()) {
      page = view->second.page;
    }
    // Pages count from 0: with 3 sizes, page 3 is already out of range.
    if (!pdf->page_sizes || page >= pdf->page_sizes->size()) return std::nullopt;
    const Vec2 size = (*pdf->page_sizes)[static_cast<std::size_t>(page)];
    w = size.x;
    h = size.y;
  } else if (const auto* picture = object->as<ImageContent>()) {
    auto it = pictures_.cache().images.find(picture->resource);
    if (it == pictures_.cache().images.end() || !it->second) return std::nullopt;
    w = static_cast<float>(it->second->width());
    h = static_cast<float>(it->second->height());
  } else if (object->as<VideoContent>()) {
    const auto player = embedded().videos.find(id);
    if (player == embedded().videos.end() || !player->second.player) return std::nullopt;
    w = static_cast<float>(player->second.state.width);
    h = static_cast<float>(player->second.state.height);
  } else if (object->as<WebContent>()) {
    // A page is designed 1024 wide and as tall as its host says (a deck's own shape).
    const auto host = embedded().page_hosts.find(id);
    if (host == embedded().page_hosts.end()) return std::nullopt;
    w = static_cast<float>(embedded::kPagePixelWidth);
    h = static_cast<float>(host->second.design_height);
  } else {
    return std::nullopt;
  }
  // Written as negations so that NaN is refused along with zero and negative sizes; this also
  // keeps the division below from a zero height.
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  // 1920 by 1080 gives about 1.78, while a strip of 3000 by 100 would give 30 and is held at 10.
  return std::clamp(w / h, 0.1f, 10.0f);
}

void Board::set_editable(bool on, Cx& cx) {
  // Callers may repeat the current value freely: without a change, no gesture is ended and no
  // event goes out.
  if (on == input_.tools) return;
  input_.tools = on;
  if (!on) {
    // A text left open would stay writable on a board that has just become read-only.
    texts_.finish(*this, cx);
    model.finish_gesture();
    model.set_tool(Tool::Select);
  }
  cx.emit(ObjectsChanged{});
  cx.notify();
}

// Replaces any earlier notice and restarts its time.
void Board::set_notice(std::string text, Cx& cx) {
  notice = std::move(text);
  notice_time = cx.foreground().now();
  cx.notify();
}

gui::AnyElement Board::render(gui::Window& window, Cx& cx) {
  // The handlers hold only a weak handle, so the element does not keep the board alive and a late
  // event finds nothing to update.
  const gui::WeakEntity<Board> weak = cx.weak_entity();
  gui::Div d = gui::div()
                   .id("object-board")
                   .key_context("Board")
                   .track_focus(focus)
                   .size_full()
                   .position_relative();
  d.on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
    auto taken = weak.update(app, [&](Board& b, Cx& c) {
      // A key is held back from other handlers only if the board has the focus; then it is
      // consumed even when on_key_down has no use for it.
      if (!b.focus.is_focused(w)) return false;
      b.on_key_down({e.keystroke.key, e.keystroke.modifiers}, c);
      return true;
    });
    if (taken && *taken) w.stop_propagation();
  });
  d.on_mouse_down(gui::MouseButton::Left,
                  [weak](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
                    (void)weak.update(app, [&](Board& b, Cx& c) { b.on_board_press(e, w, c); });
                  });
  d.capture_mouse_move([weak](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
    (void)weak.update(app, [&](Board& b, Cx& c) {
      // The text part gets the move first; if it takes it, the gestures never see it. Otherwise
      // window pixels become board element pixels: with the origin at (100, 50), an event at (130,
      // 90) arrives as (30, 40).
      if (b.texts_.drag_band(b, e, c)) return;
      const float x = e.position.x - b.bounds.origin.x;
      const float y = e.position.y - b.bounds.origin.y;
      b.pointer_move(x, y, e.dragging(), c);
    });
  });
  d.capture_any_mouse_up([weak](const gui::MouseUpEvent& e, gui::Window& w, gui::App& app) {
    if (e.button != gui::MouseButton::Left) return;
    (void)weak.update(app, [&](Board& b, Cx& c) {
      // Same order as for moves, so a drag that began in the text part also ends there and not as
      // a board gesture.
      if (b.texts_.release(b, e, w, c)) return;
      b.pointer_up(e.position.x - b.bounds.origin.x, e.position.y - b.bounds.origin.y, c);
    });
  });
  d.on_scroll_wheel([weak](const gui::ScrollWheelEvent& e, gui::Window&, gui::App& app) {
    (void)weak.update(app, [&](Board& b, Cx& c) {
      b.on_wheel({e.position, e.delta, e.lines, e.modifiers}, c);
    });
  });
  if (auto cursor = cursor_style(window.mouse_position())) d.cursor(*cursor);
  // The first callback registers the hitbox, the second receives it at paint time and runs the
  // frame step inside a board update.
  d.child(gui::canvas([](gui::Bounds b, gui::Window& w, gui::App&) { return w.insert_hitbox(b); },
                      [weak](gui::Bounds b, gui::HitboxId& hit, gui::Window& w, gui::App& app) {
                        const bool hovered = w.is_hovered(hit);
                        (void)weak.update(app, [&](Board& board, Cx& c) {
                          board.paint_canvas(b, hovered, w, c);
                        });
                      })
              .size_full());
  for (const RemotePointer& mark : live_.state().pointers) {
    // Marks are kept in board units: x = 10 at zoom 2 and pan 5 lands at 25, so they follow the
    // view as it moves.
    d.child(cursors::remote_pointer(mark, mark.x * model.zoom + model.pan.x,
                                    mark.y * model.zoom + model.pan.y));
  }
  if (auto editor = texts_.render(*this, cx)) d.child(std::move(*editor));
  return gui::into_element(std::move(d));
}

// Edits the lists directly, so nothing is recorded. `keep` and `ids` are applied independently:
// `keep` must refuse the entries that concern `ids`, or an undo could bring a dropped object back.
// ObjectsChanged is not emitted here, and PDF views of dropped objects stay until the next
// objects_changed.
void Board::discard_objects(const std::function<bool(const SceneEdit&)>& keep, const IdSet& ids,
                            Cx& cx) {
  const auto drop = [&](const SceneEdit& entry) { return !keep(entry); };
  std::erase_if(model.doc.undo_list, drop);
  // The redo list is filtered as well, since a redo could otherwise repeat the dropped work.
  std::erase_if(model.doc.redo_list, drop);
  model.doc.objects.erase_if([&](const SceneObject& o) { return ids.contains(o.id); });
  if (model.picked && ids.contains(*model.picked)) model.picked.reset();
  std::erase_if(model.selection, [&](const Id& id) { return ids.contains(id); });
  cx.notify();
}

}  // namespace scene
