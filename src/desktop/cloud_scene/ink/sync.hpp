#pragma once
// The class's shared ink as this client holds it: the strokes the document holds, their points,
// the local work not confirmed yet, and the one job that may be kept for a retry. UI thread only;
// the upload task gets copies.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/cloud_scene/ink/history.hpp"
#include "desktop/cloud_scene/ink/job.hpp"
#include "desktop/cloud_scene/ink/records.hpp"

namespace cloud_scene::ink {

using Heads = std::map<Uuid, Head>;

struct InkSync {
  InkHistory history;
  Heads removed;
  std::map<Uuid, PendingStroke> pending;
  std::map<Uuid, PendingChange> changes;
  std::optional<InkJob> retry_job;
  Heads retry_heads;
  std::optional<InkJob> queued;
  // Creates of a batch refused as a used id: each goes alone, so that its refusal names it.
  std::set<Uuid> alone;
  // Jobs the next batch holds at most: halved by a batch refused for a stroke removed elsewhere
  // (the refusal does not name it), so that the refused change is found in a few steps while
  // the rest still goes; doubled back by each batch that passes.
  std::size_t batch_limit = kMaxBatchJobs;
  std::uint64_t room_revision = 0;
  std::string failure;
  // A failed read of points stops further reads until a retry, or until every stroke whose read
  // failed has left the document (a stroke removed between the list and its read).
  std::string load_failure;
  std::set<Uuid> load_failed;
  bool legacy = false;
  bool enabled = false;
  bool active = false;
  bool refresh = false;
  std::uint64_t generation = 0;
  std::vector<Uuid> projected;
  std::unordered_set<Uuid> projected_set;
  std::optional<Uuid> own_participant;

  // --- the strokes the document holds and the points read of them
  const Heads& confirmed() const { return confirmed_; }
  const std::map<Uuid, scene::PointList>& contents() const { return contents_; }
  void confirm(const Uuid& id, Head head);
  // The head taken out, if one was held.
  std::optional<Head> unconfirm(const Uuid& id);
  // The document's whole list in place of the held one.
  void confirm_all(Heads heads);
  void keep_points(const Uuid& id, scene::PointList points);
  void forget_points(const Uuid& id);
  void fail_load(const Uuid& id, std::string error);
  void clear_load_failure();
  // Whether every confirmed stroke has its points: a count kept by the writes above, since the
  // settled check asks every frame or so and a walk of thousands of strokes costs most of it.
  bool all_points_read() const { return confirmed_read_ == confirmed_.size(); }
  // Confirmed strokes whose points are held.
  std::size_t confirmed_read() const { return confirmed_read_; }

  // --- uploads and receipts
  // The next job from `pending` and `changes`; only while nothing is kept or queued.
  std::optional<InkJob> next_job();
  // Checks a receipt and records what it confirmed into `commits` and `stale`; nothing or the
  // failure text.
  std::optional<std::string> check_receipt(const InkJob& job, const Heads& before,
                                           const Json& receipt, std::vector<HistoryEntry>& commits,
                                           std::vector<Uuid>& stale);
  std::optional<std::string> confirm_revision(const Uuid& id, const Head* before, const Head* after,
                                              const Json& revision,
                                              std::vector<HistoryEntry>& commits,
                                              std::vector<Uuid>& stale);
  std::optional<std::string> accept_receipt(const InkJob& job, const Heads& before,
                                            const Json& receipt, bool to_history);
  // Removes the local work an accepted job carried out.
  void settle(const InkJob& job);
  void settle_created(const Uuid& id, const Json& placement);

  // --- the document
  // The "revision" and "ink" of a scene; anything malformed or older changes nothing. False
  // when nothing that is drawn changed (heads came that have no points yet, or none changed).
  bool apply_document_ink(const Json& scene);
  // Forgets removed heads and points nothing needs; only while no task runs.
  void prune();
  // Writing withdrawn: every local change and the history go.
  void discard_local_work();

  // --- the flush
  // The job the next task carries, in the flush's priorities; none when nothing can start.
  std::optional<InkJob> choose_job();
  // The heads `confirmed` holds for the job's ids, or the kept ones of a retried job.
  Heads heads_before(const InkJob& job) const;
  // The "ink" member of the board's status record.
  Json status_json() const;

  // Ids touched by the queued and the kept job.
  std::set<Uuid> job_ids() const;
  // The parent of a stroke from its held head, else from its pending record.
  std::optional<Uuid> parent_of(const Uuid& id, const Heads& before) const;
  // Whether a create of the job is in `confirmed` as this participant's, or as a piece of a cut
  // (which keeps the cut stroke's author): sent again, the job would be refused as a used id.
  bool create_landed(const InkJob& job) const;
  // Whether a head was drawn by this participant.
  bool own(const Head& head) const {
    return own_participant && head.author_participant_id == *own_participant;
  }

 private:
  Heads confirmed_;
  std::map<Uuid, scene::PointList> contents_;
  std::size_t confirmed_read_ = 0;
  // The heads read from the document's list, with the JSON each was read from.
  std::unordered_map<Uuid, std::pair<Json, Head>> read_heads_;
};

// --- a finished ink task

struct ReadContent {
  Uuid id;
  std::optional<Json> content;  // none: `error` says why
  std::string error;
};

struct UploadResult {
  std::vector<ReadContent> contents;  // a Read job's, in id order
  std::vector<Json> answers;          // in submission order
  std::optional<std::string> error;   // the first failed submission's
  Json scene;                         // re-read after the submissions; null when that failed
};

// What the flush kept of a task it started.
struct TaskStart {
  InkJob job;
  std::optional<std::vector<InkJob>> steps;  // legacy mode's simple steps
  Heads heads_before;
  std::uint64_t generation = 0;
  std::string connection;
  std::string lease_term;
};

// What the completion needs of the view around the ink.
struct CompletionHooks {
  std::function<void(const Json& scene)> apply_scene;  // the re-read scene to the replica
  std::function<bool(const Uuid& id)> object_listed;   // among the replica's objects
  std::function<void(std::string_view event, Json fields)> record;  // diagnostics
};

struct Completion {
  bool project = false;  // re-project onto the board (after listing the replica's objects)
  bool flush = false;    // start the next task at once
  bool redraw = false;
};

// The completion of one task, after its connection was found current.
Completion complete_task(InkSync& ink, const UploadResult& result, const TaskStart& start,
                         const CompletionHooks& hooks);

inline constexpr std::string_view kIdTaken = "对象 ID 已使用";
inline constexpr std::string_view kChangedFirst = "对象已更新，请重试";
// The realtime client's refusal before sending while its class waits for the teacher's document.
inline constexpr std::string_view kWaitingForClass = "正在等待老师同步课堂，请稍后重试";
inline constexpr std::string_view kRemovedFirst = "对象已移除";

}  // namespace cloud_scene::ink
