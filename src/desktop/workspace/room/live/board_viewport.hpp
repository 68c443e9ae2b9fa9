#pragma once
// The class's shared board viewport: the teacher's board view is published whenever it changes
// (after taking the class's viewport once on joining), every student's board follows it, or its
// own size at the origin when the class has none. A student who is drawing follows afterwards.
#include <optional>

#include "core/base/json.hpp"
#include "core/scene/model.hpp"

namespace workspace::room::live {

// The scene snapshot's "viewport" "view", when readable and within the board's limits.
std::optional<scene::Viewport> shared_viewport(const base::json::Json& scene);

class BoardViewportSync {
 public:
  struct Step {
    bool repaint = false;                    // the board's view changed
    std::optional<scene::Viewport> publish;  // to hand the room
  };
  // One pump's step over the board's model.
  Step tick(scene::SceneModel& model, bool ended, bool teacher, const base::json::Json& scene);

 private:
  bool adopted_ = false;
  std::optional<scene::Viewport> published_;
};

}  // namespace workspace::room::live
