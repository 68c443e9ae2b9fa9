// The end of one ink task: the receipt, the re-read scene and the points read, and what becomes
// of a failed write.
#include <algorithm>

#include "desktop/cloud_scene/ink/sync.hpp"

namespace cloud_scene::ink {

namespace {

bool touches_any(const std::vector<Uuid>& ids, const auto& map) {
  return std::ranges::any_of(ids, [&](const Uuid& id) { return map.contains(id); });
}

void store_points(InkSync& ink, const ReadContent& read) {
  if (!read.content) {
    if (ink.confirmed().contains(read.id)) ink.fail_load(read.id, read.error);
    return;
  }
  const Json* points = base::json::member(*read.content, "points");
  std::vector<scene::Vec2> list;
  bool valid = points != nullptr && points->is_array();
  if (valid) {
    list.reserve(points->size());
    for (const Json& p : *points) {
      auto point = model::ink::Point::from_value(p);
      if (!point) {
        valid = false;
        break;
      }
      list.push_back({point->x, point->y});
    }
  }
  if (!valid) {
    ink.fail_load(read.id, "笔迹数据无效");
    return;
  }
  ink.keep_points(read.id, scene::make_points(std::move(list)));
}

Completion fail_write(InkSync& ink, const std::string& error, const InkJob& remainder,
                      const UploadResult& result, const TaskStart& start,
                      const CompletionHooks& hooks) {
  const auto ids = remainder.object_ids();
  Json fields = Json::object();
  fields["operation"] = remainder.summary();
  fields["error"] = error;
  fields["retry"] = ink.retry_job.has_value();
  fields["known"] = !start.heads_before.empty();
  fields["removedByRoom"] = touches_any(ids, ink.removed);
  fields["inRoom"] = touches_any(ids, ink.confirmed());
  fields["creating"] = touches_any(ids, ink.pending);
  fields["history"] = ink.queued ? ink.queued->summary() : Json(nullptr);
  fields["roomRevision"] = ink.room_revision;
  if (hooks.record) hooks.record("ink-write-failed", std::move(fields));
  ink.refresh = false;

  const bool unknown_operation = error == "未知对象操作" || error == "无效对象 ID";
  if (!start.steps && !ink.legacy && (remainder.is<CutJob>() || remainder.is<BatchJob>()) &&
      unknown_operation) {
    Json legacy = Json::object();
    legacy["operation"] = remainder.summary();
    if (hooks.record) hooks.record("ink-legacy-teacher", std::move(legacy));
    ink.legacy = true;
    ink.retry_job = remainder;
    ink.retry_heads = start.heads_before;
    return {.project = false, .flush = true, .redraw = false};
  }

  const bool reread = !result.scene.is_null();
  if (reread && ink.create_landed(remainder)) {
    // Committed though its answer was lost, or refused as a used id on a resend: settled by
    // the re-read. What else the job carried is still in `pending` and `changes`.
    ink.retry_job.reset();
    ink.retry_heads.clear();
    ink.prune();
    return {.project = true, .flush = true, .redraw = true};
  }

  if (reread && error == kIdTaken) {
    // A used id that the re-read does not hold: the stroke was committed, its answer lost, and
    // another participant removed it before this client saw it (or it left this board while its
    // create was kept). Sent again it would be refused for ever; the removal is the newer
    // change. A batch's refusal does not name the stroke: its pending creates go alone.
    const auto unheld = [&](const InkJob& j) -> const CreateJob* {
      const auto* create = j.as<CreateJob>();
      return create && !ink.confirmed().contains(create->id) ? create : nullptr;
    };
    if (const CreateJob* create = unheld(remainder)) {
      ink.pending.erase(create->id);
      ink.changes.erase(create->id);
      ink.alone.erase(create->id);
      ink.history.forget_object(create->id);
      ink.retry_job.reset();
      ink.retry_heads.clear();
      ink.prune();
      return {.project = true, .flush = true, .redraw = true};
    }
    if (const auto* batch = remainder.as<BatchJob>()) {
      bool any = false;
      for (const InkJob& j : batch->jobs) {
        if (const CreateJob* create = unheld(j)) {
          any = true;
          if (ink.pending.contains(create->id)) ink.alone.insert(create->id);
        }
      }
      if (any) {
        ink.retry_job.reset();
        ink.retry_heads.clear();
        return {.project = true, .flush = true, .redraw = true};
      }
    }
  }

  if (reread) {
    std::vector<Uuid> parents;
    for (const Uuid& id : ids)
      if (auto parent = ink.parent_of(id, start.heads_before)) parents.push_back(*parent);
    const bool gone = std::ranges::any_of(parents, [&](const Uuid& parent) {
      return !hooks.object_listed || !hooks.object_listed(parent);
    });
    if (!parents.empty() && gone) {
      for (const Uuid& id : ids) {
        ink.changes.erase(id);
        ink.pending.erase(id);
        ink.history.forget_object(id);
      }
      ink.queued.reset();
      ink.history.drop_pending();
      ink.retry_job.reset();
      ink.retry_heads.clear();
      ink.prune();
      return {.project = true, .flush = false, .redraw = true};
    }
  }

  if (error == kRemovedFirst && !(ink.queued && *ink.queued == start.job)) {
    // The stroke is gone at the class, whatever this client's re-read still shows (its document
    // may be behind): a move, removal or cut of it can never pass, and rebuilt from that re-read
    // it would be refused again at every retry. A single job's stroke is dropped with its
    // change; a batch's refusal does not name the stroke, so the next batches are halved.
    if (const auto* batch = remainder.as<BatchJob>()) {
      ink.batch_limit = std::max<std::size_t>(1, batch->jobs.size() / 2);
    } else if (!remainder.is<CreateJob>()) {
      for (const Uuid& id : ids) {
        ink.changes.erase(id);
        if (remainder.is<CutJob>()) ink.pending.erase(id);  // the cut's pieces
        ink.history.forget_object(id);
      }
    }
  }

  if (error == kChangedFirst || error == kRemovedFirst) {
    // Another participant changed the stroke first: sent again unchanged it is refused for
    // ever. Plain moves and removals stay in `changes` and are rebuilt from the new heads; an
    // undo or redo is dropped, the newer change wins.
    if (ink.queued && *ink.queued == start.job) {
      for (const Uuid& id : ink.queued->object_ids()) ink.changes.erase(id);
      ink.queued.reset();
      ink.history.drop_pending();
    }
    ink.retry_job.reset();
    ink.retry_heads.clear();
    ink.failure = error;
    return {.project = true, .flush = false, .redraw = true};
  }

  if (!ids.empty() && ink.enabled && ink.generation == start.generation) {
    ink.retry_job = remainder;
    ink.retry_heads = start.heads_before;
  }
  // Nothing was sent: the job goes again at the next flush, which the class's next document
  // starts, instead of waiting for the user to retry.
  if (error == kWaitingForClass) return {.project = reread, .flush = false, .redraw = true};
  ink.failure = error;
  return {.project = reread, .flush = false, .redraw = true};
}

}  // namespace

Completion complete_task(InkSync& ink, const UploadResult& result, const TaskStart& start,
                         const CompletionHooks& hooks) {
  ink.active = false;
  const InkJob& job = start.job;
  std::optional<InkJob> sent;
  std::optional<InkJob> remainder;
  std::size_t answered = 0;
  if (!start.steps) {
    if (result.error)
      remainder = job;
    else
      sent = job;
  } else {
    const auto& steps = *start.steps;
    answered = std::min(result.answers.size(), steps.size());
    const auto split = steps.begin() + static_cast<std::ptrdiff_t>(answered);
    sent = InkJob::from_jobs({steps.begin(), split});
    remainder = InkJob::from_jobs({split, steps.end()});
  }
  if (sent && !job.is<ReadJob>() && !job.is<RefreshJob>()) {
    Json receipt;
    if (!start.steps || answered == 1) {
      receipt = result.answers.empty() ? Json(nullptr) : result.answers.front();
    } else {
      Json replies = Json::array();
      for (std::size_t i = 0; i < answered; ++i) replies.push_back(result.answers[i]);
      receipt = Json::object();
      receipt["replies"] = std::move(replies);
    }
    const bool to_history = ink.enabled && start.generation == ink.generation && !remainder;
    if (auto failed = ink.accept_receipt(*sent, start.heads_before, receipt, to_history)) {
      // What the job committed is settled by the re-read this asks for.
      ink.failure = std::move(*failed);
      ink.refresh = true;
      return {.project = false, .flush = false, .redraw = true};
    }
    ink.settle(*sent);
    ink.batch_limit = std::min(kMaxBatchJobs, 2 * ink.batch_limit);
    if (result.scene.is_null()) ink.refresh = true;
  }
  if (!result.scene.is_null()) {
    ink.apply_document_ink(result.scene);
    if (hooks.apply_scene) hooks.apply_scene(result.scene);
  }
  for (const ReadContent& read : result.contents) store_points(ink, read);
  if (job.is<RefreshJob>()) ink.refresh = false;
  if (remainder && result.error)
    return fail_write(ink, *result.error, *remainder, result, start, hooks);
  ink.prune();
  return {.project = true, .flush = false, .redraw = true};
}

}  // namespace cloud_scene::ink
