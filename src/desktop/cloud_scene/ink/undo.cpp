/*
 * Turns one undo or redo step into a single queued job. A request that cannot start now is turned
 * away first; then the history prepares a plan against the confirmed heads. The plan is walked
 * twice: the first pass checks each item and builds its job, the second records the targets in
 * `changes`. Only after both does the step begin and the joined job go into `queued`, so a refusal
 * on a late item leaves no earlier item half applied.
 */
#include "desktop/cloud_scene/ink/undo.hpp"

#include <fmt/format.h>

#include <map>

#include "desktop/check_support/fault_points.hpp"

namespace cloud_scene::ink {

namespace {

// A fault of the checks: the undo of an erase written as a new stroke made from the removed
// one's record, under a fresh id (left in `id`), as a client that re-creates erased ink would.
InkJob recreated(const InkSync& ink, const Uuid& from, const Head& head, Uuid& id,
                 const Placement& target) {
  using base::json::f32_value;
  id = Uuid::new_v4();
  Json points = Json::array();
  // `at` throws for a stroke without points; the caller has already refused such an item, so the
  // lookup holds.
  for (const scene::Vec2& p : *ink.contents().at(from))
    points.push_back(Json{{"x", f32_value(p.x)}, {"y", f32_value(p.y)}});
  Json record = Json::object();
  record["id"] = id.to_string();
  record["placement"] = target.serialize();
  record["size"] = head.size.serialize();
  record["width"] = f32_value(head.width);
  record["color"] = head.color;
  record["points"] = std::move(points);
  if (head.parent_id) record["parentId"] = head.parent_id->to_string();
  if (head.base_size) record["baseSize"] = head.base_size->serialize();
  if (head.page_id) record["pageId"] = head.page_id->to_string();
  return InkJob{CreateJob{std::move(record), id}};
}

// The history, the removed head and the points follow the re-created stroke's id.
void follow_new_id(InkSync& ink, const Uuid& from, const Uuid& to) {
  // Other steps may name the same stroke, so both lists and the pending step are renamed; an entry
  // left on the old id would miss the new stroke.
  const auto rename = [&](HistoryStep& step) {
    for (HistoryEntry& e : step)
      if (e.id == from) e.id = to;
  };
  for (auto* list : {&ink.history.undo, &ink.history.redo})
    for (HistoryStep& step : *list) rename(step);
  if (ink.history.pending) rename(ink.history.pending->step);
  Head head = ink.removed.at(from);
  head.id = to;
  ink.removed[to] = std::move(head);
  ink.keep_points(to, ink.contents().at(from));
}

}  // namespace

HistoryAnswer request_history(InkSync& ink, const HistoryRequest& request) {
  if (!ink.enabled) return {kNoInkRight, false, true};
  // The plan is built from confirmed heads, so it waits until no local work, running task, failure
  // or gesture is outstanding that could make them out of date.
  if (ink.active || !ink.pending.empty() || !ink.changes.empty() || ink.queued || ink.retry_job ||
      !ink.failure.empty() || !request.gesture_idle)
    return {kWaitForSave, false, true};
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
  // Filled only by the fault below: the removed stroke's id and the one it is re-created under.
  std::map<Uuid, Uuid> new_ids;
  for (const InkHistory::PlanItem& item : plan) {
    const auto held = ink.confirmed().find(item.id);
    const Head* head = held != ink.confirmed().end() ? &held->second : nullptr;
    // An erased stroke has left `confirmed`; its head in `removed` still gives the author and
    // parent for the checks below.
    if (!head)
      if (const auto gone = ink.removed.find(item.id); gone != ink.removed.end())
        head = &gone->second;
    if (!head) return refuse(kHistoryGone);
    if (!request.teacher && !ink.own(*head)) return refuse(kOnlyOwnInk);
    // Without a `parent_held` callback the parent counts as gone. The history also forgets the
    // stroke here, as its parent is not there to hold it.
    if (head->parent_id && !(request.parent_held && request.parent_held(*head->parent_id))) {
      ink.history.forget_object(item.id);
      return refuse(kParentDeleted);
    }
    // Only an item that puts a stroke somewhere needs its points; a removal goes ahead without
    // them.
    if (item.target && !ink.contents().contains(item.id)) {
      HistoryAnswer answer = refuse(kWaitForPoints);
      answer.later = true;
      return answer;
    }
    // No target means remove; a target means move while the stroke is confirmed, otherwise
    // restore. Undoing an erase finds the head only in `removed` and restores it; redoing that
    // erase has no target and removes it.
    if (!item.target)
      jobs.push_back({RemoveJob{item.revision, item.id}});
    else if (held != ink.confirmed().end())
      jobs.push_back({MoveJob{item.revision, item.id, *item.target}});
    else if (!request.redo && PELU_FAULT("erase-undo-new-id"))
      jobs.push_back(recreated(ink, item.id, *head, new_ids[item.id], *item.target));
    else
      jobs.push_back({RestoreJob{item.revision, item.id, *item.target}});
  }
  for (const InkHistory::PlanItem& item : plan) {
    const auto renamed = new_ids.find(item.id);
    // A re-created stroke is recorded under its new id, the one its create job carries.
    ink.changes[renamed != new_ids.end() ? renamed->second : item.id] =
        item.target ? PendingChange::move(*item.target) : PendingChange::remove();
  }
  ink.history.begin(request.redo);
  for (const auto& [from, to] : new_ids) follow_new_id(ink, from, to);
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
