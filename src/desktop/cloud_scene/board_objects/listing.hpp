#pragma once
// What the last listing handed to the board was made of: the parts of each replica object the
// listing reads, in the replica's id order, and the rights it was made under. An idle refresh
// compares these in one tight walk (none while the replica's count stands) and lists nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/scene_replica/replica.hpp"

namespace cloud_scene::board_objects {

using control::scene_replica::ListedObject;
using control::scene_replica::SceneReplica;

class Listing {
 public:
  // Whether the replica and the rights are those of the last listing handed to the board.
  // Otherwise the replica's inputs are kept as the ones the next listing is made of.
  bool unchanged(const SceneReplica& replica, bool arrange, bool edit);
  // Whether `list`, made under these rights, differs from `shown`, the one the board holds.
  bool differs(const std::vector<ListedObject>& list, const std::vector<ListedObject>& shown,
               bool arrange, bool edit) const;
  void pushed(bool arrange, bool edit);
  // The board's copy is gone (its video names changed): the next listing goes to it again.
  void forget() { pushed_ = false; }
  // Counts the listings handed to the board, for what is worked out from the listing.
  std::uint64_t generation() const { return generation_; }

 private:
  struct Input {
    base::Uuid id;
    model::board::Placement placement;
    model::board::Source source;
    std::optional<std::string> label;
  };
  struct Inputs {
    std::vector<Input> objects;
    std::vector<std::pair<base::Uuid, std::optional<model::board::Placement>>> local;
    std::vector<std::pair<base::Uuid, control::scene_replica::Proposal>> pending;
    static Inputs of(const SceneReplica& replica);
    bool same_as(const SceneReplica& replica) const;
  };
  std::optional<Inputs> inputs_;
  std::uint64_t changes_ = 0;  // the replica's count when inputs_ last matched it
  std::uint64_t generation_ = 0;
  bool pushed_ = false;
  bool arrange_ = false;
  bool edit_ = false;
};

}  // namespace cloud_scene::board_objects
