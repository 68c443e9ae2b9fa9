// The teacher's sequencing: every operation of the class becomes one numbered commit, a receipt
// for one committed before, or a reject that leaves the document as it was.
#include "core/base/rfc3339.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/checks.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/lookups.hpp"

namespace realtime::client {

using base::json::Json;

void RealtimeWorker::commit(std::string author, std::string id, std::string path, Json body,
                            std::uint64_t base) {
  if (!saves.grouping) finish_save();
  // A second proposal of an operation sequenced in this group, or in one being saved, is
  // answered by its commit.
  if (saves.holds(id)) return;
  if (const Json* receipt = document.receipt(id)) {
    Json message = Json::object();
    message["type"] = "receipt";
    message["id"] = id;
    message["author"] = author;
    message["reply"] = *receipt;
    message["sequence"] = document::sequence(document.value());
    (void)send_message(std::move(message));
    return;
  }
  const std::uint64_t sequence = document::sequence(document.value());
  if (base > sequence || sequence - base > kBaseWindow) {
    reject(author, id, "操作版本过期，请等待同步",
           describe_write(document.value(), author, path, body));
    return;
  }
  const std::string at = base::rfc3339::format_utc_ms(clock->unix_ms());
  // Undone through the journals of its changes, not a copy of the document.
  const std::size_t before = document.mark();
  const auto undo = [&] {
    document.rollback(before);
    if (!saves.grouping) document.settle();
  };
  auto reply = document::apply(document, author, path, body, at, connections);
  if (!reply) {
    undo();
    reject(author, id, reply.error(), describe_write(document.value(), author, path, body));
    return;
  }
  document.record_receipt(id, *reply);
  if (auto fits = document.fits_snapshot(connections); !fits) {
    undo();
    reject(author, id, fits.error(), nullptr);
    return;
  }
  saves.group.push_back(Sequenced{std::move(author), std::move(id), std::move(path),
                                  std::move(body), at, std::move(*reply),
                                  document::sequence(document.value())});
  if (!saves.grouping) save_group();
}

void RealtimeWorker::begin_group() {
  if (saves.grouping) return;
  saves.grouping = true;
  saves.group_mark = document.mark();
}

void RealtimeWorker::end_group() {
  save_group();
  answer_applied();
  saves.grouping = false;
}

void RealtimeWorker::end_turn() {
  collect_saves();
  while (saves.saving.size() >= kMaxSaving) (void)take_save(true);
  if (saves.group.empty() || !start_save()) save_group();
  answer_applied();
  saves.grouping = false;
}

bool RealtimeWorker::start_save() {
  if (!journal.ready ||
      journal.fold_due(saves.saving_ops + saves.group.size(), document.text_size()))
    return false;
  SavingGroup next{std::move(saves.group), 0, saves.group_mark, document.mark(),
                   document.version()};
  saves.group.clear();
  saves.group_mark = next.end;
  next.ticket = journal.saver().push(recovery_path, journal_records(next.ops));
  saves.saving_ops += next.ops.size();
  saves.saving.push_back(std::move(next));
  return true;
}

void RealtimeWorker::collect_saves() {
  while (!saves.saving.empty() && take_save(false)) {
  }
}

void RealtimeWorker::finish_save() {
  while (!saves.saving.empty()) (void)take_save(true);
}

bool RealtimeWorker::take_save(bool wait) {
  std::optional<SaveThread::Result> appended;
  if (wait)
    appended = journal.thread->take(saves.saving.front().ticket);
  else
    appended = journal.thread->try_take(saves.saving.front().ticket);
  if (!appended) return false;
  if (*appended) {
    SavingGroup done = std::move(saves.saving.front());
    saves.saving.pop_front();
    saves.saving_ops -= done.ops.size();
    journal.appended(done.ops.size(), **appended);
    // Its changes stay for good; the marks of the groups after it count from its end.
    document.forget(done.end);
    saves.forgotten_through(done.end);
    saves.saved_version = std::move(done.version);
    send_saved(done.ops);
    return true;
  }
  // The groups queued behind a failed save fail unwritten: their results come at once.
  for (std::size_t n = 1; n < saves.saving.size(); ++n)
    (void)journal.thread->take(saves.saving[n].ticket);
  // As for a group saved in the turn: a journal that cannot be written gives way to a whole
  // point (which holds what was sequenced since as well).
  const std::expected<void, std::string> kept = save_recovery_point();
  journal.thread->recover();
  std::deque<SavingGroup> failed = std::move(saves.saving);
  saves.saving.clear();
  saves.saving_ops = 0;
  if (!kept) {
    // The commits sequenced since follow commits that never were: rejected too.
    document.rollback(failed.front().mark);
    document.settle();
    saves.group_mark = document.mark();
    std::vector<Sequenced> later = std::move(saves.group);
    saves.group.clear();
    for (const SavingGroup& rejected : failed) reject_group(rejected.ops, kept.error());
    reject_group(later, kept.error());
    publish();
    return true;
  }
  const std::size_t end = failed.back().end;
  document.forget(end);
  saves.forgotten_through(end);
  for (SavingGroup& done : failed) {
    saves.saved_version = std::move(done.version);
    send_saved(done.ops);
  }
  return true;
}

void RealtimeWorker::send_saved(std::vector<Sequenced>& ops) {
  for (Sequenced& op : ops) broadcast(op);
  // One version for the whole group, handed over before any author hears its answer, so that
  // an answered operation is in the state its author reads.
  publish();
  for (Sequenced& op : ops) resolve(op.id, std::move(op.reply));
  publish();
}

void RealtimeWorker::reject_group(const std::vector<Sequenced>& ops, const std::string& reason) {
  for (const Sequenced& op : ops) reject(op.author, op.id, reason, nullptr);
}

void RealtimeWorker::answer_applied() {
  if (applied.empty()) return;
  std::vector<std::pair<std::string, Json>> answered = std::move(applied);
  applied.clear();
  publish();
  for (auto& [id, reply] : answered) resolve(id, std::move(reply));
  publish();
}

void RealtimeWorker::save_group() {
  finish_save();
  if (saves.group.empty()) {
    // Nothing left to roll back: the journals of the changes made since go (a student's turn
    // of applied commits would otherwise keep every one).
    document.settle();
    if (saves.grouping) saves.group_mark = document.mark();
    return;
  }
  std::vector<Sequenced> sequenced = std::move(saves.group);
  saves.group.clear();
  // One save for the group, before any of it is broadcast: a crash loses nothing a peer saw.
  if (auto saved = save_commits(sequenced); !saved) {
    document.rollback(saves.grouping ? saves.group_mark : 0);
    document.settle();
    if (saves.grouping) saves.group_mark = document.mark();
    reject_group(sequenced, saved.error());
    return;
  }
  document.settle();
  if (saves.grouping) saves.group_mark = document.mark();
  saves.saved_version = document.version();
  send_saved(sequenced);
}

std::expected<void, std::string> RealtimeWorker::save_commits(const std::vector<Sequenced>& ops) {
  if (journal.ready && !journal.fold_due(ops.size(), document.text_size())) {
    if (auto appended = append_journal(recovery_path, journal_records(ops))) {
      journal.appended(ops.size(), *appended);
      return {};
    }
  }
  return save_recovery_point();
}

std::vector<Json> RealtimeWorker::journal_records(const std::vector<Sequenced>& ops) const {
  std::vector<Json> records;
  records.reserve(ops.size());
  for (const Sequenced& op : ops) {
    Json commit = Json::object();
    commit["id"] = op.id;
    commit["author"] = op.author;
    commit["path"] = op.path;
    commit["body"] = op.body;
    commit["at"] = op.at;
    commit["connections"] = connections;
    records.push_back(journal_record(base::json::member_or_null(document.value(), "room"),
                                     op.sequence - 1, std::move(commit)));
  }
  return records;
}

void RealtimeWorker::broadcast(Sequenced& op) {
  Json message = Json::object();
  message["type"] = "commit";
  message["sequence"] = op.sequence;
  message["id"] = op.id;
  message["author"] = op.author;
  message["path"] = op.path;
  message["body"] = std::move(op.body);  // the reply stays for the author's answer
  message["at"] = op.at;
  message["connections"] = connections;
  if (auto sent = send_message(message); !sent) set_notice(sent.error());
  history.record(std::move(message));
  if (op.path == "control/session.end") {
    end.note(ClassEnd::Stage::Committed, now());
  }
  checkpoint_dirty = true;
  Json data = Json::object();
  data["operationId"] = op.id;
  data["sequence"] = op.sequence;
  data["kind"] = op.path.substr(0, op.path.find('/'));
  data["path"] = op.path;
  data["author"] = op.author;
  media_diagnostics::record("event-committed", std::move(data));
}

void RealtimeWorker::reject(const std::string& author, const std::string& id,
                            const std::string& reason, Json summary) {
  Json data = Json::object();
  data["operationId"] = id;
  data["sequence"] = document::sequence(document.value());
  data["reason"] = reason;
  data["operation"] = std::move(summary);
  media_diagnostics::record("event-rejected", std::move(data));
  resolve(id, std::unexpected(reason));
  Json message = Json::object();
  message["type"] = "reject";
  message["id"] = id;
  message["author"] = author;
  message["error"] = reason;
  (void)send_message(std::move(message));
}

}  // namespace realtime::client
