#pragma once
// The lesson part of the board view: the class's stage (read from the service, changed here at
// once and corrected by the answers) and the course's preparations with the version the teacher
// pinned to insert from. UI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/control/materials/library.hpp"
#include "core/model/preparation.hpp"
#include "desktop/cloud_scene/insert.hpp"

namespace cloud_scene {

struct Lesson {
  // The stage, once the service told one or this view chose one.
  model::preparation::LessonStage stage = model::preparation::LessonStage::teach;
  std::optional<std::int64_t> stage_since;  // monotonic ms the stage began
  std::string stage_error;
  bool stage_tracking = false;
  std::vector<control::materials::Summary> preparations;
  std::string preparation_error;
  bool preparation_busy = false;
  std::vector<ClassMaterial> pinned_items;
  std::string pinned_title;
  std::vector<model::preparation::Stage> pinned_stages;
  bool auto_pin_done = false;
};

}  // namespace cloud_scene
