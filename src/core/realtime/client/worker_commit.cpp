// The teacher's sequencing: every operation of the class becomes one numbered commit, a receipt
// for one committed before, or a reject that leaves the document as it was.
#include "core/base/rfc3339.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/checks.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/lookups.hpp"

namespace realtime::client {

using base::json::Json;

void RealtimeWorker::commit(std::string author, std::string id, std::string path, Json body,
                            std::uint64_t base) {
  if (auto receipt = receipt_entry(document.value(), id)) {
    Json message = Json::object();
    message["type"] = "receipt";
    message["id"] = id;
    message["author"] = author;
    message["reply"] = std::move(receipt->second);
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
  auto reply = document::apply(document, author, path, body, at, connections);
  if (!reply) {
    document.rollback(before);
    document.settle();
    reject(author, id, reply.error(), describe_write(document.value(), author, path, body));
    return;
  }
  document.record_receipt(id, *reply);
  if (auto fits = document.fits_snapshot(connections); !fits) {
    document.rollback(before);
    document.settle();
    reject(author, id, fits.error(), nullptr);
    return;
  }
  if (auto saved = save_recovery_point(); !saved) {
    document.rollback(before);
    document.settle();
    reject(author, id, saved.error(), nullptr);
    return;
  }
  document.settle();
  const std::uint64_t committed = document::sequence(document.value());
  Json message = Json::object();
  message["type"] = "commit";
  message["sequence"] = committed;
  message["id"] = id;
  message["author"] = author;
  message["path"] = path;
  message["body"] = std::move(body);
  message["at"] = at;
  message["connections"] = connections;
  if (auto sent = send_message(message); !sent) set_notice(sent.error());
  record_history(std::move(message));
  if (path == "control/session.end") {
    end_noted_at = now();
    end_state = 1;
  }
  checkpoint_dirty = true;
  publish();
  resolve(id, std::move(*reply));
  publish();
  Json data = Json::object();
  data["operationId"] = id;
  data["sequence"] = committed;
  data["kind"] = path.substr(0, path.find('/'));
  data["path"] = path;
  data["author"] = author;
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

void RealtimeWorker::record_history(Json message) {
  history_bytes += base::json::dump(message).size();
  history.push_back(std::move(message));
  const auto drop_oldest = [&] {
    history_bytes -= base::json::dump(history.front()).size();
    history.pop_front();
  };
  while (history.size() > kMaxHistory) drop_oldest();
  while (!history.empty() && history_bytes > kMaxHistoryBytes) drop_oldest();
}

}  // namespace realtime::client
