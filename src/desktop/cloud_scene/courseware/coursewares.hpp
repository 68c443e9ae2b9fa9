#pragma once
// The courseware part of the board view: the control record of each web courseware of the
// class, and what the pages read of the participants. UI thread only.
#include <cstdint>
#include <map>
#include <string>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "desktop/cloud_scene/courseware/control.hpp"

namespace cloud_scene::courseware {

struct Coursewares {
  std::uint64_t revision = 0;  // the snapshot the control records were last read from
  std::map<base::Uuid, CoursewareControl> controls;  // by material
  std::string own_participant;                       // the participant id as the room gives it
  base::json::Json participants;                     // the room's list as the pages last saw it
  std::uint64_t restore_counter = 0;
  std::map<base::Uuid, bool> grants;  // the page-operation grant each page was last handed
};

}  // namespace cloud_scene::courseware
