// The frame of every operation: acting participant, ended class, next sequence, path recognition,
// the object-path rules shared by all board objects, and the ink batch.
#include <array>

#include "core/base/uuid.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/queries.hpp"

namespace realtime::document {
namespace {

constexpr std::size_t kMaxBatch = 256;

// Empty segments are kept: "ink/" gives "ink" and "", and an empty path gives one empty segment,
// so element 0 exists for every input. The views point into the path's own text and must not
// outlive it.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      segments.push_back(path.substr(start));
      return segments;
    }
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Ties the first path segment to the scene list that holds such objects and to the participant
// flag a student needs. The segment and list names can differ, as with "live-videos" and
// "liveVideos".
struct Kind {
  std::string_view segment;
  std::string_view list;
  std::string_view permission;
};

constexpr std::array<Kind, 4> kKinds = {{
    {"ink", "ink", "canWriteBoard"},
    {"texts", "texts", "canWriteBoard"},
    {"materials", "materials", "canEditMaterials"},
    {"live-videos", "liveVideos", "canEditMaterials"},
}};

// Runs up to 256 ink operations as one commit and collects their replies in order. The first
// failure ends the batch, and its earlier entries are already written by then; the caller that
// owns the Edit has to undo them, as apply does.
Reply apply_batch(Operation& op) {
  const Json* operations = member(op.body, "operations");
  if (operations == nullptr || !operations->is_array() || operations->empty() ||
      operations->size() > kMaxBatch) {
    return failure("批量操作无效");
  }
  Json& document = op.tx.document();
  const Json* current = member(document, "sequence");
  // A copy is needed because the entries overwrite the sequence in the document while the loop
  // still has to restore the starting value.
  const std::optional<Json> kept = current ? std::optional<Json>(*current) : std::nullopt;
  Json replies = Json::array();
  for (const Json& entry : *operations) {
    const Json* path = member(entry, "path");
    if (path == nullptr || !path->is_string()) return failure("批量操作无效");
    const std::string& text = path->get_ref<const Json::string_t&>();
    // Only ink paths may be batched, and "ink/batch" itself is barred, which keeps a batch from
    // nesting and the recursion one level deep.
    if ((text != "ink" && !text.starts_with("ink/")) || text == "ink/batch") {
      return failure("批量操作无效");
    }
    // Puts the sequence back before each entry so that they all derive the same next number:
    // starting from "41", every entry commits as "42" and the batch advances the sequence by one,
    // not by its length.
    if (kept) {
      op.tx.set(document, "sequence", *kept);
    } else {
      op.tx.remove(document, "sequence");
    }
    // Going through the full entry point repeats the membership, ended-class and permission checks
    // for each entry.
    Reply reply = apply_operation(op.tx, op.author, text, member_or_null(entry, "body"), op.at,
                                  op.connections);
    if (!reply) return reply;
    replies.push_back(std::move(*reply));
  }
  Json result = Json::object();
  result["replies"] = std::move(replies);
  return result;
}

// Resolves a path to its kind, checks the rights, then finds the target's id and position before
// passing it on. Rights come before the lookup, so a student without them gets the same refusal
// whether or not the object exists.
Reply apply_object_path(Operation& op) {
  ObjectTarget target;
  target.segments = split(op.path);
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    if (target.segments[0] == k.segment) kind = &k;
  }
  if (kind == nullptr) return failure("未知白板对象");
  target.kind = kind->segment;
  target.list = kind->list;
  const bool text = target.kind == "texts";
  const bool material_like = kind->permission == "canEditMaterials";
  const std::string_view third = target.segments.size() >= 3 ? target.segments[2] : "";

  if (!op.teacher) {
    // A student may follow "materials/<id>/view" without the flag, but
    // "materials/<id>/view/control" needs it. Text objects need the flag on every path.
    const bool free_path = target.segments.size() >= 3 &&
                           (third == "view" || third == "courseware") &&
                           !(target.segments.size() >= 4 && target.segments[3] == "control");
    if (text || !free_path) {
      const Json* flag = member(op.actor, kind->permission);
      if (flag == nullptr || !flag->is_boolean() || !flag->get<bool>()) {
        return failure("没有白板操作权限");
      }
    }
    // Holding canEditMaterials is not enough to place or remove things: on materials and live
    // videos a student stays limited to these three sub-paths, and "playback" still needs the flag
    // from the test above.
    if (material_like && !(target.segments.size() >= 3 &&
                           (third == "view" || third == "playback" || third == "courseware"))) {
      return failure("只有老师可以摆放课件和画面");
    }
  }

  std::string_view body_field;
  // These three paths create an object, so the id comes from the body; for every other path it is
  // the second segment.
  if (op.path == "ink") body_field = "id";
  if (op.path == "live-videos" || op.path == "materials/from-preparation")
    body_field = "instanceId";
  if (!body_field.empty()) {
    const Json* id = member(op.body, body_field);
    if (id == nullptr || !id->is_string()) return failure("缺少对象 ID");
    target.id = id->get<std::string>();
    target.create = true;
  } else {
    if (target.segments.size() < 2) return failure("缺少对象 ID");
    target.id = std::string(target.segments[1]);
  }
  const auto parsed = base::Uuid::parse(target.id);
  if (!parsed) return failure("无效对象 ID");
  // Ids are later compared as plain text, so another spelling of the same UUID would pass as a
  // different object. Only the form that to_string prints is accepted.
  if (parsed->to_string() != target.id) return failure("对象 ID 必须为规范 UUID");

  const Json* scene = member(op.tx.document(), "scene");
  const Json* list = scene == nullptr ? nullptr : member(*scene, target.list);
  // An id the index does not know is in no list: no need to look through them.
  const bool unknown = op.tx.index() != nullptr && !op.tx.index()->used(target.id);
  if (!unknown && list != nullptr && list->is_array()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (is_text(member((*list)[i], "id"), target.id)) {
        target.index = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
  }
  if (text) return apply_text(op, target);
  return apply_object(op, target);
}

}  // namespace

Json& scene_list(Edit& tx, std::string_view list) {
  Json& scene = tx.object_member(tx.document(), "scene");
  return tx.list_member(scene, list);
}

// Replaces the first element whose key equals the new one's, or appends when none does. wanted
// refers into element, so it must not be read after the move; the return straight after replace
// ensures that.
void upsert(Edit& tx, Json& parent, std::string_view list_key, Json element, std::string_view key) {
  Json& list = tx.list_member(parent, list_key);
  const Json& wanted = member_or_null(element, key);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (base::json::strict_equal(member_or_null(list[i], key), wanted)) {
      tx.replace(list, i, std::move(element));
      return;
    }
  }
  tx.push(list, std::move(element));
}

// An id recorded under "removed" still counts as used, so a deleted object's id cannot be taken
// again; an entry that is null does not count.
bool id_in_use(const Edit& tx, std::string_view id) {
  if (const IdIndex* index = tx.index()) return index->used(id);
  const Json& document = tx.document();
  if (id_in_scene(document, {"materials", "liveVideos", "ink", "texts"}, id)) return true;
  const Json* removed = member(document, "removed");
  const Json* entry = removed == nullptr ? nullptr : member(*removed, id);
  return entry != nullptr && !entry->is_null();
}

// Moves the sequence and the session version to the same number and leaves the scene revision
// alone; commit_scene is the counterpart that moves the revision and not the session version.
Json control_commit(Operation& op) {
  Json& document = op.tx.document();
  op.tx.set(document, "sequence", op.next);
  Json& session = op.tx.object_member(document, "session");
  op.tx.set(session, "version", op.next);
  Json reply = Json::object();
  reply["status"] = "committed";
  return reply;
}

void commit_scene(Edit& tx, const std::string& next) {
  Json& document = tx.document();
  tx.set(document, "sequence", next);
  Json& scene = tx.object_member(document, "scene");
  tx.set(scene, "revision", next);
}

// Checks membership and the ended state first, so nothing is accepted after class has ended, not
// even another "session.end". It may leave partial edits behind on failure, and undoing them is up
// to the caller.
Reply apply_operation(Edit& tx, std::string_view author, std::string_view path, const Json& body,
                      std::string_view at, const Json& connections) {
  const Json& document = tx.document();
  const Json* actor = participant(document, author);
  if (actor == nullptr) return failure("未知课堂成员");
  const Json* session = member(document, "session");
  if (session != nullptr && is_text(member(*session, "status"), "ended")) {
    return failure("课堂已结束");
  }
  Operation op{tx, author, path, body, at, connections, *actor, false, ""};
  op.teacher = is_text(member(op.actor, "role"), "teacher");
  op.next = base::json::counter_text(sequence(document) + 1);

  if (path.size() >= 8 && path.starts_with("control/")) return apply_control(op);
  // Must come before the object paths, which would read "batch" as an object id and refuse it as
  // an invalid UUID.
  if (path == "ink/batch") return apply_batch(op);
  return apply_object_path(op);
}

}  // namespace realtime::document
