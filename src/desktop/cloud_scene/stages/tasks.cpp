/*
 * Each task forwards its room to the matching control::scene call and hands back the class stage
 * or the error text unchanged.
 */
#include "desktop/cloud_scene/stages/tasks.hpp"

#include "core/control/scene/objects.hpp"

namespace cloud_scene::stages {

StageAnswer fetch_stage_task(const control::room::RoomHandle& room) {
  return control::scene::fetch_stage(room);
}

StageAnswer set_stage_task(const control::room::RoomHandle& room,
                           model::preparation::LessonStage stage) {
  return control::scene::set_stage(room, stage);
}

}  // namespace cloud_scene::stages
