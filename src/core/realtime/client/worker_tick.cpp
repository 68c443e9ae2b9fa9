// Keeping a client in step: applying the teacher's commits in order, the teacher's catch-up of
// a peer that fell behind, and the periodic duties of every turn and of the pump's Tick.
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/queries.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member;
using base::json::member_or_null;

std::string text_or_empty(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool session_ended(const Json& doc) {
  return document::is_text(member(member_or_null(doc, "session"), "status"), "ended");
}

}  // namespace

void RealtimeWorker::apply_commit(const Json& message) {
  const std::string author = text_or_empty(member_or_null(message, "author"));
  const std::string path = text_or_empty(member_or_null(message, "path"));
  const std::string id = text_or_empty(member_or_null(message, "id"));
  const std::string at = text_or_empty(member_or_null(message, "at"));
  const Json& commit_connections = member_or_null(message, "connections");
  auto reply = document::apply(document, author, path, member_or_null(message, "body"), at,
                               commit_connections);
  if (!reply) {
    Json data = Json::object();
    data["sequence"] = member_or_null(message, "sequence");
    data["path"] = path;
    data["error"] = reply.error();
    media_diagnostics::record("event-apply-failed", std::move(data));
    synced = false;
    last_hello = now() - 10'000;
    return;
  }
  document.record_receipt(id, *reply);
  connections = commit_connections.is_object() ? commit_connections : Json::object();
  synced = true;
  Json commit = Json::object();
  commit["id"] = id;
  commit["author"] = author;
  commit["path"] = path;
  commit["body"] = member_or_null(message, "body");
  commit["at"] = at;
  commit["connections"] = commit_connections;
  journal.unsaved.push_back(journal_record(member_or_null(document.value(), "room"),
                                           document::sequence(document.value()) - 1,
                                           std::move(commit)));
  // A student's point only caches the teacher's state: written at most every kStudentPointMs
  // (by tick) and at close, not once per commit.
  journal.point_due = true;
  // In a turn, the commits it brought are published once, at its end, before their answers.
  if (saves.grouping) {
    applied.emplace_back(id, std::move(*reply));
    return;
  }
  publish();
  resolve(id, std::move(*reply));
  publish();
}

void RealtimeWorker::apply_held() {
  while (true) {
    std::optional<Json> next = held.take(document::sequence(document.value()) + 1);
    if (!next) break;
    const Json message = std::move(*next);
    const std::uint64_t before = document::sequence(document.value());
    apply_commit(message);
    if (document::sequence(document.value()) == before) break;
  }
  const std::uint64_t own = document::sequence(document.value());
  held.drop_through(own);
}

void RealtimeWorker::catch_up(const std::string& peer, std::uint64_t since) {
  const std::uint64_t own = document::sequence(document.value());
  PeerCatchUp& state = peers.catch_ups[peer];
  const auto start = history.start();
  // A peer not known to follow this teacher's line (one that joined from a point of its own, or
  // followed the teacher's earlier term) waits for a snapshot: replayed commits would be held.
  const bool replayable = state.follows && since < own && start && *start <= since + 1;
  const int repeats = state.replayed_since == since ? state.repeats + 1 : 0;
  if (replayable && repeats <= kReplayRepeats) {
    const bool took_all = state.replayed_since && since >= state.replayed_to;
    state.batch = took_all ? std::min(state.batch * 2, kMaxReplay) : kMinReplay;
    std::size_t replayed = 0;
    for (const Json& message : history.messages) {
      const Json& number = member_or_null(message, "sequence");
      if (!number.is_number_unsigned() || number.get<std::uint64_t>() <= since) continue;
      if (replayed++ == state.batch) break;
      (void)send_message(message);
      state.replayed_to = number.get<std::uint64_t>();
    }
    state.replayed_since = since;
    state.repeats = repeats;
    return;
  }
  // A peer still at the same sequence after the replays lacks more than a lost commit (one it
  // could not apply): it gets the document, and replays again the next time.
  state.replayed_since.reset();
  state.repeats = 0;
  send_snapshot(peer, since, state);
}

void RealtimeWorker::send_snapshot(const std::string& peer, std::uint64_t since,
                                   PeerCatchUp& state) {
  const std::uint64_t own = document::sequence(document.value());
  const auto start = history.start();
  if (state.snapshot) {
    // The same snapshot again, while the peer would take it and replays could follow it.
    const std::uint64_t kept = state.snapshot->sequence;
    if (kept >= since && (kept == own || (start && *start <= kept + 1))) {
      if (outbound.frames.size() + state.snapshot->frames.size() <= kMaxQueuedFrames) {
        outbound.frames.insert(outbound.frames.end(), state.snapshot->frames.begin(),
                               state.snapshot->frames.end());
        state.snapshot->sent_at = now();
      }
      return;
    }
    state.snapshot.reset();
  }
  Json snapshot = Json::object();
  snapshot["type"] = "snapshot";
  snapshot["target"] = peer;
  snapshot["document"] = nullptr;
  snapshot["connections"] = connections;
  stamp(snapshot);
  // The document goes into the message for its writing only: often megabytes, it is not copied.
  std::expected<std::vector<Frame>, std::string> frames;
  document.lend(snapshot["document"], [&] { frames = encode(snapshot); });
  if (!frames || outbound.frames.size() + frames->size() > kMaxQueuedFrames) return;
  outbound.frames.insert(outbound.frames.end(), frames->begin(), frames->end());
  state.snapshot = SentSnapshot{own, std::move(*frames), now()};
  peers.snapshot_sent(own);
}

void RealtimeWorker::send_hello() {
  last_hello = now();
  Json hello = Json::object();
  hello["type"] = "hello";
  hello["proof"] = lease.proof;
  hello["sequence"] = document::sequence(document.value());
  hello["synced"] = synced;
  hello["clockMs"] = clock->unix_ms();
  (void)send_message(std::move(hello));
}

void RealtimeWorker::tick() {
  if (lease.teacher && end.stage == ClassEnd::Stage::Committed && now() - end.noted_at > 30'000) {
    end.stage = ClassEnd::Stage::Done;
    publish();
  }
  if (ready && now() - last_hello > 3'000 && outbound.frames.empty()) {
    // A hello names the sequence the peers can have.
    finish_save();
    send_hello();
  }
  if (ready && !lease.teacher && synced && outbound.frames.empty()) {
    for (const std::string& id : due_proposals())
      if (const auto entry = operations.pending.find(id); entry != operations.pending.end())
        (void)send_proposal(id, entry->second);
  }
  // The cloud takes only saved commits: the group whose save runs may yet be rejected.
  if (lease.teacher && checkpoint_dirty) {
    const std::shared_ptr<const document::Version> kept =
        !saves.saving.empty() ? saves.saved_version : document.version();
    if (kept && checkpoint_queue.try_send(kept)) checkpoint_dirty = false;
  }
  if (journal.point_due && now() - journal.last_point >= kStudentPointMs) save_student_point();
  mark_quiet_peers_gone();
}

void RealtimeWorker::save_student_point() {
  // Its failures are ignored: the teacher's point and snapshot are what a class recovers from.
  finish_student_point();
  journal.point_due = false;
  journal.last_point = now();
  if (!journal.ready || journal.fold_due(journal.unsaved.size(), document.text_size())) {
    (void)save_recovery_point();
    return;
  }
  // The records are written out and flushed on the save thread, off the worker's turns.
  journal.point_saving_records = journal.unsaved.size();
  journal.point_ticket = journal.saver().push(recovery_path, std::move(journal.unsaved));
  journal.unsaved.clear();
  journal.point_saving = true;
}

void RealtimeWorker::finish_student_point() {
  if (!journal.point_saving) return;
  journal.point_saving = false;
  if (auto appended = journal.thread->take(journal.point_ticket)) {
    journal.appended(journal.point_saving_records, *appended);
  } else {
    // Those records are not in the journal: the next point is a whole one.
    journal.thread->recover();
    journal.ready = false;
    journal.point_due = true;
  }
}

void RealtimeWorker::on_tick() {
  publish_board_viewport();
  if (saves.saving.empty() && session_ended(document.value()) && outbound.frames.empty() &&
      lease.teacher && (peers.identities.empty() || end.stage == ClassEnd::Stage::Confirmed) &&
      now() - end.noted_at > 2'000) {
    end.stage = ClassEnd::Stage::Done;
    publish();
  }
}

void RealtimeWorker::publish_board_viewport() {
  if (!ready || !synced || !lease.teacher || !outbound.frames.empty()) return;
  if (session_ended(document.value())) return;
  if (now() - last_viewport_sent < 250) return;
  std::optional<model::pdf_view::Viewport> viewport;
  {
    std::lock_guard lock(core.board_viewport->mutex);
    viewport = std::exchange(core.board_viewport->value, std::nullopt);
  }
  if (!viewport) return;
  last_viewport_sent = now();
  const Json body = viewport->serialize();
  accept_submission("control/board.viewport", body, std::nullopt);
  const Json& view =
      member_or_null(member_or_null(member_or_null(document.value(), "scene"), "viewport"), "view");
  if (base::json::strict_equal(view, body)) return;
  std::lock_guard lock(core.board_viewport->mutex);
  if (!core.board_viewport->value) core.board_viewport->value = viewport;
}

}  // namespace realtime::client
