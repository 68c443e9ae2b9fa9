/*
 * Turns an ink job into the forms the upload needs: the ids it touches, the request it is sent as,
 * a diagnostic summary, and simpler jobs rebuilt from pending strokes. Ids, request and summary
 * are each one visit over the job's variant, and a batch is handled by calling the same method on
 * its inner jobs, so their order is kept throughout. No job and no pending stroke is changed here;
 * the results are copies.
 */
#include "desktop/cloud_scene/ink/job.hpp"

namespace cloud_scene::ink {

// Written out here because `InkJob` is still incomplete where the header declares `BatchJob`, and
// comparing the two vectors needs the full type.
bool BatchJob::operator==(const BatchJob& other) const {
  return jobs == other.jobs;
}

namespace {

// Makes one visitor out of several lambdas by inheriting all their call operators. With no
// catch-all lambda in a visit, a kind added to the variant fails to compile there until it is
// handled.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Moves and restores share this body; only the last part of their path differs.
Json placement_body(const std::string& revision, const Placement& placement) {
  Json body = Json::object();
  body["expectedObjectRevision"] = revision;
  body["placement"] = placement.serialize();
  return body;
}

}  // namespace

std::vector<Uuid> InkJob::object_ids() const {
  // Ids are appended without a check for duplicates; `InkSync::job_ids` collects them in a set.
  // Read and refresh jobs give an empty list, which `check_receipt` takes as nothing to confirm.
  std::vector<Uuid> ids;
  std::visit(Overloaded{
                 [&](const ReadJob&) {},
                 [&](const RefreshJob&) {},
                 [&](const CreateJob& j) { ids.push_back(j.id); },
                 [&](const MoveJob& j) { ids.push_back(j.id); },
                 [&](const RemoveJob& j) { ids.push_back(j.id); },
                 [&](const RestoreJob& j) { ids.push_back(j.id); },
                 [&](const CutJob& j) {
                   ids.push_back(j.source);
                   for (const CutPiece& p : j.pieces) ids.push_back(p.id);
                 },
                 [&](const BatchJob& j) {
                   for (const InkJob& job : j.jobs) {
                     auto inner = job.object_ids();
                     ids.insert(ids.end(), inner.begin(), inner.end());
                   }
                 },
             },
             kind);
  return ids;
}

Request InkJob::request() const {
  return std::visit(Overloaded{
                        [](const ReadJob&) { return Request{}; },
                        [](const RefreshJob&) { return Request{}; },
                        [](const CreateJob& j) {
                          return Request{"ink", j.record};
                        },
                        [](const MoveJob& j) {
                          return Request{"ink/" + j.id.to_string() + "/placement",
                                         placement_body(j.revision, j.placement)};
                        },
                        [](const RemoveJob& j) {
                          Json body = Json::object();
                          body["expectedObjectRevision"] = j.revision;
                          return Request{"ink/" + j.id.to_string() + "/remove", std::move(body)};
                        },
                        [](const RestoreJob& j) {
                          return Request{"ink/" + j.id.to_string() + "/restore",
                                         placement_body(j.revision, j.placement)};
                        },
                        [](const CutJob& j) {
                          Json body = Json::object();
                          body["expectedObjectRevision"] = j.revision;
                          Json pieces = Json::array();
                          // Only the JSON goes out. The `id` beside it is for matching the
                          // receipt, and `next_job` has already written the same id into the
                          // piece.
                          for (const CutPiece& p : j.pieces) pieces.push_back(p.piece);
                          body["pieces"] = std::move(pieces);
                          return Request{"ink/" + j.source.to_string() + "/cut", std::move(body)};
                        },
                        [](const BatchJob& j) {
                          Json operations = Json::array();
                          for (const InkJob& job : j.jobs) {
                            // Each inner job is written just as it would be alone. A move of X
                            // becomes an operation with the path "ink/X/placement" and the move's
                            // own body. The order matters, as `check_receipt` matches replies to
                            // jobs by position.
                            Request r = job.request();
                            Json op = Json::object();
                            op["path"] = std::move(r.path);
                            op["body"] = std::move(r.body);
                            operations.push_back(std::move(op));
                          }
                          Json body = Json::object();
                          body["operations"] = std::move(operations);
                          return Request{"ink/batch", std::move(body)};
                        },
                    },
                    kind);
}

Json InkJob::summary() const {
  Json out = Json::object();
  // Fills the three fields common to jobs that act on an object already held.
  const auto revised = [&](const char* name, const Uuid& id, const std::string& revision) {
    out["job"] = name;
    out["object"] = id.to_string();
    out["revision"] = revision;
  };
  std::visit(Overloaded{
                 [&](const ReadJob& j) {
                   out["job"] = "read";
                   out["objects"] = j.ids.size();
                 },
                 [&](const RefreshJob&) { out["job"] = "refresh"; },
                 [&](const CreateJob& j) {
                   out["job"] = "create";
                   out["object"] = j.id.to_string();
                 },
                 [&](const MoveJob& j) { revised("move", j.id, j.revision); },
                 [&](const RemoveJob& j) { revised("remove", j.id, j.revision); },
                 [&](const RestoreJob& j) { revised("restore", j.id, j.revision); },
                 [&](const CutJob& j) {
                   revised("cut", j.source, j.revision);
                   out["pieces"] = j.pieces.size();
                 },
                 [&](const BatchJob& j) {
                   out["job"] = "batch";
                   Json jobs = Json::array();
                   for (const InkJob& job : j.jobs) jobs.push_back(job.summary());
                   out["jobs"] = std::move(jobs);
                 },
             },
             kind);
  return out;
}

InkJob InkJob::create_from_pending(const PendingStroke& stroke, const Uuid& id) {
  Json record = stroke.record;
  // A plain create stands without its source. The key goes from the copy only: the pending record
  // keeps it, since `next_job` reads it to build cuts and `apply_document_ink` to recognise
  // pieces.
  if (record.is_object()) record.erase("cut");
  return InkJob{CreateJob{std::move(record), id}};
}

std::optional<std::vector<InkJob>> InkJob::pieces_as_creates(
    const std::map<Uuid, PendingStroke>& pending, const std::vector<Uuid>& ids) {
  std::vector<InkJob> jobs;
  jobs.reserve(ids.size());
  for (const Uuid& id : ids) {
    const auto found = pending.find(id);
    // One missing stroke gives up the whole list, including the jobs already built, so a cut is
    // never replaced by only some of its pieces.
    if (found == pending.end()) return std::nullopt;
    jobs.push_back(create_from_pending(found->second, id));
  }
  return jobs;
}

std::optional<std::vector<InkJob>> InkJob::history_steps(
    const std::map<Uuid, PendingStroke>& pending) const {
  if (const auto* cut = as<CutJob>()) {
    std::vector<Uuid> ids;
    for (const CutPiece& p : cut->pieces) ids.push_back(p.id);
    auto steps = pieces_as_creates(pending, ids);
    if (!steps) return std::nullopt;
    // The removal follows the creates and expects the revision the cut expected. A cut of A into B
    // and C becomes create B, create C, remove A.
    steps->push_back(InkJob{RemoveJob{cut->revision, cut->source}});
    return steps;
  }
  if (const auto* batch = as<BatchJob>()) {
    std::vector<InkJob> steps;
    for (const InkJob& job : batch->jobs) {
      auto inner = job.history_steps(pending);
      // A single cut that cannot be split makes the whole batch unavailable, not just its own
      // part.
      if (!inner) return std::nullopt;
      steps.insert(steps.end(), inner->begin(), inner->end());
    }
    return steps;
  }
  return std::vector<InkJob>{*this};
}

std::optional<InkJob> InkJob::from_jobs(const std::vector<InkJob>& jobs) {
  if (jobs.empty()) return std::nullopt;
  // A lone job stays unwrapped, as in `next_job`, and is then sent to its own path. With several
  // jobs the caller must pass no batch among them, because they are wrapped as they are.
  if (jobs.size() == 1) return jobs.front();
  return InkJob{BatchJob{jobs}};
}

}  // namespace cloud_scene::ink
