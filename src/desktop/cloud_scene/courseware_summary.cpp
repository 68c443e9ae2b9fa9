// What the checks read of the courseware instances: their rows and their sync records.
#include <algorithm>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/courseware/debug_line.hpp"

namespace cloud_scene {

std::vector<courseware::InstanceRow> CloudScene::courseware_revisions() const {
  std::vector<courseware::InstanceRow> rows;
  rows.reserve(courseware.controls.size());
  for (const auto& [id, c] : courseware.controls)
    rows.push_back(courseware::instance_row(id, c.record, c.applied_hash, courseware.participants));
  // Ids compare as their 16 bytes, which is their order as unsigned big-endian numbers.
  std::ranges::sort(rows, {}, &courseware::InstanceRow::id);
  return rows;
}

std::string CloudScene::courseware_sync_summary() const {
  std::string out;
  for (const auto& [id, c] : courseware.controls) {
    if (!out.empty()) out += "; ";
    out += courseware::instance_debug_line(c);
  }
  return out;
}

}  // namespace cloud_scene
