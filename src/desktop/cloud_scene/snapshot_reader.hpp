#pragma once
// The board part of a scene snapshot, read as the board model reads it, but record by record:
// a record equal to the last read's record of the same id is taken from that read instead of
// being read again, so a snapshot in which one object moved reads one record.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/model/board.hpp"

namespace cloud_scene {

class SnapshotReader {
 public:
  // Nothing when the snapshot does not read (a refused record refuses it whole).
  std::optional<model::board::Snapshot> read(const base::json::Json& snapshot);
  // Records read afresh by the last call, for the checks that unchanged ones are reused.
  std::size_t records_read() const { return records_read_; }

 private:
  struct Kept {
    std::string id;  // the record's id text
    base::json::Json record;
    model::board::Material material;
  };
  // In the order of the last read: an unchanged list is matched place by place, without
  // looking its ids up.
  using Records = std::vector<Kept>;
  bool read_list(const base::json::Json& list, Records& last, Records& next,
                 std::vector<model::board::Material>& out);
  Records materials_;
  Records live_videos_;
  std::size_t records_read_ = 0;
};

}  // namespace cloud_scene
