#pragma once
// The one load of a material's content at a time, with its progress for the load card, and the
// progress tick that redraws while that load or an insert's job runs.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/base/uuid.hpp"
#include "core/control/scene/materials.hpp"
#include "desktop/gui/gui.hpp"

namespace cloud_scene::board_objects {

struct MaterialLoad {
  std::shared_ptr<control::scene::Progress> progress;
  base::Uuid object;
  std::int64_t started_ms = 0;
};

struct Loading {
  std::optional<MaterialLoad> current;
  bool busy = false;
  bool tick_running = false;
  gui::Task<void> tick;  // held, so a tick still waiting goes with the scene
};

}  // namespace cloud_scene::board_objects
