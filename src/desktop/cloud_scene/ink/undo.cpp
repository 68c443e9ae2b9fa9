#include "desktop/cloud_scene/ink/undo.hpp"

#include <fmt/format.h>

namespace cloud_scene::ink {

HistoryAnswer request_history(InkSync& ink, const HistoryRequest& request) {
  if (!ink.enabled) return {kNoInkRight};
  if (ink.active || !ink.pending.empty() || !ink.changes.empty() || ink.queued || ink.retry_job ||
      !ink.failure.empty() || !request.gesture_idle)
    return {kWaitForSave};
  if ((request.redo ? ink.history.redo : ink.history.undo).empty()) return {kNothingToUndo};
  auto prepared = ink.history.prepare(request.redo, ink.confirmed());
  if (auto* refusal = std::get_if<std::string>(&prepared)) return {*refusal};
  const auto& plan = std::get<std::vector<InkHistory::PlanItem>>(prepared);

  // Every item is checked before anything is recorded: half of a refused undo never lands.
  const auto refuse = [&](const char* notice) {
    ink.history.drop_pending();
    ink.prune();
    return HistoryAnswer{notice};
  };
  std::vector<InkJob> jobs;
  jobs.reserve(plan.size());
  for (const InkHistory::PlanItem& item : plan) {
    const auto held = ink.confirmed().find(item.id);
    const Head* head = held != ink.confirmed().end() ? &held->second : nullptr;
    if (!head)
      if (const auto gone = ink.removed.find(item.id); gone != ink.removed.end())
        head = &gone->second;
    if (!head) return refuse(kHistoryGone);
    if (!request.teacher && !ink.own(*head)) return refuse(kOnlyOwnInk);
    if (head->parent_id && !(request.parent_held && request.parent_held(*head->parent_id))) {
      ink.history.forget_object(item.id);
      return refuse(kParentDeleted);
    }
    if (item.target && !ink.contents().contains(item.id)) return refuse(kWaitForPoints);
    if (!item.target)
      jobs.push_back({RemoveJob{item.revision, item.id}});
    else if (held != ink.confirmed().end())
      jobs.push_back({MoveJob{item.revision, item.id, *item.target}});
    else
      jobs.push_back({RestoreJob{item.revision, item.id, *item.target}});
  }
  for (const InkHistory::PlanItem& item : plan)
    ink.changes[item.id] =
        item.target ? PendingChange::move(*item.target) : PendingChange::remove();
  ink.history.begin(request.redo);
  ink.queued = InkJob::from_jobs(jobs);
  return {request.redo ? kRedone : kUndone, true};
}

std::string history_trace_line(const InkSync& ink, bool redo, const std::string& notice) {
  const bool pending = ink.queued || ink.retry_job || !ink.changes.empty() || !ink.pending.empty();
  return fmt::format(
      "INK_HISTORY_ATTEMPT redo={} notice={} heads={} archive={} content={} active={} pending={}\n",
      redo, notice, ink.confirmed().size(), ink.removed.size(), ink.contents().size(), ink.active,
      pending);
}

}  // namespace cloud_scene::ink
