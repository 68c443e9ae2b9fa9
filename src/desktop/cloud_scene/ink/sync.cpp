/*
 * Keeps the local ink state in step with the document. Local work waits in `pending` and
 * `changes`; `choose_job` builds the next job from it, `heads_before` gives the heads to judge the
 * answer against, `accept_receipt` carries confirmed revisions into `confirmed_`, `removed` and
 * the history, and `settle` drops the local work a job has carried out. `apply_document_ink` takes
 * in a whole scene reading instead. `confirmed_read_` counts the confirmed strokes whose points
 * are kept, so code that alters `confirmed_` or `contents_` directly must leave that count right
 * or have it taken again.
 */
#include "desktop/cloud_scene/ink/sync.hpp"

#include <algorithm>
#include <unordered_set>

namespace cloud_scene::ink {

using base::json::member;
using base::json::member_or_null;

namespace {

constexpr std::string_view kReceiptInvalid = "笔迹回执无效";
constexpr std::string_view kNoRevision = "笔迹回执缺少版本";
constexpr std::string_view kWrongId = "笔迹回执身份不符";
constexpr std::string_view kBadRevision = "笔迹回执版本无效";

std::size_t point_count(const Json& record) {
  const Json* points = member(record, "points");
  // A record without a point array counts as 0 and uses none of the batch's point budget.
  return points != nullptr && points->is_array() ? points->size() : 0;
}

// The receipt's "id" names exactly this object, in its canonical text.
bool names_id(const Json& receipt, const Uuid& id) {
  const Json* text = member(receipt, "id");
  return text != nullptr && text->is_string() &&
         text->get_ref<const std::string&>() == id.to_string();
}

std::optional<Head> read_head(const Json& value) {
  auto head = Head::from_value(value);
  if (!head) return std::nullopt;
  return *head;
}

const Head* find_head(const Heads& heads, const Uuid& id) {
  const auto found = heads.find(id);
  return found == heads.end() ? nullptr : &found->second;
}

std::optional<std::string> fail(std::string_view text) {
  return std::string(text);
}

}  // namespace

// --- choosing the next job

std::optional<InkJob> InkSync::next_job() {
  // Strokes in `alone` go one at a time, ahead of everything else, until they leave `pending`. The
  // clean-up has to come first, because `pending.at` throws for an id that is gone.
  std::erase_if(alone, [&](const Uuid& id) { return !pending.contains(id); });
  if (!alone.empty())
    return InkJob::create_from_pending(pending.at(*alone.begin()), *alone.begin());
  // A limit of 0 is raised to 1, so a job can still be built.
  const std::size_t limit = std::clamp<std::size_t>(batch_limit, 1, kMaxBatchJobs);
  std::vector<InkJob> batch;
  std::unordered_set<Uuid> used;
  if (!legacy) {
    std::map<Uuid, std::vector<CutPiece>> groups;
    for (const auto& [id, stroke] : pending) {
      const auto source = cut_source(stroke.record);
      // A cut is sent as one only while its source is confirmed and marked for removal. Otherwise
      // the piece stays out of `groups` and can go as a plain create below.
      if (!source || !confirmed_.contains(*source)) continue;
      const auto change = changes.find(*source);
      if (change == changes.end() || !change->second.is_remove()) continue;
      Json piece = stroke.record.at("cut");
      if (piece.is_object()) piece.erase("source");  // keeps the other keys' order
      piece["id"] = member_or_null(stroke.record, "id");
      piece["size"] = member_or_null(stroke.record, "size");
      piece["placement"] = member_or_null(stroke.record, "placement");
      groups[*source].push_back(CutPiece{id, std::move(piece)});
    }
    for (auto& [source, pieces] : groups) {
      // Besides the cut itself, each piece needs room under the limit, though a cut already taken
      // counts as one job. With a limit of 10 and 2 jobs in the batch, a cut into 7 pieces is
      // taken and one into 8 is not. The first cut is taken whatever its size, or a large one
      // could never go.
      if (!batch.empty() && batch.size() + pieces.size() >= limit) break;
      // Marking the source and the pieces keeps the loops below from also sending a removal and
      // creates for them. The ids must be read before the pieces are moved into the job.
      used.insert(source);
      for (const CutPiece& p : pieces) used.insert(p.id);
      batch.push_back(InkJob{CutJob{confirmed_.at(source).revision, source, std::move(pieces)}});
    }
  }
  std::size_t points = 0;
  for (const auto& [id, stroke] : pending) {
    if (used.contains(id)) continue;
    if (batch.size() >= limit) break;
    const std::size_t n = point_count(stroke.record);
    // A stroke over the budget by itself still goes when no points precede it: 25000 points are
    // accepted first, but 6000 after 15000 end the loop.
    if (points > 0 && points + n > kMaxBatchPoints) break;
    used.insert(id);
    batch.push_back(InkJob::create_from_pending(stroke, id));
    points += n;
  }
  // The loop erases from `changes`, so it walks a copy.
  const auto wanted = changes;
  for (const auto& [id, change] : wanted) {
    if (batch.size() >= limit) break;
    // A change of a stroke that is still pending waits until the stroke has left `pending`.
    if (used.contains(id) || pending.contains(id)) continue;
    const Head* head = find_head(confirmed_, id);
    if (head == nullptr) {
      // With no held head there is no revision to expect, so the change cannot be sent and is
      // dropped.
      changes.erase(id);
      continue;
    }
    if (change.is_remove()) {
      batch.push_back(InkJob{RemoveJob{head->revision, id}});
    } else if (same_placement(*change.move_to, head->placement)) {
      changes.erase(id);
    } else {
      batch.push_back(InkJob{MoveJob{head->revision, id, *change.move_to}});
    }
  }
  if (batch.empty()) return std::nullopt;
  // A legacy flush sends only the first job. Building a job takes nothing out of `pending`, and
  // `changes` loses only entries with nothing to send, so the rest is found again by the next
  // call.
  if (batch.size() == 1 || legacy) return std::move(batch.front());
  // Halved until it fits the budget; the jobs are independent, so any prefix is a batch.
  while (batch.size() > 1) {
    const auto size =
        realtime::compressed_size(base::json::dump(InkJob{BatchJob{batch}}.request().body));
    // A size that could not be worked out counts as too large. A batch of 100 shrinks to 50, then
    // 25, and in the end to a single job, which is sent without a size check.
    if (size && *size <= kMaxBatchCompressedBytes) break;
    batch.resize(batch.size() / 2);
  }
  if (batch.size() == 1) return std::move(batch.front());
  return InkJob{BatchJob{std::move(batch)}};
}

// --- the confirmed strokes

void InkSync::confirm(const Uuid& id, Head head) {
  const auto [at, added] = confirmed_.insert_or_assign(id, std::move(head));
  // Only a new id can raise the count; a new head for a stroke already held leaves it alone.
  if (added && contents_.contains(id)) ++confirmed_read_;
}

std::optional<Head> InkSync::unconfirm(const Uuid& id) {
  const auto found = confirmed_.find(id);
  if (found == confirmed_.end()) return std::nullopt;
  Head head = std::move(found->second);
  confirmed_.erase(found);
  if (contents_.contains(id)) --confirmed_read_;
  return head;
}

void InkSync::confirm_all(Heads heads) {
  // Ids may come, stay and go at once here, so the count is taken again from zero.
  // `apply_document_ink` depends on that, as it takes entries out of `confirmed_` directly.
  confirmed_ = std::move(heads);
  // One walk along both maps, ordered by id alike.
  confirmed_read_ = 0;
  auto points = contents_.begin();
  // Confirmed 2, 5, 7 with points for 1, 2, 7 give a count of 2: 1 is skipped, 2 matches, 5 finds
  // nothing and 7 matches.
  for (const auto& [id, head] : confirmed_) {
    while (points != contents_.end() && points->first < id) ++points;
    if (points == contents_.end()) break;
    if (points->first == id) ++confirmed_read_;
  }
}

void InkSync::keep_points(const Uuid& id, scene::PointList points) {
  const auto [at, added] = contents_.insert_or_assign(id, std::move(points));
  // The mirror of `confirm`: whichever of head and points comes second raises the count, and
  // whichever goes first lowers it.
  if (added && confirmed_.contains(id)) ++confirmed_read_;
}

void InkSync::forget_points(const Uuid& id) {
  if (contents_.erase(id) != 0 && confirmed_.contains(id)) --confirmed_read_;
}

void InkSync::fail_load(const Uuid& id, std::string error) {
  // A failure text that is not empty stops `choose_job` from building further reads until it is
  // cleared.
  load_failure = std::move(error);
  load_failed.insert(id);
}

void InkSync::clear_load_failure() {
  load_failure.clear();
  load_failed.clear();
}

// --- receipts

std::optional<std::string> InkSync::confirm_revision(const Uuid& id, const Head* before,
                                                     const Head* after, const Json& revision,
                                                     std::vector<HistoryEntry>& commits,
                                                     std::vector<Uuid>& stale) {
  // Applies one object's confirmed revision. A null `before` means nothing was held and a null
  // `after` that the object was removed. A returned text is a refusal; none is returned both for
  // an applied revision and for one that is only stale.
  if (!revision.is_string()) return fail(kBadRevision);
  const std::string& text = revision.get_ref<const std::string&>();
  const auto value = base::json::parse_counter(text);
  if (!value) return fail(kBadRevision);
  // The entry is added even when the revision turns out stale; `accept_receipt` then forgets every
  // step naming that id.
  commits.push_back(HistoryEntry{text, before ? std::optional(before->placement) : std::nullopt,
                                 after ? std::optional(after->placement) : std::nullopt, id});
  const Head* held = find_head(confirmed_, id);
  bool is_stale = false;
  if (held != nullptr) {
    const auto held_value = base::json::parse_counter(held->revision);
    // Revisions are compared as numbers, since as text "10" would sort before "9". An equal
    // revision is not stale.
    is_stale = held_value && *held_value > *value;
  } else {
    // An object not held may have been removed by a newer reading. With the room at 40, a receipt
    // of revision 38 must not bring it back.
    is_stale = *value < room_revision;
  }
  if (is_stale) {
    stale.push_back(id);
    return std::nullopt;
  }
  if (after != nullptr) {
    confirm(id, *after);
    removed.erase(id);
  } else {
    // The last known head is looked for among the held ones, then in `before`, then in `removed`.
    // It is kept with the removal's revision, and `project` can draw the stroke from it during a
    // restore.
    std::optional<Head> gone = unconfirm(id);
    if (!gone && before != nullptr) gone = *before;
    if (!gone)
      if (const Head* kept = find_head(removed, id)) gone = *kept;
    if (gone) {
      gone->revision = text;
      removed[id] = std::move(*gone);
    }
  }
  // The room revision never goes back here. With the room at 50 and the object held at 30, a
  // receipt of 45 updates the object while the room stays at 50.
  room_revision = std::max(room_revision, *value);
  return std::nullopt;
}

std::optional<std::string> InkSync::check_receipt(const InkJob& job, const Heads& before,
                                                  const Json& receipt,
                                                  std::vector<HistoryEntry>& commits,
                                                  std::vector<Uuid>& stale) {
  if (const auto* batch = job.as<BatchJob>()) {
    const Json* replies = member(receipt, "replies");
    // There must be exactly one reply per job, in the order of the jobs, as replies are paired by
    // position.
    if (replies == nullptr || !replies->is_array() || replies->size() != batch->jobs.size())
      return fail(kReceiptInvalid);
    for (std::size_t i = 0; i < batch->jobs.size(); ++i)
      if (auto failed = check_receipt(batch->jobs[i], before, (*replies)[i], commits, stale))
        return failed;
    return std::nullopt;
  }
  if (const auto* cut = job.as<CutJob>()) {
    const Json* revision = member(receipt, "revision");
    if (revision == nullptr || !revision->is_string()) return fail(kNoRevision);
    if (!names_id(receipt, cut->source)) return fail(kWrongId);
    // The source is confirmed as removed before the pieces are read, so its history entry precedes
    // theirs.
    if (auto failed = confirm_revision(cut->source, find_head(before, cut->source), nullptr,
                                       *revision, commits, stale))
      return failed;
    const Json* pieces = member(receipt, "pieces");
    if (pieces == nullptr || !pieces->is_array() || pieces->size() != cut->pieces.size())
      return fail(kReceiptInvalid);
    for (std::size_t i = 0; i < cut->pieces.size(); ++i) {
      const auto head = read_head((*pieces)[i]);
      if (!head) return fail(kReceiptInvalid);
      // Pieces must come back in the order they were sent; a right id in the wrong place is
      // refused.
      if (head->id != cut->pieces[i].id) return fail(kWrongId);
      const Uuid id = head->id;
      if (auto failed = confirm_revision(id, find_head(before, id), &*head, Json(head->revision),
                                         commits, stale))
        return failed;
    }
    return std::nullopt;
  }
  if (const auto* remove = job.as<RemoveJob>()) {
    // A removal leaves no head to send back, so its revision comes in a member of its own.
    const Json* revision = member(receipt, "sceneRevision");
    if (revision == nullptr || !revision->is_string()) return fail(kNoRevision);
    if (!names_id(receipt, remove->id)) return fail(kWrongId);
    return confirm_revision(remove->id, find_head(before, remove->id), nullptr, *revision, commits,
                            stale);
  }
  // What remains is a create, move or restore: one id, answered with the object's whole head.
  const auto ids = job.object_ids();
  if (ids.empty()) return std::nullopt;  // Read, Refresh
  const Uuid& id = ids.front();
  const auto head = read_head(receipt);
  if (!head) return fail(kReceiptInvalid);
  if (!names_id(receipt, id)) return fail(kWrongId);
  return confirm_revision(id, find_head(before, id), &*head, Json(head->revision), commits, stale);
}

std::optional<std::string> InkSync::accept_receipt(const InkJob& job, const Heads& before,
                                                   const Json& receipt, bool to_history) {
  std::vector<HistoryEntry> commits;
  std::vector<Uuid> stale;
  // A refusal returns before the history, `queued` and the kept retry are touched.
  if (auto failed = check_receipt(job, before, receipt, commits, stale)) return failed;
  if (to_history && !commits.empty()) {
    // A queued job marks the receipt as that of an undo or redo, whose step moves to the other
    // list; without one the entries form a new undo step. This has to be read before `queued` is
    // reset.
    const bool was_queued = queued.has_value();
    queued.reset();
    if (was_queued)
      history.commit_pending(std::move(commits));
    else
      history.record_step(std::move(commits));
  }
  // This runs after the step is recorded, so that the new step goes as well when it names a stale
  // id.
  for (const Uuid& id : stale) history.forget_object(id);
  retry_job.reset();
  retry_heads.clear();
  return std::nullopt;
}

// --- settling

void InkSync::settle_created(const Uuid& id, const Json& placement) {
  const auto found = pending.find(id);
  if (found != pending.end()) {
    if (const auto* ink = found->second.object.as<scene::InkContent>(); ink && ink->points)
      keep_points(id, ink->points);
    pending.erase(found);
  }
  const auto change = changes.find(id);
  // A move to the very placement the create carried is done. One made later differs and stays for
  // the next job.
  if (change != changes.end() && !change->second.is_remove() &&
      change->second.move_to->serialize() == placement)
    changes.erase(change);
}

void InkSync::settle(const InkJob& job) {
  // A change goes only if it is still the one the job carried. If a job moved a stroke to x 10 and
  // it has since been dragged to x 30, the change stays and is sent next.
  const auto drop_change = [&](const Uuid& id, auto&& matches) {
    const auto found = changes.find(id);
    if (found != changes.end() && matches(found->second)) changes.erase(found);
  };
  const auto drop_move_to = [&](const Uuid& id, const Placement& placement) {
    drop_change(id, [&](const PendingChange& c) {
      return !c.is_remove() && same_placement(*c.move_to, placement);
    });
  };
  const auto drop_remove = [&](const Uuid& id) {
    drop_change(id, [](const PendingChange& c) { return c.is_remove(); });
  };
  if (const auto* create = job.as<CreateJob>()) {
    settle_created(create->id, member_or_null(create->record, "placement"));
  } else if (const auto* move = job.as<MoveJob>()) {
    drop_move_to(move->id, move->placement);
  } else if (const auto* restore = job.as<RestoreJob>()) {
    drop_move_to(restore->id, restore->placement);
  } else if (const auto* remove = job.as<RemoveJob>()) {
    drop_remove(remove->id);
  } else if (const auto* cut = job.as<CutJob>()) {
    drop_remove(cut->source);
    for (const CutPiece& p : cut->pieces)
      settle_created(p.id, member_or_null(p.piece, "placement"));
  } else if (const auto* batch = job.as<BatchJob>()) {
    for (const InkJob& inner : batch->jobs) settle(inner);
  }
}

// --- the document

std::set<Uuid> InkSync::job_ids() const {
  std::set<Uuid> ids;
  // `apply_document_ink` spares the local work of these strokes and `prune` their removed heads,
  // because the jobs may still be sent.
  for (const auto* job : {&queued, &retry_job})
    if (*job)
      for (const Uuid& id : (*job)->object_ids()) ids.insert(id);
  return ids;
}

bool InkSync::apply_document_ink(const Json& scene) {
  const Json* revision = member(scene, "revision");
  if (revision == nullptr || !revision->is_string()) return false;
  const auto value = base::json::parse_counter(revision->get_ref<const std::string&>());
  // A reading older than what receipts have confirmed would undo them, so it is refused; one of
  // the same revision is taken. The result tells whether the drawing changed, so false does not
  // mean the reading was refused.
  if (!value || *value < room_revision) return false;
  const Json* list = member(scene, "ink");
  if (list == nullptr || !list->is_array()) return false;
  // A commit changes a few heads of thousands: the others are taken from the last reading, and
  // those still held are moved over from `confirmed_` rather than copied. What is left in
  // `confirmed_` afterwards is what changed or went.
  Heads heads;
  std::vector<Uuid> moved;
  bool drawn = false;
  const auto changed = [&](const Uuid& id, const Head& head) {
    // A head with neither points nor a pending stroke draws nothing, so its change does not count.
    // The old head is looked up in `confirmed_`, which must not be replaced until the loops are
    // done.
    if (drawn || !(contents_.contains(id) || pending.contains(id))) return;
    const Head* old = find_head(confirmed_, id);
    drawn = old == nullptr || !(*old == head);
  };
  const auto give_back = [&] {
    // Puts the moved heads back, so an unreadable item leaves `confirmed_` as it was before the
    // call.
    for (const Uuid& id : moved) confirmed_.insert(heads.extract(id));
  };
  for (const Json& item : *list) {
    const std::string* text = base::json::text_at(item, {"id"});
    const auto key = text ? Uuid::parse(*text) : std::nullopt;
    if (key) {
      const auto known = read_heads_.find(*key);
      // The same JSON as last time means the head need not be parsed again.
      if (known != read_heads_.end() && known->second.first == item) {
        // The held head can differ from the cached one when a receipt has changed it since. It
        // then goes back, so that `changed` can compare it with the one from the list.
        if (auto node = confirmed_.extract(*key); node && node.mapped() == known->second.second) {
          // A list naming an id twice keeps the first; the node goes back for a failed read.
          if (auto placed = heads.insert(std::move(node)); placed.inserted)
            moved.push_back(*key);
          else
            confirmed_.insert(std::move(placed.node));
          continue;
        } else if (node) {
          confirmed_.insert(std::move(node));
        }
        changed(*key, known->second.second);
        heads.insert_or_assign(*key, known->second.second);
        continue;
      }
    }
    auto head = read_head(item);
    if (!head) {
      give_back();
      return false;
    }
    const Uuid id = head->id;
    // Only an item whose text id agrees with the parsed head is cached, since the lookup above
    // goes by that text.
    if (key && *key == id) read_heads_.insert_or_assign(id, std::pair{item, *head});
    changed(id, *head);
    heads.insert_or_assign(id, std::move(*head));
  }
  // Stale cache entries are cleared only once they pile up: with 1000 strokes, above 2064 entries.
  // Most readings thus skip the walk.
  if (read_heads_.size() > 2 * heads.size() + 64)
    std::erase_if(read_heads_, [&](const auto& e) { return !heads.contains(e.first); });
  const std::set<Uuid> kept = job_ids();
  for (const auto& [id, head] : confirmed_) {
    if (heads.contains(id)) continue;
    drawn = true;
    // The head of a stroke that has gone is remembered for undo and for jobs that still name it;
    // `prune` drops it when nothing does.
    removed[id] = head;
    if (!kept.contains(id)) {
      changes.erase(id);
      pending.erase(id);
    }
  }
  // A create whose answer never came (a replaced connection, a failed check) is in the list as
  // this participant's own, or as a piece of the stroke this participant cut (a piece keeps the
  // cut stroke's author): it is settled here, or it would be sent again and refused for good.
  for (auto it = pending.begin(); it != pending.end();) {
    const Head* head = find_head(heads, it->first);
    const bool made_here =
        head != nullptr &&
        (own(*head) || (head->source_id && cut_source(it->second.record) == head->source_id));
    if (!made_here) {
      ++it;
      continue;
    }
    if (const auto* ink = it->second.object.as<scene::InkContent>(); ink && ink->points)
      keep_points(it->first, ink->points);
    const auto change = changes.find(it->first);
    if (change != changes.end() && !change->second.is_remove() &&
        same_placement(*change->second.move_to, head->placement))
      changes.erase(change);
    removed.erase(it->first);
    it = pending.erase(it);
    drawn = true;
  }
  confirm_all(std::move(heads));
  room_revision = *value;
  if (!load_failed.empty()) {
    // Once none of the strokes that failed to load is held any more, the error goes with them and
    // reads can start again.
    std::erase_if(load_failed, [&](const Uuid& id) { return !confirmed_.contains(id); });
    if (load_failed.empty()) load_failure.clear();
  }
  // A kept job with such a create is spent: its other work is still in `pending` and `changes`
  // and goes in the next job built from them.
  if (retry_job && create_landed(*retry_job)) {
    retry_job.reset();
    retry_heads.clear();
    failure.clear();
  }
  prune();
  return drawn;
}

bool InkSync::create_landed(const InkJob& job) const {
  const auto landed = [&](const InkJob& j) {
    const auto* create = j.as<CreateJob>();
    if (create == nullptr || pending.contains(create->id)) return false;
    const Head* head = find_head(confirmed_, create->id);
    // A piece of a cut keeps the cut stroke's author; settled, it was this client's.
    return head != nullptr && (own(*head) || head->source_id.has_value());
  };
  // One landed create is enough to spend a whole batch, since sending it again would repeat that
  // create.
  if (const auto* batch = job.as<BatchJob>()) return std::ranges::any_of(batch->jobs, landed);
  return landed(job);
}

void InkSync::prune() {
  // While `active` is set, removed heads and points stay, even those no job or history step names.
  if (active) return;
  std::set<Uuid> needed = job_ids();
  history.collect_ids(needed);
  // Removed heads are trimmed first, because the points kept below depend on which of them are
  // left.
  std::erase_if(removed, [&](const auto& e) { return !needed.contains(e.first); });
  // Confirmed strokes keep their points, so the count of read ones stays as it is.
  std::erase_if(contents_, [&](const auto& e) {
    return !removed.contains(e.first) && !confirmed_.contains(e.first) &&
           !pending.contains(e.first);
  });
}

void InkSync::discard_local_work() {
  ++generation;
  history.clear();
  queued.reset();
  retry_job.reset();
  retry_heads.clear();
  pending.clear();
  changes.clear();
  alone.clear();
  batch_limit = kMaxBatchJobs;
  removed.clear();
  failure.clear();
  // With the history, jobs, pending strokes and removed heads already gone, this leaves points
  // only for confirmed strokes, unless `active` is set.
  prune();
}

// --- the flush

std::optional<InkJob> InkSync::choose_job() {
  if (refresh) return InkJob{RefreshJob{}};
  // A kept retry goes first, then a queued undo or redo, then new work. A recorded failure or
  // disabled ink holds back all three but not refreshes or reads.
  if (failure.empty() && enabled) {
    if (retry_job) return retry_job;
    if (queued) return queued;
    if (auto job = next_job()) return job;
  }
  if (!load_failure.empty()) return std::nullopt;
  ReadJob read;
  for (const auto& [id, head] : confirmed_) {
    if (read.ids.size() >= kMaxReadIds) break;
    // Pending strokes have their points here already. With 300 strokes unread, successive reads
    // ask for 128, 128 and 44 as the points come in.
    if (!contents_.contains(id) && !pending.contains(id)) read.ids.push_back(id);
  }
  if (read.ids.empty()) return std::nullopt;
  return InkJob{std::move(read)};
}

Heads InkSync::heads_before(const InkJob& job) const {
  // A retry is judged against the heads of its first attempt: a reading since then may already
  // show the job's effect, and the history would record that as the state before.
  if (retry_job) return retry_heads;
  Heads before;
  for (const Uuid& id : job.object_ids())
    if (const Head* head = find_head(confirmed_, id)) before.emplace(id, *head);
  return before;
}

Json InkSync::status_json() const {
  Json out = Json::object();
  out["creates"] = pending.size();
  out["changes"] = changes.size();
  out["history"] = queued ? queued->summary() : Json(nullptr);
  out["failed"] = retry_job ? retry_job->summary() : Json(nullptr);
  out["legacy"] = legacy;
  out["error"] = failure;
  return out;
}

std::optional<Uuid> InkSync::parent_of(const Uuid& id, const Heads& before) const {
  // The head from before the job decides; the pending record serves strokes without a parent
  // there, such as new ones.
  if (const Head* head = find_head(before, id); head && head->parent_id) return head->parent_id;
  if (const auto found = pending.find(id); found != pending.end())
    if (const std::string* parent = base::json::text_at(found->second.record, {"parentId"}))
      return Uuid::parse(*parent);
  return std::nullopt;
}

}  // namespace cloud_scene::ink
