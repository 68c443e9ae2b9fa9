// The shared ink between the board and the document: one ink task at a time, its completion on
// the UI thread, and the projection of the class's strokes onto the board.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "core/media_diagnostics/recorder.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/ink/capture.hpp"
#include "desktop/cloud_scene/ink/projection.hpp"
#include "desktop/cloud_scene/ink/undo.hpp"

namespace cloud_scene {

namespace {

// The upload runs in the background on its own copies of the job and steps, since `start` must
// come back whole with the result for the completion. The view is held weakly, so a running upload
// does not keep a closed view alive.
gui::Task<void> run_ink_task(gui::WeakEntity<CloudScene> weak, gui::App& app,
                             ink::Submitter submitter, ink::TaskStart start) {
  gui::Task<ink::UploadResult> job =
      app.background().spawn([submitter, job = start.job, steps = start.steps] {
        return ink::run_upload(submitter, job, steps);
      });
  ink::UploadResult result = std::move(co_await job);
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.cloud_ink_main(std::move(result), std::move(start), cx);
  });
}

// Tells whether a confirmed stroke still lacks its points and is not one of our own pending ones.
// With A and B confirmed and only A in the contents, B makes this true; once B is also in
// `pending` it is false.
bool points_missing(const InkSync& ink) {
  if (ink.all_points_read()) return false;
  for (const auto& [id, head] : ink.confirmed())
    if (!ink.contents().contains(id) && !ink.pending.contains(id)) return true;
  return false;
}

// A cheap fingerprint of what the projection was made from: the document version, four sizes and
// whether an act is queued. A change that leaves all six values alike does not show in it, so code
// making such a change has to call `project_ink` itself.
board_objects::InkProjectionKey projection_key(const scene::Board& b, const CloudScene& s) {
  return {b.model.doc.objects.version(), s.listed_objects.size(), s.pdf_pages.size(),
          s.ink.pending.size(),          s.ink.changes.size(),    s.ink.queued.has_value()};
}

}  // namespace

// Either branch hands out the grants, because `project_ink` begins with them. A standing load
// failure holds back the automatic read at the end, so that snapshots do not keep restarting a
// read that failed; `retry_ink` and `discard_ink_changes` lift it.
void CloudScene::apply_ink_snapshot(const Json& snapshot, Cx& cx) {
  const bool drawn = ink.apply_document_ink(snapshot);
  // A commit of new strokes changes nothing drawn until their points are read.
  if (drawn || ink_projection_.stale(projection_key(cx.read(board), *this)))
    project_ink(cx);
  else
    hand_ink_grants(cx);
  // Peers' new strokes are read at once rather than at the next refresh.
  if (!ink.active && ink.load_failure.empty() && points_missing(ink)) flush_ink_uploads(cx);
}

void CloudScene::capture_board_ink(Cx& cx) {
  const scene::Board& b = cx.read(board);
  // Mid-gesture the board is not finished: nothing is recorded and nothing handed back.
  if (!std::holds_alternative<scene::gesture::Idle>(b.model.gesture)) return;
  // The lookups are passed as callbacks so the capture needs nothing of the view. The first
  // accepts a listed parent whether live or not, while `page_ids_of_parent` has no answer for a
  // live one.
  ink::capture(ink, {b.model.doc.objects, b.model.selected(), b.model.cut_origins(), teacher,
                     [this](const Uuid& parent) {
                       return std::ranges::any_of(
                           listed_objects, [&](const ListedObject& o) { return o.id == parent; });
                     },
                     [this](const Uuid& parent) { return page_ids_of_parent(parent); },
                     [](std::string_view event, Json fields) {
                       media_diagnostics::record(event, std::move(fields));
                     }});
  project_ink(cx);
}

void CloudScene::undo_redo_ink(bool redo, Cx& cx) {
  const bool idle = std::holds_alternative<scene::gesture::Idle>(cx.read(board).model.gesture);
  // Whether the board is idle goes in as a fact instead of ending the call here, so that a refusal
  // also comes back as an answer with a notice for the board.
  const ink::HistoryAnswer answer = ink::request_history(
      ink, {redo, teacher, idle, [this](const Uuid& id) { return replica.objects.contains(id); }});
  if (answer.queued) {
    // The board is brought up to date before the upload starts, so it does not wait for the
    // service.
    project_ink(cx);
    flush_ink_uploads(cx);
  }
  if (std::getenv("WEXA_UI_TRACE")) {
    const std::string line = ink::history_trace_line(ink, redo, answer.notice);
    std::fputs(line.c_str(), stderr);
  }
  // A refusal for now only leaves the act to a later press.
  const auto step = answer.queued  ? scene::input::StepAnswer::Taken
                    : answer.later ? scene::input::StepAnswer::NotYet
                                   : scene::input::StepAnswer::Gone;
  // The board hears the outcome of each press, refused ones included, since it asked for the step
  // and has to settle its own history.
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.history_answered(redo, step);
    b.set_notice(answer.notice, bcx);
  });
  status_text = answer.notice;
  cx.notify();
}

void CloudScene::hand_ink_grants(Cx& cx) {
  // Worked out afresh from the ink and the teacher flag on each call, not adjusted from the
  // previous set.
  const scene::IdSet editable = ink::editable_ink_ids(ink, teacher);
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.set_ink_edit_grants(ink.enabled, editable, bcx);
  });
}

void CloudScene::project_ink(Cx& cx) {
  hand_ink_grants(cx);
  const scene::Board& b = cx.read(board);
  if (!std::holds_alternative<scene::gesture::Idle>(b.model.gesture)) {
    // The grants are already out, but the strokes must not change under a running gesture. The
    // skipped projection is noted as behind so that it can be caught up later.
    ink_projection_.behind();
    return;
  }
  ink::Projection projection = ink::project(ink, {b.model.doc.objects, [this](const Uuid& parent) {
                                                    return page_ids_of_parent(parent);
                                                  }});
  cx.update(board, [&](scene::Board& board_, scene::Board::Cx& bcx) {
    board_.apply_shared_ink(projection.objects, projection.owned, bcx);
  });
  // The board is read again because applying the ink may move the document version, which is part
  // of the key. A key taken before the update could make the fresh projection look stale.
  ink_projection_.projected(projection_key(cx.read(board), *this));
}

void CloudScene::flush_ink_uploads(Cx& cx) {
  // One task runs at a time; a call made meanwhile is simply dropped, and the completion flushes
  // again when `done.flush` asks for it.
  if (ink.active || !room) return;
  auto job = ink.choose_job();
  if (!job) return;
  ink::TaskStart start;
  // The steps and the heads are both read from the job, so they have to be taken before it is
  // moved into `start`.
  if (ink.legacy) start.steps = job->history_steps(ink.pending);
  start.heads_before = ink.heads_before(*job);
  start.generation = ink.generation;
  // The connection and lease term are remembered so that `cloud_ink_main` can recognise a result
  // that belongs to an earlier room handle.
  start.connection = room->connectionId;
  start.lease_term = room->leaseTerm;
  start.job = std::move(*job);
  // Set before the spawn, so that no second flush can choose a job in between.
  ink.active = true;
  cx.spawn([submitter = ink_submitter(*room), start = std::move(start)](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return run_ink_task(weak, app, submitter, start);
    }).detach();
}

void CloudScene::cloud_ink_main(ink::UploadResult result, ink::TaskStart start, Cx& cx) {
  // Cleared before the room check: a result that is then dropped must still free the slot, or no
  // later flush could start.
  ink.active = false;
  if (!room || room->connectionId != start.connection || room->leaseTerm != start.lease_term)
    return;
  ink::CompletionHooks hooks{
      [this](const Json& scene) {
        // A scene that does not parse leaves the replica as it was.
        if (auto snapshot = model::board::Snapshot::from_value(scene))
          replica.apply_snapshot(std::move(*snapshot));
      },
      [this](const Uuid& id) { return replica.objects.contains(id); },
      [](std::string_view event, Json fields) {
        media_diagnostics::record(event, std::move(fields));
      },
  };
  const ink::Completion done = ink::complete_task(ink, result, start, hooks);
  if (done.project) {
    // The hook may have put a new snapshot into the replica, and the projection looks up parents
    // in `listed_objects`, so the list is synced first.
    sync_listed_objects(cx);
    project_ink(cx);
  }
  if (done.flush) flush_ink_uploads(cx);
  if (done.redraw) cx.notify();
}

void CloudScene::retry_ink(Cx& cx) {
  ink.failure.clear();
  ink.clear_load_failure();
  flush_ink_uploads(cx);
  cx.notify();
}

void CloudScene::discard_ink_changes(Cx& cx) {
  // A running task still holds a job made from these entries, so nothing is discarded until it has
  // ended.
  if (ink.active) return;
  ink.pending.clear();
  ink.changes.clear();
  ink.retry_job.reset();
  ink.retry_heads.clear();
  ink.queued.reset();
  ink.history.drop_pending();
  ink.prune();
  project_ink(cx);
  ink.failure.clear();
  ink.clear_load_failure();
  // Set before the flush, which chooses its job from the state of the ink.
  ink.refresh = true;
  flush_ink_uploads(cx);
  cx.notify();
}

std::set<Uuid> CloudScene::ink_ids_by_author(const std::optional<Uuid>& participant,
                                             bool all) const {
  std::set<Uuid> ids;
  // Covers confirmed strokes only, not pending ones. Without a participant and without `all` the
  // result is empty.
  for (const auto& [id, head] : ink.confirmed())
    if (all || (participant && head.author_participant_id == *participant)) ids.insert(id);
  return ids;
}

std::optional<std::vector<Uuid>> CloudScene::page_ids_of_parent(const Uuid& parent) const {
  const auto listed = std::ranges::find(listed_objects, parent, &ListedObject::id);
  // No answer is given for a parent that is unlisted or live, or whose pages are not known yet.
  // Pages are keyed by source, so two objects showing the same source get the same page ids.
  if (listed == listed_objects.end() || listed->live) return std::nullopt;
  const auto pages = pdf_pages.find(listed->source_id);
  if (pages == pdf_pages.end()) return std::nullopt;
  return pages->second;
}

std::string CloudScene::ink_debug_line(Cx& cx) const {
  const scene::Board& b = cx.read(board);
  // Counted from the board's document, so it can be compared with `projected`, which comes from
  // the ink state. In the line, `creates` is the size of `pending` and `desired` that of
  // `changes`.
  std::size_t board_ink = 0;
  for (const scene::SceneObject& o : b.model.doc.objects)
    if (o.as<scene::InkContent>()) ++board_ink;
  const bool idle = std::holds_alternative<scene::gesture::Idle>(b.model.gesture);
  return fmt::format(
      "heads={} content={} projected={} creates={} desired={} active={} refresh={} error={} "
      "load_error={} enabled={} idle={} board_ink={}",
      ink.confirmed().size(), ink.contents().size(), ink.projected.size(), ink.pending.size(),
      ink.changes.size(), ink.active, ink.refresh, ink.failure, ink.load_failure, ink.enabled, idle,
      board_ink);
}

}  // namespace cloud_scene
