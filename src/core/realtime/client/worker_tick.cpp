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

// The sequence of the oldest commit the history can replay.
std::optional<std::uint64_t> history_start(const std::deque<Json>& history) {
  if (history.empty()) return std::nullopt;
  const Json& first = member_or_null(history.front(), "sequence");
  if (!first.is_number_unsigned()) return std::nullopt;
  return first.get<std::uint64_t>();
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
  unsaved.push_back(journal_record(member_or_null(document.value(), "room"),
                                   document::sequence(document.value()) - 1, std::move(commit)));
  // A student's point only caches the teacher's state: written at most every kStudentPointMs
  // (by tick) and at close, not once per commit.
  point_due = true;
  // In a turn, the commits it brought are published once, at its end, before their answers.
  if (grouping) {
    applied.emplace_back(id, std::move(*reply));
    return;
  }
  publish();
  resolve(id, std::move(*reply));
  publish();
}

void RealtimeWorker::apply_held() {
  while (true) {
    const auto next = held.find(document::sequence(document.value()) + 1);
    if (next == held.end()) break;
    const Json message = std::move(next->second);
    held.erase(next);
    const std::uint64_t before = document::sequence(document.value());
    apply_commit(message);
    if (document::sequence(document.value()) == before) break;
  }
  const std::uint64_t own = document::sequence(document.value());
  std::erase_if(held, [&](const auto& entry) { return entry.first <= own; });
}

void RealtimeWorker::catch_up(const std::string& peer, std::uint64_t since) {
  const std::uint64_t own = document::sequence(document.value());
  PeerCatchUp& state = catch_ups[peer];
  const auto start = history_start(history);
  // A peer not known to follow this teacher's line (one that joined from a point of its own, or
  // followed the teacher's earlier term) waits for a snapshot: replayed commits would be held.
  const bool replayable = state.follows && since < own && start && *start <= since + 1;
  const int repeats = state.replayed_since == since ? state.repeats + 1 : 0;
  if (replayable && repeats <= kReplayRepeats) {
    const bool took_all = state.replayed_since && since >= state.replayed_to;
    state.batch = took_all ? std::min(state.batch * 2, kMaxReplay) : kMinReplay;
    std::size_t replayed = 0;
    for (const Json& message : history) {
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
  const auto start = history_start(history);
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
  for (auto& [name, other] : catch_ups)
    if (!other.follows && !other.snapshot_floor) other.snapshot_floor = own;
  std::size_t kept = 0;
  auto oldest = catch_ups.end();
  for (auto it = catch_ups.begin(); it != catch_ups.end(); ++it) {
    if (!it->second.snapshot) continue;
    ++kept;
    if (oldest == catch_ups.end() ||
        it->second.snapshot->sent_at < oldest->second.snapshot->sent_at)
      oldest = it;
  }
  if (kept > kKeptSnapshots) oldest->second.snapshot.reset();
}

void RealtimeWorker::note_peer_line(const std::string& peer, const Json& hello,
                                    const Json& payload) {
  PeerCatchUp& state = catch_ups[peer];
  const Json& connection = member_or_null(member_or_null(payload, "connection"), "id");
  const std::string connection_id = text_or_empty(connection);
  if (state.connection != connection_id) {
    state = PeerCatchUp{};  // a new connection starts from its own point
    state.connection = connection_id;
  }
  const Json& sequence = member_or_null(hello, "sequence");
  const Json& synced_flag = member_or_null(hello, "synced");
  const Json& hello_term = member_or_null(hello, "term");
  const bool at_start = sequence.is_number_unsigned() && sequence.get<std::uint64_t>() == 0;
  // A peer synced in this term has applied this teacher's commits or snapshot.
  const bool synced_here = synced_flag.is_boolean() && synced_flag.get<bool>() &&
                           hello_term.is_number_unsigned() &&
                           hello_term.get<std::uint64_t>() == term;
  const std::uint64_t own = document::sequence(document.value());
  const bool took_snapshot = state.snapshot_floor && sequence.is_number_unsigned() &&
                             sequence.get<std::uint64_t>() >= *state.snapshot_floor &&
                             sequence.get<std::uint64_t>() <= own;
  if (at_start || synced_here || took_snapshot) {
    state.follows = true;
    state.snapshot.reset();
  }
}

void RealtimeWorker::send_hello() {
  last_hello = now();
  Json hello = Json::object();
  hello["type"] = "hello";
  hello["proof"] = proof;
  hello["sequence"] = document::sequence(document.value());
  hello["synced"] = synced;
  hello["clockMs"] = clock->unix_ms();
  (void)send_message(std::move(hello));
}

void RealtimeWorker::tick() {
  if (teacher && end_state == 1 && now() - end_noted_at > 30'000) {
    end_state = 3;
    publish();
  }
  if (ready && now() - last_hello > 3'000 && outbound.frames.empty()) {
    // A hello names the sequence the peers can have.
    finish_save();
    send_hello();
  }
  if (ready && !teacher && synced && outbound.frames.empty()) {
    for (const std::string& id : due_proposals())
      if (const auto entry = pending.find(id); entry != pending.end())
        (void)send_proposal(id, entry->second);
  }
  // The cloud takes only saved commits: the group whose save runs may yet be rejected.
  if (teacher && checkpoint_dirty) {
    const std::shared_ptr<const document::Version> kept =
        !saving.empty() ? saved_version : document.version();
    if (kept && checkpoint_queue.try_send(kept)) checkpoint_dirty = false;
  }
  if (point_due && now() - last_point >= kStudentPointMs) save_student_point();
  mark_quiet_peers_gone();
}

void RealtimeWorker::save_student_point() {
  // Its failures are ignored: the teacher's point and snapshot are what a class recovers from.
  finish_student_point();
  point_due = false;
  last_point = now();
  if (!journal_ready || fold_due(unsaved.size())) {
    (void)save_recovery_point();
    return;
  }
  // The records are written out and flushed on the save thread, off the worker's turns.
  point_saving_records = unsaved.size();
  point_ticket = saver().push(recovery_path, std::move(unsaved));
  unsaved.clear();
  point_saving = true;
}

void RealtimeWorker::finish_student_point() {
  if (!point_saving) return;
  point_saving = false;
  if (auto appended = save_thread->take(point_ticket)) {
    journaled += point_saving_records;
    journal_bytes += *appended;
  } else {
    // Those records are not in the journal: the next point is a whole one.
    save_thread->recover();
    journal_ready = false;
    point_due = true;
  }
}

void RealtimeWorker::on_tick() {
  publish_board_viewport();
  if (saving.empty() && session_ended(document.value()) && outbound.frames.empty() && teacher &&
      (peers.empty() || end_state == 2) && now() - end_noted_at > 2'000) {
    end_state = 3;
    publish();
  }
}

void RealtimeWorker::publish_board_viewport() {
  if (!ready || !synced || !teacher || !outbound.frames.empty()) return;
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
