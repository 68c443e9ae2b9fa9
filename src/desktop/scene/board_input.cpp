// Keys and pointer presses turned into model operations, and where undo and redo go.
#include <algorithm>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

namespace board_geometry {
// Staggers new objects in a cycle of five. With 7 objects k is 2, giving the view point
// (left_inset + 132, 116), which is then converted to board coordinates; with 5 objects k is 0
// again, the same spot as on an empty board.
Vec2 cascade_position(const SceneModel& model, float left_inset) {
  const auto k = static_cast<float>(model.doc.objects.size() % 5);
  return model.to_board({k * 36 + left_inset + 60, k * 28 + 60});
}
}  // namespace board_geometry

void Board::choose_tool(Tool tool) {
  model.set_tool(tool);
}

// Arrows, paging and escape are handled before the input_.tools check, so they work with the tools
// switched off. Branches that return early either need no objects_changed or call something that
// sees to it; the tool keys share the call at the end.
void Board::on_key_down(const KeyInput& key, Cx& cx) {
  const gui::Modifiers& m = key.modifiers;
  // Ctrl is the platform key here.
  const bool platform = m.platform || m.control;
  const std::string& k = key.key;
  auto turn = [&](std::int64_t delta) {
    if (model.picked) reading_.turn_pdf_page(*this, *model.picked, delta, cx);
  };
  if (k == "left" || k == "right") {
    turn(k == "left" ? -1 : 1);
    objects_changed(cx);
    return;
  }
  if (k == "pageup" || k == "pagedown") {
    page_step(k == "pageup" ? -1 : 1, cx);
    return;
  }
  if (k == "escape") {
    // Escape completes the gesture and keeps its result. It uses the model's finish_gesture, so no
    // shared act is recorded, unlike a pointer release.
    model.finish_gesture();
    model.picked.reset();
    model.selection.clear();
    objects_changed(cx);
    return;
  }
  if (!input_.tools) return;
  if (k == "z" && platform) {
    undo_redo(m.shift, cx);
    return;
  }
  // Has to stand before the plain "v" branch, or Ctrl+V would switch to the Select tool.
  if (k == "v" && platform) return;  // pasting belongs to the classroom
  if (k == "p") {
    choose_tool(Tool::Pen);
  } else if (k == "e") {
    choose_tool(Tool::Eraser);
  } else if (k == "t") {
    choose_tool(Tool::Text);
  } else if (k == "v") {
    choose_tool(Tool::Select);
  } else if (k == "h") {
    choose_tool(Tool::Pan);
  } else if (k == "m") {
    choose_tool(Tool::BoxSelect);
  } else if (k == "r") {
    model.select_rectangle_tool();
  } else if (k == "delete" || k == "backspace") {
    delete_selection(cx);
    return;
  } else {
    return;
  }
  objects_changed(cx);
}

// A locked object under the Select tool is picked but starts no drag. Otherwise the model begins
// the tool's gesture, and erase_at runs at the same point so that a click without movement already
// erases. The pressed-text flag set first is read later by undo_redo.
void Board::pointer_down(float x, float y, std::optional<Id> hit, Cx& cx) {
  texts_.set_pressed(hit && model.doc.get(*hit) && model.doc.get(*hit)->as<TextContent>());
  if (model.tool == Tool::Select && hit && is_locked(*hit)) {
    model.finish_gesture();
    model.picked = *hit;
  } else {
    model.pointer_down(x, y);
    // With the fault point on, a group move is cut down to the object under the pointer.
    if (auto* set = std::get_if<gesture::MoveSet>(&model.gesture);
        set && PELU_FAULT("move_drags_pressed_only")) {
      const std::optional<Id> pressed = model.doc.object_at(model.to_board({x, y}), true);
      std::erase_if(set->entries, [&](const auto& entry) { return entry.id != pressed; });
    }
    erase_at(x, y);
    if (model.picked && model.tool == Tool::Select) raise(*model.picked);
  }
  objects_changed(cx);
}

void Board::pointer_move(float x, float y, bool left_held, Cx& cx) {
  if (std::holds_alternative<gesture::Idle>(model.gesture)) return;
  // A move without the left button means the release was not seen here, so the gesture ends where
  // it last was and this position is not applied.
  if (!left_held) {
    finish_gesture(cx);
    return;
  }
  model.pointer_move(x, y);
  erase_at(x, y);
  cx.notify();
}

void Board::pointer_up(float x, float y, Cx& cx) {
  if (std::holds_alternative<gesture::Idle>(model.gesture)) return;
  // The release position is applied before finishing, so the last stretch of the stroke, move or
  // erase is not lost.
  model.pointer_move(x, y);
  erase_at(x, y);
  finish_gesture(cx);
}

// Does nothing unless an erase is under way and board_write is not 0. The filter lets through only
// ink that exists and is not locked.
void Board::erase_at(float x, float y) {
  if (!std::holds_alternative<gesture::Erase>(model.gesture) || locks_.board_write == 0) return;
  // Asked only of the strokes the eraser meets, rather than a set of the whole board per move.
  const SceneDocument& doc = model.doc;
  model.erase_to(x, y, [&](const Id& id) {
    const SceneObject* object = doc.get(id);
    return object && object->as<InkContent>() && !is_locked(id);
  });
  if (const auto* erase = std::get_if<gesture::Erase>(&model.gesture);
      erase && !erase->pass.hits.empty()) {
    // Recomputed from all hits of the pass so far: one shared stroke among them points undo at the
    // shared ink, only local strokes point it away, and a pass with no hits leaves the flag as it
    // was.
    locks_.undo_targets_ink =
        std::any_of(erase->pass.hits.begin(), erase->pass.hits.end(),
                    [&](const auto& hit) { return locks_.shared_ink_ids.contains(hit.first); });
  }
}

// Tells which shared history the gesture belongs to, if any. It reads the start frames and hits
// held in the gesture, so it must run before the model finishes it. Objects whose frame equals the
// start frame do not count as moved.
std::optional<input::Act> Board::shared_act_of_gesture() const {
  if (locks_.board_write == 2) return std::nullopt;
  const SceneDocument& doc = model.doc;
  const auto moved = [&](const Id& id, const Rect& start) {
    const SceneObject* object = doc.get(id);
    return object && !(object->frame == start);
  };
  if (std::holds_alternative<gesture::Ink>(model.gesture)) return input::Act::Ink;
  if (const auto* erase = std::get_if<gesture::Erase>(&model.gesture)) {
    const bool shared_ink =
        std::any_of(erase->pass.hits.begin(), erase->pass.hits.end(),
                    [&](const auto& hit) { return locks_.shared_ink_ids.contains(hit.first); });
    return shared_ink ? std::optional(input::Act::Ink) : std::nullopt;
  }
  if (const auto* set = std::get_if<gesture::MoveSet>(&model.gesture)) {
    bool ink = false, layout = false;
    for (const auto& entry : set->entries) {
      if (!moved(entry.id, entry.start_frame)) continue;
      ink = ink || locks_.shared_ink_ids.contains(entry.id);
      layout = layout || locks_.shared_ids.contains(entry.id);
    }
    // Ink takes precedence in a mixed move: a shared stroke and a shared material dragged together
    // count as one Ink act.
    if (ink) return input::Act::Ink;
    if (layout) return input::Act::Layout;
    return std::nullopt;
  }
  if (const auto* one = std::get_if<gesture::MoveOne>(&model.gesture)) {
    if (!moved(one->id, one->start_frame)) return std::nullopt;
    if (locks_.shared_ink_ids.contains(one->id)) return input::Act::Ink;
    if (locks_.shared_ids.contains(one->id)) return input::Act::Layout;
  }
  return std::nullopt;
}

// Works in a fixed order: the stroke id and the act are taken from the gesture while it still
// exists, the model finishes it, and only then can the document show whether the stroke was kept.
// An act whose stroke is missing is not recorded, so undo does not later spend a step on it.
void Board::finish_gesture(Cx& cx) {
  if (std::holds_alternative<gesture::MoveSet>(model.gesture) &&
      std::any_of(model.selection.begin(), model.selection.end(),
                  [&](const Id& id) { return locks_.shared_ink_ids.contains(id); })) {
    locks_.undo_targets_ink = true;
  }
  // A stroke counts once it is on the board: a press without a line leaves none.
  const auto* ink = std::get_if<gesture::Ink>(&model.gesture);
  const std::optional<Id> stroke = ink ? std::optional(ink->id) : std::nullopt;
  std::optional<input::Act> act = shared_act_of_gesture();
  model.finish_gesture();
  if (stroke && !model.doc.get(*stroke)) act.reset();
  if (act) acts_.record(*act);
  objects_changed(cx);
}

// Ends any gesture, then places the object with its top left corner at the given board position.
// Without one it uses the cascade, counted before the insertion. The new object becomes the picked
// one and its id is returned.
Id Board::insert_object(Content content, std::string label, float width, float height,
                        std::optional<Vec2> position, Cx& cx) {
  model.finish_gesture();
  const Vec2 at = position.value_or(board_geometry::cascade_position(model, left_inset));
  const Id id = model.doc.insert_object(std::move(content), std::move(label),
                                        make_rect(at.x, at.y, width, height), std::nullopt);
  model.picked = id;
  objects_changed(cx);
  return id;
}

// Returns true only if the order changed; a missing, annotation, locked or topmost object gives
// false. Annotations are skipped when looking for the top: in the order A, B, ink, raising B does
// nothing because B is the highest material, while raising A goes ahead.
bool Board::raise(const Id& id) {
  const SceneObject* object = model.doc.get(id);
  if (!object || object->is_annotation() || is_locked(id)) return false;
  for (std::size_t i = model.doc.objects.size(); i-- > 0;) {
    const SceneObject& top = model.doc.objects[i];
    if (top.is_annotation()) continue;
    if (top.id == id) return false;  // already on top
    break;
  }
  model.doc.raise_object(id);
  return true;
}

// A locked object is left alone and the gesture keeps running. Otherwise the flag is set either
// way, so the next undo follows the kind of object just deleted.
void Board::delete_object(const Id& id, Cx& cx) {
  if (is_locked(id)) return;
  model.finish_gesture();
  if (model.picked == id) model.picked.reset();
  locks_.undo_targets_ink = locks_.shared_ink_ids.contains(id);
  model.doc.remove_object(id);
  objects_changed(cx);
}

// The selection goes before the picked object, which is deleted only when the selection is empty.
// Locked and vanished ids are not removed from the document, yet the selection ends up empty all
// the same.
void Board::delete_selection(Cx& cx) {
  if (!model.selection.empty()) {
    model.finish_gesture();
    std::vector<Id> taken = std::exchange(model.selection, {});
    std::erase_if(taken, [&](const Id& id) { return !model.doc.get(id) || is_locked(id); });
    if (std::any_of(taken.begin(), taken.end(),
                    [&](const Id& id) { return locks_.shared_ink_ids.contains(id); })) {
      locks_.undo_targets_ink = true;
    }
    if (PELU_FAULT("selection_deleted_one_by_one")) {
      for (const Id& id : taken) model.doc.remove_object(id);
    } else {
      model.doc.remove_objects(taken);
    }
    objects_changed(cx);
    return;
  }
  if (model.picked) delete_object(*model.picked, cx);
}

// An erase that has hit something is completed. An erase without hits, like any other state, falls
// through to deleting the picked object.
void Board::commit_pending_erase(Cx& cx) {
  if (const auto* erase = std::get_if<gesture::Erase>(&model.gesture);
      erase && !erase->pass.hits.empty()) {
    finish_gesture(cx);
    return;
  }
  if (model.picked) delete_object(*model.picked, cx);
}

// Scales the picked object only; model.selection is not consulted. With nothing picked, a gesture
// under way is still finished.
void Board::scale_selection(float factor, Cx& cx) {
  if (model.picked && is_locked(*model.picked)) return;
  model.finish_gesture();
  if (model.picked) model.doc.scale_object(*model.picked, factor);
  objects_changed(cx);
}

void Board::press_handle(const Id& id, gui::Point window_point, Grip grip, Cx& cx) {
  if (is_locked(id)) return;
  // The press arrives in window pixels, and the board's origin is subtracted to get the view
  // coordinates the model works in.
  model.begin_object_drag(id, window_point.x - bounds.origin.x, window_point.y - bounds.origin.y,
                          grip);
  if (auto* one = std::get_if<gesture::MoveOne>(&model.gesture)) {
    const SceneObject* object = model.doc.get(id);
    const auto aspect = content_aspect(id);
    // The proportions are held only for non-annotations whose content reports an aspect, so
    // strokes and texts can be stretched freely.
    one->keep_aspect = aspect.has_value() && object && !object->is_annotation();
    if (one->keep_aspect) one->aspect = *aspect;
  }
  model.picked = id;
  raise(id);
  cx.notify();
}

void Board::local_undo(bool redo, Cx& cx) {
  if (redo) {
    model.doc.redo();
  } else {
    model.doc.undo();
  }
  objects_changed(cx);
}

// Picks one of three histories: the local one, the shared ink or the shared layout. The checks run
// from top to bottom and the first match wins, so their order is the rule. Both shared requests
// also set undo_targets_ink, which steers the next press when no recorded act or selection
// decides.
void Board::undo_redo(bool redo, Cx& cx) {
  // A key pressed mid-gesture ends it as a release would: the stroke or move it made is then
  // the newest act, and the one this press takes back.
  if (!std::holds_alternative<gesture::Idle>(model.gesture)) finish_gesture(cx);
  // Looked up after the gesture has been finished, so the pointer refers to the document as it
  // stands then.
  const SceneObject* selected = model.picked ? model.doc.get(*model.picked) : nullptr;
  const bool selected_text = selected && selected->as<TextContent>();
  auto ink_request = [&] {
    locks_.undo_targets_ink = true;
    cx.emit(InkUndoRequested{redo});
  };
  auto layout_request = [&] {
    locks_.undo_targets_ink = false;
    cx.emit(LayoutUndoRequested{redo});
  };
  // Step 7: the shared layout history when the target is shared, else the local one.
  auto layout_or_local = [&] {
    // A selected object is judged by its own id; with none selected, a single shared object on the
    // board is enough to choose the shared layout.
    const bool shared =
        selected ? locks_.shared_ids.contains(selected->id) : !locks_.shared_ids.empty();
    if (shared) {
      layout_request();
    } else {
      local_undo(redo, cx);
    }
  };
  if (texts_.pressed() && (!selected || selected_text)) return local_undo(redo, cx);
  // While the flag is false these two tools stay with the local history, even if acts_ holds a
  // step.
  if ((model.tool == Tool::Eraser || model.tool == Tool::BoxSelect) && !locks_.undo_targets_ink) {
    return local_undo(redo, cx);
  }
  if (locks_.board_write == 2) return local_undo(redo, cx);
  // The user's own acts in their order, whatever is selected now.
  if (const auto act = acts_.step(redo)) {
    return *act == input::Act::Ink ? ink_request() : layout_request();
  }
  if (selected) {
    if (locks_.shared_ink_ids.contains(selected->id)) return ink_request();
    if (selected_text) return local_undo(redo, cx);
    return layout_or_local();
  }
  // For example, with the Select tool, nothing selected, no recorded act and a false flag, one id
  // in shared_ids leads to a layout request and an empty shared_ids to a local undo. The other
  // cases end as an ink request.
  if ((model.tool == Tool::Text || model.tool == Tool::Select || model.tool == Tool::Pan) &&
      !locks_.undo_targets_ink) {
    return layout_or_local();
  }
  ink_request();
}

namespace {
// Ink and texts cannot hang on a plain page: its content scrolls apart from the board.
bool is_plain_page(const SceneObject* o) {
  // A null object gives a null web pointer, so a press on the empty board answers false.
  const auto* web = o ? o->as<WebContent>() : nullptr;
  return web && std::holds_alternative<PlainAddress>(web->source);
}
}  // namespace

// Turns a left press into a text edit, a notice or a call to pointer_down. Page operation and text
// editing end first, so the hit test below sees the document after the edit has closed.
void Board::on_board_press(const gui::MouseDownEvent& e, gui::Window& window, Cx& cx) {
  if (e.button != gui::MouseButton::Left) return;
  media_.stop_page_operation();
  texts_.finish(*this, cx);
  window.focus(focus);
  const float x = e.position.x - bounds.origin.x;
  const float y = e.position.y - bounds.origin.y;
  const std::optional<Id> hit = model.doc.object_at(model.to_board({x, y}), true);
  const SceneObject* object = hit ? model.doc.get(*hit) : nullptr;
  texts_.set_pressed(object && object->as<TextContent>());
  // The Text tool takes every press; Select hands over only a double click on a text.
  if (model.tool == Tool::Text ||
      (model.tool == Tool::Select && e.click_count == 2 && texts_.pressed())) {
    texts_.tool_press(*this, x, y, hit, window, cx);
    return;
  }
  if (model.tool == Tool::Pen && is_plain_page(object)) {
    set_notice(text_edit::kPlainPageInk, cx);
    return;
  }
  // Refused here before a gesture begins, so the user gets a notice instead of a stroke that leads
  // nowhere. Only 0 blocks; the values 1 and 2 pass.
  if ((model.tool == Tool::Pen || model.tool == Tool::Eraser) && locks_.board_write == 0) {
    set_notice(text_edit::kWriteBlocked, cx);
    return;
  }
  if (PELU_FAULT("press_drags_lower_material") && hit) {
    // Test builds: a press on a material that takes the title bar (the 28 pixels above its
    // frame) of an older material below it.
    const Vec2 p = model.to_board({x, y});
    for (const SceneObject& o : model.doc.objects) {
      if (o.id == *hit || !o.as<PdfContent>()) continue;
      // Converts 28 screen pixels to board units, so the strip looks equally high at any zoom: at
      // zoom 2 it is 14 units.
      const float strip = 28 / model.zoom;
      if (p.x >= o.frame.position.x && p.x <= o.frame.right() &&
          p.y >= o.frame.position.y - strip && p.y < o.frame.position.y) {
        model.begin_object_drag(o.id, x, y, Grip{});
        return;
      }
    }
  }
  pointer_down(x, y, hit, cx);
}

}  // namespace scene
