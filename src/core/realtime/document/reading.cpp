// The reading record of a PDF material and the operations on it: moving the position, renewing
// the controller's lease and transferring control.

#include "core/base/rfc3339.hpp"
#include "core/model/pdf_view.hpp"
#include "core/realtime/document/checks.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/pdf_view.hpp"
#include "core/realtime/document/queries.hpp"

namespace realtime::document {
namespace {

// Builds a new object on each call; pdf_view uses one for the point and another for the viewport
// of a default anchor.
Json centre() {
  Json point = Json::object();
  point["x"] = 0.5;
  point["y"] = 0.5;
  return point;
}

// Whether the author holds an unexpired lease on the record at the operation's time.
bool holds_lease(const Operation& op, const Json& record) {
  // A transfer that names no owner leaves the record without a controller, and then nobody holds
  // the lease.
  const Json* controller = member(record, "controller");
  if (controller == nullptr || !is_text(member(*controller, "participantId"), op.author)) {
    return false;
  }
  // The lease is bound to the participant's version, the connection and its lease term as they
  // were at the transfer, so a change in one of these ends it before expiresAt.
  if (!base::json::strict_equal(member_or_null(*controller, "participantVersion"),
                                member_or_null(op.actor, "version"))) {
    return false;
  }
  const Json* connection = member(op.connections, op.author);
  if (connection == nullptr || connection->is_null()) return false;
  if (!base::json::strict_equal(member_or_null(*controller, "connectionId"),
                                member_or_null(*connection, "id")) ||
      !member_equal(*controller, *connection, "leaseTerm")) {
    return false;
  }
  // The request must also name the current epoch, which refuses a message sent before the last
  // transfer.
  if (!member_equal(op.body, record, "controlEpoch")) return false;
  const Json* expires = member(*controller, "expiresAt");
  if (expires == nullptr || !expires->is_string()) return false;
  // Both times must parse, and the comparison is strict: a lease that ends exactly at the
  // operation's time has expired.
  const auto end = base::rfc3339::parse(expires->get_ref<const Json::string_t&>());
  const auto now = base::rfc3339::parse(op.at);
  return end && now && *now < *end;
}

// Teachers only. Raises the epoch, restarts the sequence and replaces the controller. The later
// failures leave record half changed, which is harmless because apply_reading works on its own
// copy of the material and returns before the upsert.
Reply transfer(Operation& op, Json& record) {
  if (!op.teacher) return failure("只有老师可以转交阅读控制");
  if (!base::json::strict_equal(member_or_null(op.body, "expectedControlEpoch"),
                                member_or_null(record, "controlEpoch"))) {
    return failure("阅读控制权已变化");
  }
  // An epoch of "4" becomes "5", so a second transfer that still expects "4" is refused above.
  record["controlEpoch"] = base::json::counter_text(
      base::json::counter_or_zero(member_or_null(record, "controlEpoch")) + 1);
  // The new controller counts from the start: its first move needs a sequence of at least 1.
  record["sequence"] = "0";
  base::json::remove_member(record, "controller");
  const Json* owner = member(op.body, "ownerParticipantId");
  // Without a text owner id the transfer ends here as a plain release of control.
  if (owner == nullptr || !owner->is_string()) return {};
  const std::string& owner_id = owner->get_ref<const Json::string_t&>();
  const Json* person = participant(op.tx.document(), owner_id);
  if (person == nullptr) return failure("控制者不存在");
  const Json* connection = member(op.connections, owner_id);
  if (connection == nullptr || connection->is_null()) return failure("控制者尚未连接");
  auto expires = lease_end(op.at);
  if (!expires) return std::unexpected(expires.error());
  Json controller = Json::object();
  controller["participantId"] = owner_id;
  controller["participantVersion"] = member_or_null(*person, "version");
  controller["connectionId"] = member_or_null(*connection, "id");
  controller["leaseTerm"] = member_or_null(*connection, "leaseTerm");
  controller["expiresAt"] = std::move(*expires);
  record["controller"] = std::move(controller);
  return {};
}

// Extends the lease by changing expiresAt alone; epoch and sequence stay, so moves already
// numbered by the controller remain valid.
Reply renew(Operation& op, Json& record) {
  if (!holds_lease(op, record)) return failure("阅读控制权已失效");
  auto expires = lease_end(op.at);
  if (!expires) return std::unexpected(expires.error());
  record["controller"]["expiresAt"] = std::move(*expires);
  return {};
}

// Stores a new position for the lease holder. The parsed anchor serves the checks; what is stored
// is the JSON from the request.
Reply move(Operation& op, Json& record) {
  if (!holds_lease(op, record)) return failure("阅读控制权已失效");
  const Json& anchor = member_or_null(op.body, "anchor");
  const auto record_anchor = model::pdf_view::Anchor::from_value(anchor);
  if (!record_anchor) return failure("阅读位置无效");
  if (auto limits = model::pdf_view::check_anchor(*record_anchor); !limits) {
    return std::unexpected(limits.error());
  }
  const Json& sequence = member_or_null(op.body, "sequence");
  // The sequence must grow strictly: after "7" another 7 is refused and 8 is taken, so repeated or
  // late messages cannot move the reader back.
  if (base::json::counter_or_zero(sequence) <=
      base::json::counter_or_zero(member_or_null(record, "sequence"))) {
    return failure("阅读序号过期");
  }
  record["sequence"] = sequence;
  record["anchor"] = anchor;
  return {};
}

}  // namespace

// Returns a copy of the stored record, or a first one built from the material with its counters at
// "0" and no controller, so a transfer must come before the first move.
Json pdf_view(const Json& material) {
  if (const Json* stored = member(material, "pdfView"); stored != nullptr && !stored->is_null()) {
    return *stored;
  }
  Json record = Json::object();
  record["instanceId"] = member_or_null(material, "id");
  record["assetVersionId"] = member_or_null(material, "assetVersionId");
  record["classSessionId"] = member_or_null(material, "classSessionId");
  record["revision"] = "0";
  record["controlEpoch"] = "0";
  record["sequence"] = "0";
  Json anchor = Json::object();
  anchor["pageId"] = member_or_null(material, "pageId");
  anchor["point"] = centre();
  anchor["viewport"] = centre();
  anchor["zoom"] = 1.0;
  record["anchor"] = std::move(anchor);
  return record;
}

// Runs one step on a copy of the material and writes it back when the step and the page check both
// succeed. The fourth path segment picks the step; a missing or other segment means move.
Reply apply_reading(Operation& op, const ObjectTarget& target, Json material) {
  const Json* manifest = member(material, "manifest");
  if (manifest == nullptr || !is_text(member(*manifest, "kind"), "pdf")) return failure("不是 PDF");
  material["pdfView"] = pdf_view(material);
  Json& record = material["pdfView"];
  const std::string_view fourth = target.segments.size() >= 4 ? target.segments[3] : "";
  Reply step = fourth == "control" ? transfer(op, record)
               : fourth == "renew" ? renew(op, record)
                                   : move(op, record);
  if (!step) return step;
  record["revision"] = op.next;
  // Copied now because material, which holds the record, is moved into the list below.
  Json reply = record;
  const Json* anchor = member(record, "anchor");
  // Applies to transfer and renew too, as the stored anchor may name a page the manifest does not
  // have.
  if (auto page =
          check_page(material, anchor == nullptr ? Json() : member_or_null(*anchor, "pageId"));
      !page) {
    return std::unexpected(page.error());
  }
  upsert(op.tx, op.tx.object_member(op.tx.document(), "scene"), target.list, std::move(material),
         "id");
  commit_scene(op.tx, op.next);
  return reply;
}

}  // namespace realtime::document
