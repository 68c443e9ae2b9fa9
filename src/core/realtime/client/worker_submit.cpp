// Own operations: the gate, the pending table and its one answer per operation.
#include "core/base/uuid.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/client/worker.hpp"

namespace realtime::client {

using base::json::Json;

void RealtimeWorker::accept_submission(std::string path, Json body,
                                       std::optional<base::OneShot<SubmitReply>::Sender> reply) {
  if (!synced || (!teacher && !ready)) {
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
  if (pending.size() >= kMaxPending) {
    if (reply) {
      const SubmitReply refused = std::unexpected(std::string("操作队列繁忙"));
      record_outcome(refused);
      reply->send(refused);
    }
    return;
  }
  const std::string id = base::Uuid::new_v4().to_string();
  const std::uint64_t base = document::sequence(document.value());
  PendingSubmission& entry = pending[id];
  entry = PendingSubmission{std::move(reply), path, body, now(), base};
  if (!teacher) {
    const auto sent = send_proposal(id, entry);
    Json data = Json::object();
    data["operationId"] = id;
    data["path"] = std::move(path);
    data["base"] = base;
    data["error"] = sent ? Json() : Json(sent.error());
    media_diagnostics::record("event-proposal", std::move(data));
  } else {
    commit(own_participant_id(), id, std::move(path), std::move(body), base);
  }
  publish();
}

void RealtimeWorker::resolve(const std::string& id, SubmitReply answer) {
  const auto found = pending.find(id);
  if (found == pending.end()) return;
  PendingSubmission entry = std::move(found->second);
  pending.erase(found);
  if (!answer) set_notice(answer.error());
  record_outcome(answer);
  if (entry.reply) entry.reply->send(std::move(answer));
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
  const bool same = entry.sending && entry.sending->sendings < 2 && entry.sending->term == term &&
                    entry.sending->epoch == epoch &&
                    base::json::strict_equal(entry.sending->room, proposal["room"]);
  ProposalSending sending =
      same ? *entry.sending
           : ProposalSending{base::Uuid::new_v4(), proposal["room"], epoch, term, 0};
  auto queued = queue_event(outbound, proposal, sending.message_id);
  if (!queued) return queued;
  ++sending.sendings;
  entry.sending = std::move(sending);
  return {};
}

std::vector<std::string> RealtimeWorker::due_proposals() {
  std::vector<std::string> due;
  const std::int64_t at = now();
  const std::uint64_t sequence = document::sequence(document.value());
  std::vector<std::string> unknown;
  for (auto& [id, entry] : pending) {
    if (at - entry.sent_at <= 8'000) continue;
    if (sequence > entry.base && sequence - entry.base > kBaseWindow) {
      // The class went further than the teacher keeps receipts for: sent again it would only be
      // refused as outdated, though it may well have been committed. Its outcome is unknown.
      unknown.push_back(id);
      continue;
    }
    entry.sent_at = at;
    due.push_back(id);
  }
  for (const std::string& id : unknown) resolve(id, std::unexpected(std::string(kOutcomeUnknown)));
  if (!due.empty()) {
    std::lock_guard lock(core.state->mutex);
    core.state->value.proposals_resent += due.size();
    core.state->value.revision += 1;
  }
  return due;
}

}  // namespace realtime::client
