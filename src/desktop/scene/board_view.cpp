// How the view moves over the board: page steps, fitting, the wheel, PDF paging and a fixed
// frame; and call windows over it, each framed in thousandths of the view so that it stays put
// while the board zooms and pans (they are no edits: opening and closing one records no history).
#include <algorithm>
#include <cmath>

#include "core/base/uuid.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

// Steps from the first visible page and stops at either end: from page 2, a delta of -5 goes to
// page 0. Without that test the unsigned subtraction would wrap round to a huge page number.
void Board::page_step(std::int64_t delta, Cx& cx) {
  const std::uint64_t first = model.visible_pages().first;
  std::uint64_t target = first;
  if (delta < 0) {
    // Adding 1 before the negation keeps the smallest int64 from overflowing. For -3 this is 2 + 1
    // = 3.
    const auto up = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    target = up > first ? 0 : first - up;
  } else {
    const auto down = static_cast<std::uint64_t>(delta);
    // Large steps are cut off before the addition, so first + down cannot overflow.
    target = down > board::kLastPage ? board::kLastPage : first + down;
  }
  model.scroll_to_page(target);
  objects_changed(cx);
}

// Chooses zoom and pan so that the objects on the first visible page fill the free part of the
// view. It does nothing while the view follows another one.
void Board::fit_content(Cx& cx) {
  if (model.following()) return;
  model.finish_gesture();
  const float top = static_cast<float>(model.visible_pages().first) * board::kPageHeight;
  std::vector<Rect> found;
  for (const SceneObject& object : model.doc.objects) {
    auto r = model.doc.frame(object);
    if (!r) continue;
    // Objects that merely touch the page edge do not count. One that crosses it counts with its
    // whole frame, so the fitted area can reach into the next page.
    if (r->position.y < top + board::kPageHeight && top < r->bottom()) found.push_back(*r);
  }
  const float room_w = bounds.size.width - 110 - left_inset;
  const float room_h = bounds.size.height - 100;
  if (found.empty()) {
    // An empty page is fitted by height alone: 700 px of room give zoom 0.7. The pan then puts the
    // top of the page at the top of the view.
    model.zoom = std::clamp(std::max(room_h, 1.0f) / 1000.0f, 0.2f, 2.0f);
    model.pan = {0, -top * model.zoom};
  } else if (room_w > 0 && room_h > 0) {
    // NaN edges are skipped. If no usable edge is left on an axis, its infinities stay in place,
    // the test below fails and the view keeps its zoom and pan.
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const Rect& r : found) {
      if (!std::isnan(r.position.x)) min_x = std::min(min_x, r.position.x);
      if (!std::isnan(r.position.y)) min_y = std::min(min_y, r.position.y);
      if (!std::isnan(r.right())) max_x = std::max(max_x, r.right());
      if (!std::isnan(r.bottom())) max_y = std::max(max_y, r.bottom());
    }
    if (min_x <= max_x && min_y <= max_y) {
      // At least one unit, so that a flat or empty frame does not cause a division by zero.
      const float w = std::max(max_x - min_x, 1.0f);
      const float h = std::max(max_y - min_y, 1.0f);
      const float zoom = std::clamp(std::min(room_w / w, room_h / h), 0.25f, 2.0f);
      model.zoom = zoom;
      // Screen position is board position times zoom plus pan. With no inset, 890 px of room and a
      // box from x 100 to 545 at zoom 2, pan.x is 30 + 0 - 200 = -170, which puts the box between
      // 30 and 920 on screen.
      model.pan = {left_inset + 30 + (room_w - (max_x - min_x) * zoom) / 2 - min_x * zoom,
                   (room_h - (max_y - min_y) * zoom) / 2 + 50 - min_y * zoom};
    }
  }
  model.clamp_pan();
  if (PELU_FAULT("fit_moves_object") && !model.doc.objects.empty())
    model.doc.objects.find_mut(model.doc.objects[0].id)->frame.position.x += 1;
  objects_changed(cx);
}

// A PDF under the pointer takes the wheel for itself, unless the pan tool is active; otherwise the
// board zooms with control or the platform key held, and pans without.
void Board::on_wheel(const WheelInput& wheel, Cx& cx) {
  // The framework already counts a line as 20 px.
  const float dx = wheel.delta.x;
  const float dy = wheel.delta.y;
  const float sx = wheel.position.x - bounds.origin.x;
  const float sy = wheel.position.y - bounds.origin.y;
  const Vec2 p = model.to_board({sx, sy});
  // An exponential makes equal steps in opposite directions cancel out: 20 px gives about 0.887
  // and -20 px about 1.127, whose product is 1.
  const float factor = std::exp(-0.006f * dy);
  const bool zooming = wheel.modifiers.control || wheel.modifiers.platform;
  // The topmost object under the pointer that is neither text nor ink.
  const auto under = model.doc.object_at(p, false);
  const SceneObject* object = under ? model.doc.get(*under) : nullptr;
  if (object && object->as<PdfContent>() && model.tool != Tool::Pan) {
    std::optional<PdfZoomRequest> zoom;
    if (zooming) zoom = PdfZoomRequest{p.x, p.y, factor};
    // Distances are passed on in board units, so 40 px at zoom 2 scroll by 20.
    reading_.scroll_pdf(*this, object->id, dx / model.zoom, dy / model.zoom, zoom, cx);
    return;
  }
  if (zooming && model.following() && PELU_FAULT("followed_board_zooms")) {
    // Test builds: a followed board that takes the wheel's zoom after all.
    model.zoom = std::clamp(model.zoom * factor, board::kMinZoom, board::kMaxZoom);
  } else if (zooming) {
    model.zoom_at(sx, sy, factor);
  } else {
    model.pan_by(dx, dy);
  }
  objects_changed(cx);
}

void Board::set_pdf_paging(bool on, Cx& cx) {
  if (locks_.pdf_paging == on) return;
  locks_.pdf_paging = on;
  cx.notify();
}

// control_video reads this flag for shared videos. Setting the value it already has causes no
// repaint.
void Board::set_courseware_operation(bool on, Cx& cx) {
  if (locks_.courseware_operation_allowed == on) return;
  locks_.courseware_operation_allowed = on;
  cx.notify();
}

// The page in pdf_views takes precedence over the one stored in the object. A count of 0 means
// that the page sizes are not known; an id that is no PDF gives nullopt.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Board::pdf_page_info(const Id& id) const {
  const SceneObject* object = model.doc.get(id);
  const auto* pdf = object ? object->as<PdfContent>() : nullptr;
  if (!pdf) return std::nullopt;
  std::uint64_t page = pdf->page;
  if (auto view = model.doc.pdf_views.find(id); view != model.doc.pdf_views.end()) {
    page = view->second.page;
  }
  return std::pair{page, pdf->page_sizes ? std::uint64_t(pdf->page_sizes->size()) : 0};
}

void Board::set_fixed_frame(std::optional<Viewport> frame, Cx& cx) {
  if (model.followed == frame) return;
  if (frame) {
    model.follow_viewport(*frame);
  } else {
    // Once the frame is released the pan must respect the board's limits again, hence the clamp.
    model.followed.reset();
    model.clamp_pan();
  }
  objects_changed(cx);
}

// Each call makes a new id, so opening the same source twice gives two windows. A running gesture
// is finished before the list of windows changes.
Id Board::open_window(const CallSource& source, std::optional<Vec2> at, Cx& cx) {
  model.finish_gesture();
  const Id id = base::Uuid::new_v4();
  const Rect frame = model.new_window_frame(at);
  model.doc.windows.push_back(
      {base::json::Json{{"roomKey", source.room}, {"userId", source.user}}, id, frame});
  objects_changed(cx);
  return id;
}

// A locked window stays open. An id that matches no window removes nothing, though the gesture is
// still finished and a change reported.
void Board::close_window(const Id& id, Cx& cx) {
  if (is_locked(id)) return;
  model.finish_gesture();
  std::erase_if(model.doc.windows, [&](const SceneWindow& w) { return w.id == id; });
  objects_changed(cx);
}

}  // namespace scene
