#pragma once
// The teacher's group commit: the operations sequenced in one turn, saved together before any
// of them is broadcast, and the groups before it whose saves still run.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/document/version.hpp"

namespace realtime::client {

// Inputs handled in one turn: the teacher's commits among them share one save.
inline constexpr std::size_t kMaxGroup = 64;
// Groups saving at once: beyond them a turn's end waits for the oldest.
inline constexpr std::size_t kMaxSaving = 64;

// An operation the teacher sequenced, waiting for its group's save before it is broadcast.
struct Sequenced {
  std::string author;
  std::string id;
  std::string path;
  base::json::Json body;
  std::string at;
  base::json::Json reply;
  std::uint64_t sequence = 0;
};

// A teacher's group whose save runs while the next groups are sequenced.
struct SavingGroup {
  std::vector<Sequenced> ops;
  std::uint64_t ticket = 0;  // its place on the save thread
  std::size_t mark = 0;      // the document's mark before the group: a failed save rolls back to it
  std::size_t end = 0;       // the mark after it, where the next group's changes begin
  std::shared_ptr<const document::Version> version;  // the document with the group
};

struct GroupSaves {
  // The operations sequenced since the group began, saved together.
  bool grouping = false;
  std::size_t group_mark = 0;
  std::vector<Sequenced> group;
  // The groups before it, oldest first, while their saves run (a turn's end leaves them running);
  // each is broadcast once saved, and when a save fails its group is rejected with every commit
  // sequenced after it.
  std::deque<SavingGroup> saving;
  std::size_t saving_ops = 0;  // the commits of those groups
  // The newest version whose commits are all saved: what the cloud checkpoint may take while a
  // save runs.
  std::shared_ptr<const document::Version> saved_version;

  // Whether the operation is sequenced in the group or in one being saved.
  bool holds(const std::string& id) const;
  // The document forgot its changes up to the mark `end`: the marks held count from there.
  void forgotten_through(std::size_t end);
};

}  // namespace realtime::client
