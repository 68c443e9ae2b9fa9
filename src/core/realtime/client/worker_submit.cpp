// Own operations: the gate, the pending table and its one answer per operation.
#include "core/base/uuid.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/client/worker.hpp"

namespace realtime::client {

using base::json::Json;

// An accepted operation enters the pending table under a fresh id; a student then sends it as a
// proposal, while the teacher commits it directly.
void RealtimeWorker::accept_submission(std::string path, Json body,
                                       std::optional<base::OneShot<SubmitReply>::Sender> reply) {
  // The teacher needs only `synced`; a student needs `ready` as well.
  if (!synced || (!lease.teacher && !ready)) {
    Json data = Json::object();
    data["synced"] = synced;
    data["ready"] = ready;
    data["path"] = path;
    media_diagnostics::record("event-submit-refused", std::move(data));
    if (reply) {
      const SubmitReply refused = std::unexpected(std::string("正在等待老师同步课堂，请稍后重试"));
      record_outcome(refused);
      reply->send(refused);
    } else {
      set_notice("正在等待老师同步课堂");
    }
    return;
  }
  // A full table turns the operation away before it gets an id; without a reply channel it is
  // dropped with no notice.
  if (operations.pending.size() >= kMaxPending) {
    if (reply) {
      const SubmitReply refused = std::unexpected(std::string("操作队列繁忙"));
      record_outcome(refused);
      reply->send(refused);
    }
    return;
  }
  const std::string id = base::Uuid::new_v4().to_string();
  // Kept in the entry, so a resend names the same base even if the document has moved on since.
  const std::uint64_t base = document::sequence(document.value());
  PendingSubmission& entry = operations.pending[id];
  entry = PendingSubmission{std::move(reply), path, body, now(), base};
  if (!lease.teacher) {
    // A queueing failure is only recorded: the entry stays pending and its caller gets no answer
    // here.
    const auto sent = send_proposal(id, entry);
    Json data = Json::object();
    data["operationId"] = id;
    data["path"] = std::move(path);
    data["base"] = base;
    data["error"] = sent ? Json() : Json(sent.error());
    media_diagnostics::record("event-proposal", std::move(data));
  } else {
    commit(lease.own_participant_id(), id, std::move(path), std::move(body), base);
  }
  publish();
}

// Taking the entry out of the table is what limits it to one answer: a commit and a later receipt
// for the same id find nothing the second time.
void RealtimeWorker::resolve(const std::string& id, SubmitReply answer) {
  std::optional<PendingSubmission> entry = operations.take(id);
  if (!entry) return;
  if (!answer) set_notice(answer.error());
  record_outcome(answer);
  if (entry->reply) entry->reply->send(std::move(answer));
}

std::expected<void, std::string> RealtimeWorker::send_proposal(const std::string& id,
                                                               PendingSubmission& entry) {
  Json proposal = Json::object();
  proposal["type"] = "proposal";
  proposal["id"] = id;
  proposal["path"] = entry.path;
  proposal["body"] = entry.body;
  proposal["base"] = entry.base;
  stamp(proposal);
  // The same stamp gives the same bytes: zlib at one level is deterministic.
  const bool same = entry.sending && entry.sending->sendings < 2 &&
                    entry.sending->term == lease.term && entry.sending->epoch == lease.epoch &&
                    base::json::strict_equal(entry.sending->room, proposal["room"]);
  // One message id serves at most two sendings: the first leaves the count at 1, the second reuses
  // the id and makes it 2, and the third starts a new id from 0.
  ProposalSending sending =
      same ? *entry.sending
           : ProposalSending{base::Uuid::new_v4(), proposal["room"], lease.epoch, lease.term, 0};
  auto queued = queue_event(outbound, proposal, sending.message_id);
  // Returning before the entry is updated keeps a failed attempt out of the count.
  if (!queued) return queued;
  ++sending.sendings;
  entry.sending = std::move(sending);
  return {};
}

// Operations reported as unknown are answered here; the rest are returned for the caller to send.
std::vector<std::string> RealtimeWorker::due_proposals() {
  OwnOperations::Due due = operations.due(now(), document::sequence(document.value()));
  for (const std::string& id : due.unknown)
    resolve(id, std::unexpected(std::string(kOutcomeUnknown)));
  if (!due.again.empty()) {
    std::lock_guard lock(core.state->mutex);
    core.state->value.proposals_resent += due.again.size();
    // One step for the whole batch, however many proposals it holds.
    core.state->value.revision += 1;
  }
  return std::move(due.again);
}

}  // namespace realtime::client
