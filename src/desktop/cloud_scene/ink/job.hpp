#pragma once
// One unit of ink upload work, the request it is written as, and its diagnostic summary.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/realtime/queue_event.hpp"
#include "desktop/cloud_scene/ink/records.hpp"

namespace cloud_scene::ink {

inline constexpr std::size_t kMaxBatchJobs = 128;
inline constexpr std::size_t kMaxBatchPoints = 20000;
// What a batch's request may take compressed. A lost fragment sends the whole proposal again,
// so a batch is kept to what a few fragments hold: under loss it, and the teacher's commit of
// it, still arrive in a few tries.
inline constexpr std::size_t kMaxBatchCompressedBytes = 2 * realtime::kEventChunkBytes;
inline constexpr std::size_t kMaxReadIds = 128;

struct InkJob;

struct ReadJob {
  std::vector<Uuid> ids;
  bool operator==(const ReadJob&) const = default;
};
struct CreateJob {
  Json record;  // without "cut"
  Uuid id;
  bool operator==(const CreateJob&) const = default;
};
struct MoveJob {
  std::string revision;
  Uuid id;
  Placement placement;
  bool operator==(const MoveJob&) const = default;
};
struct RemoveJob {
  std::string revision;
  Uuid id;
  bool operator==(const RemoveJob&) const = default;
};
struct RestoreJob {
  std::string revision;
  Uuid id;
  Placement placement;
  bool operator==(const RestoreJob&) const = default;
};
struct CutPiece {
  Uuid id;
  Json piece;  // the cut object without "source", with "id", "size" and "placement"
  bool operator==(const CutPiece&) const = default;
};
struct CutJob {
  std::string revision;  // the source's
  Uuid source;
  std::vector<CutPiece> pieces;
  bool operator==(const CutJob&) const = default;
};
struct BatchJob {
  std::vector<InkJob> jobs;  // never a batch inside
  bool operator==(const BatchJob&) const;
};
struct RefreshJob {
  bool operator==(const RefreshJob&) const = default;
};

// An operation request: a path under the scene and its body.
struct Request {
  std::string path;
  Json body;
};

struct InkJob {
  std::variant<ReadJob, CreateJob, MoveJob, RemoveJob, RestoreJob, CutJob, BatchJob, RefreshJob>
      kind;
  bool operator==(const InkJob&) const = default;

  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(kind);
  }

  // The ids the job touches: the source before a cut's pieces, a batch's in order.
  std::vector<Uuid> object_ids() const;
  // Defined for every kind but Read and Refresh, which are never submitted.
  Request request() const;
  Json summary() const;

  static InkJob create_from_pending(const PendingStroke& stroke, const Uuid& id);
  // None when any id has no pending stroke.
  static std::optional<std::vector<InkJob>> pieces_as_creates(
      const std::map<Uuid, PendingStroke>& pending, const std::vector<Uuid>& ids);
  // The job split into simple steps (a cut as its pieces' creates and the source's removal);
  // none when a cut's piece is no longer pending.
  std::optional<std::vector<InkJob>> history_steps(
      const std::map<Uuid, PendingStroke>& pending) const;
  // None for no jobs, the job itself for one, else a batch.
  static std::optional<InkJob> from_jobs(const std::vector<InkJob>& jobs);
};

}  // namespace cloud_scene::ink
