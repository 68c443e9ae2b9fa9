#pragma once
// The two stage requests of a class, one each, no retry; blocking, for the background executor.
#include <expected>
#include <string>

#include "core/control/room/room_client.hpp"
#include "core/model/preparation.hpp"
#include "core/model/service/class_entry.hpp"

namespace cloud_scene::stages {

using StageAnswer = std::expected<model::service::ClassStage, std::string>;

StageAnswer fetch_stage_task(const control::room::RoomHandle& room);
StageAnswer set_stage_task(const control::room::RoomHandle& room,
                           model::preparation::LessonStage stage);

}  // namespace cloud_scene::stages
