/*
 * Reads a snapshot's materials and live videos into board records, reusing what the last
 * successful read kept. Each list is matched against its own kept list, first by position and then
 * by id, and a record is reused only if its whole JSON is equal. Kept entries are moved from the
 * old list to the new one, which replaces it once both lists have been read.
 */
#include "desktop/cloud_scene/snapshot_reader.hpp"

#include <optional>
#include <unordered_map>
#include <utility>

namespace cloud_scene {

using base::json::Json;
using model::board::Material;

std::optional<model::board::Snapshot> SnapshotReader::read(const Json& snapshot) {
  records_read_ = 0;
  if (!snapshot.is_object()) return std::nullopt;
  const auto materials = snapshot.find("materials");
  const auto live = snapshot.find("liveVideos");
  const auto revision = snapshot.find("revision");
  if (materials == snapshot.end() || live == snapshot.end() || revision == snapshot.end())
    return std::nullopt;
  // The snapshot's own field by the model's reader; the lists are read below.
  auto out = model::board::Snapshot::from_value(
      Json{{"revision", *revision}, {"materials", Json::array()}, {"liveVideos", Json::array()}});
  if (!out || !materials->is_array() || !live->is_array()) return std::nullopt;
  Records next_materials, next_live;
  if (!read_list(*materials, materials_, next_materials, out->materials) ||
      !read_list(*live, live_videos_, next_live, out->live_videos)) {
    // By now entries may have been moved out of the old lists, so they cannot serve another
    // comparison; emptying them makes the next read start afresh.
    materials_.clear();
    live_videos_.clear();
    return std::nullopt;
  }
  materials_ = std::move(next_materials);
  live_videos_ = std::move(next_live);
  return std::move(*out);
}

bool SnapshotReader::read_list(const Json& list, Records& last, Records& next,
                               std::vector<Material>& out) {
  out.reserve(list.size());
  next.reserve(list.size());
  std::vector<bool> taken(last.size(), false);
  // The last read's places by id, made only when a record is not where it was.
  std::unordered_map<std::string, std::size_t> places;
  bool placed = false;
  std::size_t at = 0;
  for (const Json& record : list) {
    const std::size_t here = at++;
    const auto id = record.is_object() ? record.find("id") : record.end();
    const std::string* key =
        id != record.end() && id->is_string() ? id->get_ptr<const std::string*>() : nullptr;
    if (key) {
      std::optional<std::size_t> known;
      if (here < last.size() && !taken[here] && last[here].id == *key) {
        known = here;
      } else {
        // For kept A, B, C and a new list B, A, C, B misses at place 0 and the index is built; B
        // is found at 1 and A at 0, while C matches in place. Entries taken later stay in the
        // index, hence the check of taken after the lookup.
        if (!placed) {
          for (std::size_t i = 0; i < last.size(); ++i)
            if (!taken[i]) places.try_emplace(last[i].id, i);
          placed = true;
        }
        if (auto found = places.find(*key); found != places.end() && !taken[found->second])
          known = found->second;
      }
      if (known && last[*known].record == record) {
        taken[*known] = true;
        // The material is copied out before the entry is moved on.
        out.push_back(last[*known].material);
        next.push_back(std::move(last[*known]));
        continue;
      }
    }
    ++records_read_;
    auto material = Material::visit_map(record);
    if (!material) return false;
    out.push_back(*material);
    // A record without a text id is read but not kept, so it is read again every time.
    if (key) next.push_back(Kept{*key, record, std::move(*material)});
  }
  return true;
}

}  // namespace cloud_scene
