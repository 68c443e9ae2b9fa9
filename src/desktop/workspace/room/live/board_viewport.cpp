/*
 * Reads the class's shared view from the scene record and keeps the local board in step with it,
 * one tick at a time. A teacher's tick takes the shared view once, then reports the board's own
 * view when it differs from the last one reported. A student's tick compares the board with the
 * shared view and corrects it. The returned step stays empty once the class has ended or while the
 * board has no size.
 */
#include "desktop/workspace/room/live/board_viewport.hpp"

#include <cmath>
#include <variant>

namespace workspace::room::live {

using base::json::Json;

namespace {

std::optional<float> number(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  const auto found = record.find(key);
  if (found == record.end() || !found->is_number()) return std::nullopt;
  return found->get<float>();
}

// A JSON number too large for a float can arrive as infinity, so finiteness is checked along with
// the ranges.
bool within_limits(const scene::Viewport& v) {
  const bool finite =
      std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.width) && std::isfinite(v.height);
  return finite && std::fabs(v.x) <= 1'000'000.0f && v.y >= -1000.0f && v.y <= 20000.0f &&
         v.width >= 1.0f && v.width <= 100000.0f && v.height >= 1.0f && v.height <= 100000.0f;
}

}  // namespace

std::optional<scene::Viewport> shared_viewport(const Json& scene_record) {
  if (!scene_record.is_object()) return std::nullopt;
  const auto viewport = scene_record.find("viewport");
  if (viewport == scene_record.end() || !viewport->is_object()) return std::nullopt;
  const auto view = viewport->find("view");
  if (view == viewport->end()) return std::nullopt;
  const auto x = number(*view, "x"), y = number(*view, "y");
  const auto w = number(*view, "width"), h = number(*view, "height");
  if (!x || !y || !w || !h) return std::nullopt;
  const scene::Viewport v{*x, *y, *w, *h};
  if (!within_limits(v)) return std::nullopt;
  return v;
}

BoardViewportSync::Step BoardViewportSync::tick(scene::SceneModel& model, bool ended, bool teacher,
                                                const Json& scene_record) {
  Step step;
  if (ended) return step;
  if (!(model.viewport.x > 0) || !(model.viewport.y > 0)) return step;
  const auto shared = shared_viewport(scene_record);
  if (teacher) {
    // The one chance is spent even when no view is shared yet, so one that appears later does not
    // move the teacher's board.
    if (!adopted_) {
      adopted_ = true;
      if (shared) {
        model.show_viewport(*shared);
        step.repaint = true;
      }
    }
    // Pan (-200, -100) at zoom 2 on an 800 by 600 board gives a view at (100, 50), 400 by 300.
    const scene::Viewport view{-model.pan.x / model.zoom, -model.pan.y / model.zoom,
                               model.viewport.x / model.zoom, model.viewport.y / model.zoom};
    if (!published_ || !(*published_ == view)) {
      published_ = view;
      step.publish = view;
    }
    return step;
  }
  const scene::Viewport target =
      shared.value_or(scene::Viewport{0, 0, model.viewport.x, model.viewport.y});
  const auto shown = model.viewport_transform(target);
  // Pan and zoom are compared as well as the target, so a student who moved the board is brought
  // back.
  if (model.followed && *model.followed == target && shown &&
      *shown == scene::PanZoom{model.pan.x, model.pan.y, model.zoom})
    return step;
  // Nothing is recorded here, so the next tick compares again and follows once the gesture is
  // over.
  if (!std::holds_alternative<scene::gesture::Idle>(model.gesture)) return step;
  model.follow_viewport(target);
  step.repaint = true;
  return step;
}

}  // namespace workspace::room::live
