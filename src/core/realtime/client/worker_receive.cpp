// Every decoded class message: checked in a fixed order, then dropped (and recorded why) or
// acted on. Nothing here throws on what a peer sent.
#include "core/base/uuid.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/checks.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/envelope.hpp"
#include "core/realtime/fragments.hpp"
#include "core/realtime/recovery.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member;
using base::json::member_or_null;

std::optional<std::uint64_t> unsigned_of(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  const auto signed_value = value.get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

std::string text_or_empty(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::uint64_t lease_term_of(const Json& payload) {
  return base::json::counter_or_zero(
      member_or_null(member_or_null(payload, "connection"), "leaseTerm"));
}

void record_drop(std::string_view kind, std::string_view reason, Json extra = Json::object()) {
  Json data = Json::object();
  data["kind"] = kind;
  data["reason"] = reason;
  for (auto& [key, value] : extra.items()) data[key] = value;
  media_diagnostics::record("event-dropped", std::move(data));
}

bool session_ended(const Json& doc) {
  return document::is_text(member(member_or_null(doc, "session"), "status"), "ended");
}

}  // namespace

void RealtimeWorker::receive(const std::string& sender, Json message) {
  const Json& doc = document.value();
  if (!base::json::strict_equal(member_or_null(message, "room"), member_or_null(doc, "room")))
    return;
  const Json& message_epoch = member_or_null(message, "epoch");
  if (!message_epoch.is_string() || message_epoch.get_ref<const std::string&>() != lease.epoch)
    return;
  const std::string kind = text_or_empty(member_or_null(message, "type"));
  // Any message of the class keeps a peer that said hello alive: a long send delays its hellos.
  if (const auto heard = peers.heard_at.find(sender); heard != peers.heard_at.end())
    heard->second = now();
  // A student's commits only change its own replica: they are answered at the end of the turn.
  const bool joins_turn = kind == "proposal" || (kind == "commit" && !lease.teacher);
  // The group being saved goes out before anything that may answer with the document.
  if (!joins_turn) finish_save();
  if (saves.grouping && !joins_turn) {
    // Anything else may answer with the document: the group is saved and broadcast first,
    // and the commits applied in it are published.
    end_group();
    receive(sender, std::move(message));
    begin_group();
    return;
  }
  if (kind == "hello") {
    receive_hello(sender, message);
    receive_early(sender);
    return;
  }
  const auto peer = peers.identities.find(sender);
  if (peer == peers.identities.end()) {
    // The teacher reaches us but its hello has not: ours goes early, which its hello answers.
    if (!lease.teacher && !peers.teacher_sender) bring_hello_forward();
    // A catch-up sent in answer to our hello can come before the hello of its sender: kept,
    // it is acted on once that hello comes, rather than lost behind a gap.
    if (peers.keep_early(sender, std::move(message), now())) return;
    Json extra = Json::object();
    extra["peers"] = peers.identities.size();
    record_drop(kind, "unknown-peer", std::move(extra));
    forget_last_completed(outbound);  // taken when sent again, once the hello has come
    return;
  }
  const Json& expires = member_or_null(peer->second, "expires");
  const std::int64_t expiry =
      expires.is_number_integer() && !expires.is_number_unsigned() ? expires.get<std::int64_t>()
      : expires.is_number_unsigned() && expires.get<std::uint64_t>() <= INT64_MAX
          ? static_cast<std::int64_t>(expires.get<std::uint64_t>())
          : 0;
  const std::int64_t now_seconds = clock->unix_ms() / 1000;
  if (expiry < now_seconds) {
    record_drop(kind, "identity-expired");
    return;
  }
  if (const auto message_term = unsigned_of(member_or_null(message, "term"));
      message_term != lease.term) {
    Json extra = Json::object();
    extra["term"] = lease.term;
    record_drop(kind, "term", std::move(extra));
    // A later term's hello may not have come yet.
    if (message_term && *message_term > lease.term) forget_last_completed(outbound);
    return;
  }
  if (kind == "proposal" && lease.teacher) {
    const std::string author =
        text_or_empty(member_or_null(member_or_null(peer->second, "participant"), "id"));
    const Json& id = member_or_null(message, "id");
    const Json& path = member_or_null(message, "path");
    if (!id.is_string() || !path.is_string() ||
        !base::Uuid::parse(id.get_ref<const std::string&>()))
      return;
    const auto base = unsigned_of(member_or_null(message, "base"));
    commit(author, id.get<std::string>(), path.get<std::string>(), member_or_null(message, "body"),
           base.value_or(UINT64_MAX));
    return;
  }
  if (!peers.teacher_sender || *peers.teacher_sender != sender) {
    record_drop(kind, "not-teacher");
    if (!peers.teacher_sender)
      forget_last_completed(outbound);  // the teacher's hello may come later
    return;
  }
  if (kind == "end-confirm") {
    if (session_ended(doc)) {
      end.stage = ClassEnd::Stage::Done;
      publish();
    }
  } else if (kind == "snapshot") {
    receive_snapshot(message);
  } else if (kind == "commit") {
    receive_commit(message);
  } else if (kind == "reject") {
    const Json& author = member_or_null(message, "author");
    const Json& id = member_or_null(message, "id");
    if (!author.is_string() || author.get_ref<const std::string&>() != lease.own_participant_id() ||
        !id.is_string())
      return;
    const Json& error = member_or_null(message, "error");
    resolve(id.get<std::string>(),
            std::unexpected(error.is_string() ? error.get<std::string>() : "操作被拒绝"));
    publish();
  } else if (kind == "receipt") {
    const Json& author = member_or_null(message, "author");
    if (!author.is_string() || author.get_ref<const std::string&>() != lease.own_participant_id())
      return;
    const std::uint64_t s = unsigned_of(member_or_null(message, "sequence")).value_or(0);
    if (s > document::sequence(doc)) {
      synced = false;
      last_hello = now() - 10'000;
      return;
    }
    const Json& id = member_or_null(message, "id");
    if (!id.is_string()) return;
    resolve(id.get<std::string>(), member_or_null(message, "reply"));
    publish();
  }
}

void RealtimeWorker::mark_quiet_peers_gone() {
  if (!lease.teacher) return;
  std::vector<Json> gone;
  for (const std::string& id : peers.drop_quiet(now())) {
    const Json* record = document::participant(document.value(), id);
    if (record != nullptr && document::is_text(member(*record, "status"), "present")) {
      Json left = *record;
      left["status"] = "left";
      gone.push_back(std::move(left));
    }
  }
  if (gone.empty()) return;
  document.change([&](document::Edit& tx) {
    Json& list = tx.list_member(tx.document(), "participants");
    for (const Json& record : gone)
      for (std::size_t i = 0; i < list.size(); ++i)
        if (document::member_equal(list[i], record, "id")) tx.replace(list, i, record);
  });
  journal.ready = false;
  ++peers.revision;
  Json data = Json::object();
  data["count"] = gone.size();
  media_diagnostics::record("event-peer-gone", std::move(data));
  publish();
}

void RealtimeWorker::receive_hello(const std::string& sender, const Json& message) {
  auto payload = verify_envelope(member_or_null(message, "proof"), lease.identity_key, sender,
                                 member_or_null(document.value(), "room"), lease.epoch, *clock);
  if (!payload) return;
  const std::string participant =
      text_or_empty(member_or_null(member_or_null(*payload, "participant"), "id"));
  const std::uint64_t lease_term = lease_term_of(*payload);
  const auto stored = peers.identities.find(sender);
  if (stored != peers.identities.end() && lease_term < lease_term_of(stored->second)) return;
  const bool first_from_sender = stored == peers.identities.end();
  if (document::is_text(member(member_or_null(*payload, "participant"), "role"), "teacher")) {
    if (lease.teacher || lease_term < lease.term) return;
    if (lease_term != lease.term) {
      synced = false;
      lease.term = lease_term;
      held.clear();  // numbered in the old term's line
      // A document still at the class's start has no line of its own that the new term's
      // commits could be number-matched against: it follows the new line from its first commit
      // rather than wait for a snapshot.
      if (document::sequence(document.value()) == 0) document_term = lease.term;
    }
    peers.teacher_sender = sender;
  }
  if (lease.teacher) peers.heard_at[sender] = now();
  const Json* listed = document::participant(document.value(), participant);
  if (listed == nullptr ||
      (!document::is_text(member(*listed, "status"), "present") &&
       document::is_text(member(member_or_null(*payload, "participant"), "status"), "present"))) {
    // New, or back after it was marked gone: its signed record as the service gave it.
    const Json record = member_or_null(*payload, "participant");
    document.change([&](document::Edit& tx) {
      Json& list = tx.list_member(tx.document(), "participants");
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (document::member_equal(list[i], record, "id")) {
          tx.replace(list, i, record);
          return;
        }
      }
      tx.push(list, record);
    });
    // Bookkeeping the journal does not hold: the next save is a whole point.
    journal.ready = false;
  }
  if (!connections.is_object()) connections = Json::object();
  connections[participant] = member_or_null(*payload, "connection");
  if (Json& known = peers.identities[sender]; known != *payload) {
    known = *payload;
    ++peers.revision;
  }
  if (!lease.teacher && peers.teacher_sender == sender) {
    const Json& clock_ms = member_or_null(message, "clockMs");
    if (clock_ms.is_number_integer() &&
        (!clock_ms.is_number_unsigned() || clock_ms.get<std::uint64_t>() <= INT64_MAX))
      clock_offset_ms = clock_ms.get<std::int64_t>() - clock->unix_ms();
  }
  const auto their_sequence = unsigned_of(member_or_null(message, "sequence"));
  const std::uint64_t own = document::sequence(document.value());
  if (lease.teacher && session_ended(document.value()) && their_sequence == own) {
    Json confirm = Json::object();
    confirm["type"] = "end-confirm";
    (void)send_message(std::move(confirm));
    end.note(ClassEnd::Stage::Confirmed, now());
  }
  publish();
  // A first hello's sender missed ours if it was sent before the path to it was up (a room
  // message goes only to subscriptions already made): the teacher's goes early, so that the
  // newcomer takes its commits. A student whom the teacher's hello shows behind asks at once.
  if (lease.teacher && first_from_sender) bring_hello_forward();
  if (!lease.teacher && peers.teacher_sender == sender &&
      (!synced || their_sequence.value_or(0) > own))
    bring_hello_forward();
  if (!lease.teacher) return;
  peers.note_line(sender, message, *payload, lease.term, own);
  const Json& their_synced = member_or_null(message, "synced");
  if (their_sequence == own && their_synced.is_boolean() && their_synced.get<bool>()) return;
  if (outbound.frames.empty()) catch_up(sender, their_sequence.value_or(0));
}

void RealtimeWorker::receive_snapshot(Json& message) {
  const bool for_us = base::json::strict_equal(member_or_null(message, "target"),
                                               member_or_null(lease.identity, "sender"));
  // A client waiting for the teacher's line also takes a snapshot sent to another one, when it
  // is not behind its own document: after a teacher's restart every client waits for one, and
  // each snapshot is large.
  const bool new_term = document_term != lease.term;
  if (!for_us && !new_term) return;
  const Json& incoming = member_or_null(message, "document");
  const std::uint64_t own = document::sequence(document.value());
  const bool valid = is_valid_document(incoming, member_or_null(document.value(), "room"));
  const std::uint64_t theirs = valid ? document::sequence(incoming) : 0;
  if (!for_us && (!valid || theirs < own)) return;
  // Within one teacher term a lower snapshot is a teacher behind this client; across a term it
  // is the class's new line, and this client's further document is kept aside, not lost.
  if (!valid || (theirs < own && !new_term)) {
    set_notice("老师恢复点落后于本机，等待恢复完整课堂");
    return;
  }
  if (theirs < own) {
    std::filesystem::path aside = recovery_path;
    aside += ".replaced-" + std::to_string(own) + ".json";
    const auto kept = realtime::save_recovery_point(aside, document.value());
    Json data = Json::object();
    data["sequence"] = own;
    data["replacedBy"] = theirs;
    data["term"] = lease.term;
    data["kept"] = kept ? Json(aside.filename().string()) : Json();
    data["error"] = kept ? Json() : Json(kept.error());
    media_diagnostics::record("event-document-replaced", std::move(data));
  }
  // The message goes with this call: its document, often megabytes, is taken rather than copied.
  document = document::Document(std::move(*member(message, "document")));
  connections = member_or_null(message, "connections");
  if (!connections.is_object()) connections = Json::object();
  document_term = lease.term;
  synced = true;
  publish();
  std::vector<std::pair<std::string, Json>> answered;
  const Json& receipts = member_or_null(document.value(), "receipts");
  for (const auto& [id, entry] : operations.pending) {
    if (const Json* receipt = member(receipts, id)) answered.emplace_back(id, *receipt);
  }
  for (auto& [id, receipt] : answered) resolve(id, std::move(receipt));
  (void)save_recovery_point();
  publish();
  Json data = Json::object();
  data["sequence"] = document::sequence(document.value());
  media_diagnostics::record("event-snapshot-applied", std::move(data));
  apply_held();
}

void RealtimeWorker::receive_commit(const Json& message) {
  const std::uint64_t s = unsigned_of(member_or_null(message, "sequence")).value_or(0);
  const std::uint64_t own = document::sequence(document.value());
  if (document_term != lease.term) {
    // This document has not yet joined the teacher's current line: hold the commit and ask for
    // the teacher's snapshot rather than number-match a possibly diverged document.
    if (s > own) held.hold(s, message);
    synced = false;
    bring_hello_forward();
    return;
  }
  if (s <= own) return;
  if (s == own + 1) {
    apply_commit(message);
    apply_held();
    return;
  }
  held.hold(s, message);
  Json data = Json::object();
  data["have"] = own;
  data["got"] = s;
  data["held"] = held.size();
  media_diagnostics::record("event-gap", std::move(data));
  synced = false;
  bring_hello_forward();
}

void RealtimeWorker::receive_early(const std::string& sender) {
  if (!peers.identities.contains(sender)) return;
  // Each goes through every check again: its term, its sender's role, its place in the line.
  for (Json& message : peers.take_early(sender)) receive(sender, std::move(message));
}

void RealtimeWorker::bring_hello_forward() {
  // Hellos go 3 s after the last one: this leaves the next about 0.3 s away.
  constexpr std::int64_t kEarlyHelloMs = 2'700;
  const std::int64_t at = now();
  if (at - last_hello < kEarlyHelloMs) last_hello = at - kEarlyHelloMs;
}

}  // namespace realtime::client
