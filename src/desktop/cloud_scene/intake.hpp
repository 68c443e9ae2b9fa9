#pragma once
// What the class sync takes in of each room state: the state itself once (room states are new
// copies every time, so an identical one, same revision under the same handle, is skipped), and
// its snapshot as one value with its revision, handed down to every part in the same pass.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/control/room/room_client.hpp"
#include "desktop/cloud_scene/snapshot_reader.hpp"

namespace cloud_scene {

// One room state's snapshot as every part of the class sync reads it.
struct RoomSnapshot {
  const base::json::Json& value;
  std::uint64_t revision = 0;  // 0: none readable
  static RoomSnapshot of(const base::json::Json& snapshot);
};

class Intake {
 public:
  // False for the state last taken in under the same handle.
  bool take(std::uint64_t revision, const std::optional<control::room::RoomHandle>& handle);
  // The board part of each snapshot, read record by record.
  SnapshotReader& reader() { return reader_; }

 private:
  struct Taken {
    std::uint64_t revision = 0;
    std::optional<std::string> connection;
    std::string lease_term;
    bool operator==(const Taken&) const = default;
  };
  std::optional<Taken> last_;
  SnapshotReader reader_;
};

}  // namespace cloud_scene
