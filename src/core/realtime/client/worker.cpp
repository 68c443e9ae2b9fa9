#include "core/realtime/client/worker.hpp"

#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/client/identity.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/fragments.hpp"
#include "core/realtime/recovery.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member;
using base::json::member_at;
using base::json::member_or_null;

constexpr std::int64_t kHelloPull = 10'000;

// A media binding for each identity whose participant the document lists.
void add_binding(Json& bindings, const Json& doc, const Json& identity) {
  const Json& id = member_or_null(member_or_null(identity, "participant"), "id");
  const Json* record =
      document::participant(doc, id.is_string() ? id.get_ref<const std::string&>() : "");
  if (record == nullptr) return;
  Json binding = Json::object();
  binding["participantId"] = id.is_string() ? id : Json("");
  binding["vendorUserId"] = member_or_null(identity, "sender");
  binding["publishAudio"] = member_or_null(*record, "canPublishAudio");
  binding["publishVideo"] = member_or_null(*record, "canPublishVideo");
  binding["publishScreen"] = member_or_null(*record, "canShareScreen");
  bindings.push_back(std::move(binding));
}

}  // namespace

void RealtimeWorker::run() {
  while (step(std::chrono::milliseconds(10))) {
  }
}

bool RealtimeWorker::step(std::chrono::milliseconds wait) {
  if (ended) return false;
  // While the last turns' saves run, what is queued already is sequenced; with nothing queued,
  // the saves are awaited and their commits go out this turn.
  std::optional<RealtimeInput> message =
      !saves.saving.empty() ? core.input.try_receive() : core.input.receive(wait);
  if (!message) finish_save();
  if (message) {
    // What is queued already is taken in the same turn: the commits among it share one save.
    begin_group();
    for (std::size_t taken = 0; message; message = core.input.try_receive()) {
      if (std::holds_alternative<input::Close>(*message)) {
        end_group();
        shutdown();
        return false;
      }
      handle(std::move(*message));
      if (++taken == kMaxGroup || core.closed->load()) break;
    }
    end_turn();
  }
  if (core.closed->load()) {
    shutdown();
    return false;
  }
  tick();
  if (core.closed->load()) {
    shutdown();
    return false;
  }
  if (!move_frames()) {
    // The client was dropped: nobody can send what is left, and nobody waits for answers.
    finish_save();
    operations.pending.clear();
    checkpoint_queue.close();
    ended = true;
    return false;
  }
  publication.releases.drain();
  return true;
}

void RealtimeWorker::handle(RealtimeInput message) {
  if (auto* packet = std::get_if<input::TransportPacket>(&message)) {
    if (auto complete = accept_fragment(outbound, packet->sender, packet->payload, now()))
      receive(packet->sender, std::move(*complete));
  } else if (auto* submit = std::get_if<input::Submit>(&message)) {
    accept_submission(std::move(submit->path), std::move(submit->body), std::move(submit->reply));
  } else if (auto* command = std::get_if<input::Command>(&message)) {
    accept_submission(std::move(command->path), std::move(command->body), std::nullopt);
  } else if (std::holds_alternative<input::Tick>(message)) {
    on_tick();
  } else if (auto* ready_state = std::get_if<input::TransportReady>(&message)) {
    ready = ready_state->ready;
    if (ready) last_hello = now() - kHelloPull;
    Json data = Json::object();
    data["ready"] = ready;
    media_diagnostics::record("event-transport-state", std::move(data));
    publish();
  } else if (auto* rejoined = std::get_if<input::Rejoined>(&message)) {
    take_rejoin(rejoined->answer);
  }
}

void RealtimeWorker::take_rejoin(const Json& answer) {
  auto checked = check_identity(answer, *clock);
  const auto text = [](const Json& record, std::string_view key) -> const std::string* {
    const Json& value = member_or_null(record, key);
    return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
  };
  std::string refused;
  if (!checked) {
    refused = checked.error();
  } else if (checked->key != lease.identity_key ||
             !base::json::strict_equal(member_at(answer, {"snapshot", "session", "id"}),
                                       member_or_null(document.value(), "room"))) {
    refused = "another class";
  } else {
    const Json& participant = member_or_null(checked->payload, "participant");
    const Json& connection = member_or_null(checked->payload, "connection");
    const std::string* id = text(participant, "id");
    const std::string* role = text(participant, "role");
    if (id == nullptr || *id != lease.participant_id || role == nullptr ||
        (*role == "teacher") != lease.teacher || text(connection, "id") == nullptr ||
        text(connection, "leaseTerm") == nullptr)
      refused = "another identity";
  }
  if (!refused.empty()) {
    // The connection stays closed; the next access probe finds it so and joins again.
    Json data = Json::object();
    data["reason"] = refused;
    media_diagnostics::record("event-rejoin-refused", std::move(data));
    return;
  }
  // The service may have moved the class to another media room meanwhile: the rejoin's plan
  // and epoch are the class's now, and the room view follows them into the new call.
  const bool moved = checked->epoch != lease.epoch;
  lease.epoch = checked->epoch;
  adopt_media_plan(member_at(answer, {"snapshot", "mediaPlan"}));
  lease.identity = std::move(checked->payload);
  lease.proof = member_or_null(answer, "identity");
  const Json& connection = member_or_null(lease.identity, "connection");
  if (!connections.is_object()) connections = Json::object();
  connections[lease.participant_id] = connection;
  const std::string lease_term = member_or_null(connection, "leaseTerm").get<std::string>();
  if (lease.teacher) {
    // The teacher's own document is its line: it goes on under the term it was handed.
    lease.term = base::json::counter_or_zero(lease_term);
    document_term = lease.term;
  }
  // The peers learn the new proof from the next hello, due at once.
  last_hello = now() - kHelloPull;
  {
    std::lock_guard lock(core.state->mutex);
    core.state->value.connection_id = member_or_null(connection, "id").get<std::string>();
    core.state->value.lease_term = lease_term;
    core.state->value.connected = true;
  }
  Json data = Json::object();
  data["leaseTerm"] = lease_term;
  data["epochChanged"] = moved;
  media_diagnostics::record("event-rejoined", std::move(data));
  publish();
}

void RealtimeWorker::adopt_media_plan(const Json& plan) {
  if (!plan.is_object()) return;
  std::lock_guard lock(core.state->mutex);
  Json next = core.state->value.snapshot && core.state->value.snapshot->is_object()
                  ? *core.state->value.snapshot
                  : Json::object();
  Json& held = next["mediaPlan"];
  if (!held.is_object()) held = Json::object();
  // The bindings are this client's own, made from the identities it knows.
  for (const char* key : {"mediaEpoch", "provider", "providerRoomId", "status"})
    if (plan.contains(key)) held[key] = plan[key];
  core.state->value.snapshot = std::make_shared<const Json>(std::move(next));
}

bool RealtimeWorker::move_frames() {
  while (!outbound.frames.empty()) {
    if (outgoing.is_closed()) return false;
    // The worker is the only producer, so room seen here is still there for the send.
    if (outgoing.size() >= outgoing.capacity()) return true;
    Frame frame = std::move(outbound.frames.front());
    outbound.frames.pop_front();
    if (!outgoing.try_send(std::move(frame))) return false;
  }
  return true;
}

void RealtimeWorker::shutdown() {
  finish_save();
  if (checkpoint_dirty && lease.teacher) checkpoint_queue.send(document.version());
  finish_student_point();
  if (journal.point_due) save_student_point();
  finish_student_point();
  if (journal.journaled > 0) (void)save_recovery_point();
  for (auto& [id, entry] : operations.pending)
    if (entry.reply) entry.reply->send(std::unexpected(std::string("已离开课堂")));
  operations.pending.clear();
  // Submissions still queued are dropped with their reply senders, so their callers stop
  // waiting at once; later ones are refused by the closed queue.
  core.input.close();
  while (core.input.try_receive()) {
  }
  outbound.frames.clear();
  checkpoint_queue.close();
  ended = true;
}

void RealtimeWorker::publish() {
  const Json& doc = document.value();
  // Hellos and ticks publish far more often than the document changes; a change hands over a
  // version that shares all it did not touch with the one before, and the state takes again
  // only the members that version did not share.
  const bool changed = document.generation() != publication.generation;
  const std::shared_ptr<const document::Version> before = publication.version;
  const auto renewed = [&](std::string_view key) {
    return changed && (before == nullptr || !publication.version->shares(*before, key));
  };
  if (changed) {
    publication.version = publication.releases.hand_out(document.version());
    core.document->with(
        [&](std::shared_ptr<const document::Version>& shared) { shared = publication.version; });
    publication.generation = document.generation();
  }
  // The media plan follows the participants and the identities known.
  const bool bindings_due = publication.bound_peers_revision != peers.revision ||
                            publication.bound_identity != lease.identity || renewed("participants");
  std::optional<Json> bindings;
  if (bindings_due) {
    bindings = Json::array();
    for (const auto& [sender, peer] : peers.identities) add_binding(*bindings, doc, peer);
    add_binding(*bindings, doc, lease.identity);
    publication.bound_peers_revision = peers.revision;
    publication.bound_identity = lease.identity;
  }
  const Json& session = member_or_null(doc, "session");

  // Only this worker replaces the state's snapshot: the next one is made outside the lock, and
  // only when a member changed.
  std::shared_ptr<const Json> kept;
  {
    std::lock_guard lock(core.state->mutex);
    kept = core.state->value.snapshot;
  }
  static const Json none;
  const Json& last = kept ? *kept : none;
  const bool fresh = !last.is_object();
  std::optional<Json> next;
  const auto writable = [&]() -> Json& {
    if (!next) next = fresh ? Json::object() : last;
    return *next;
  };
  for (const char* key : {"session", "participants", "hands", "rewards"})
    if (fresh || renewed(key) || !last.contains(key)) writable()[key] = member_or_null(doc, key);
  const Json& last_plan = member_or_null(last, "mediaPlan");
  if (!last_plan.is_object() ||
      (bindings && !base::json::strict_equal(member_or_null(last_plan, "bindings"), *bindings))) {
    Json& plan = writable()["mediaPlan"];
    if (!plan.is_object()) plan = Json::object();
    if (bindings) plan["bindings"] = std::move(*bindings);
  }

  std::lock_guard lock(core.state->mutex);
  RealtimeState& state = core.state->value;
  const std::int64_t now_ms = clock->unix_ms();
  state.scene = PublishedScene(publication.version, now_ms, clock->unix_ms() + clock_offset_ms);
  state.ending = document::is_text(member(session, "status"), "ended") && !end.done();
  if (next) state.snapshot = std::make_shared<const Json>(std::move(*next));
  if (renewed("messages")) state.messages = Messages(publication.version);
  if (fresh || renewed("participants"))
    if (const Json* own = document::participant(doc, lease.participant_id))
      state.participant = *own;
  state.pending = !operations.pending.empty();
  state.live_path = ready;
  state.in_step = ready && synced;
  state.revision += 1;
}

std::expected<void, std::string> RealtimeWorker::save_recovery_point() {
  // An append still in flight lands first: the whole point then replaces its journal.
  finish_student_point();
  auto saved = realtime::save_recovery_point(recovery_path, document.value());
  if (!saved) return saved;
  remove_journal(recovery_path);
  journal.restarted();
  return {};
}

void RealtimeWorker::stamp(Json& message) const {
  message["room"] = member_or_null(document.value(), "room");
  message["epoch"] = lease.epoch;
  message["term"] = lease.term;
}

std::expected<void, std::string> RealtimeWorker::send_message(Json message) {
  if (!message.is_object()) return std::unexpected(std::string("事件编码失败"));
  stamp(message);
  return queue_event(outbound, message);
}

std::expected<std::vector<Frame>, std::string> RealtimeWorker::encode(const Json& message) const {
  Outbound scratch;
  if (auto queued = queue_event(scratch, message); !queued) return std::unexpected(queued.error());
  return std::vector<Frame>(std::make_move_iterator(scratch.frames.begin()),
                            std::make_move_iterator(scratch.frames.end()));
}

void RealtimeWorker::set_notice(const std::string& text) {
  std::lock_guard lock(core.state->mutex);
  core.state->value.notice = text;
  core.state->value.pending = false;
  core.state->value.revision += 1;
}

void RealtimeWorker::record_outcome(const SubmitReply& answer) {
  std::lock_guard lock(core.state->mutex);
  std::string error = answer ? std::string() : answer.error();
  if (core.state->value.operation_error == error) return;
  core.state->value.operation_error = std::move(error);
  core.state->value.revision += 1;
}

}  // namespace realtime::client
