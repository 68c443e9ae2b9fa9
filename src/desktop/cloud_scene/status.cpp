// What of the shared board's work is still unsaved or in flight, as one small record.
#include <algorithm>

#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

Json CloudScene::status_json() const {
  const bool courseware_unsaved = std::ranges::any_of(courseware.controls, [](const auto& entry) {
    const CoursewareControl& c = entry.second;
    return c.saving || c.pending || c.saved_hash;
  });
  Json out = Json::object();
  out["reading"] = !reading.pending.empty() || reading.busy;
  out["ink"] = ink.status_json();
  out["text"] = text_status_json();
  out["courseware"] = courseware_unsaved;
  out["replica"] = Json{{"active", replica.in_flight.has_value()},
                        {"failure", replica.failed.has_value()},
                        {"desired", replica.local_placements.size()},
                        {"playback", replica.playback_requests.size()},
                        {"minimized", replica.minimize_requests.size()}};
  return out;
}

}  // namespace cloud_scene
