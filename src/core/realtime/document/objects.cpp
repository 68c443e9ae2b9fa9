// Board objects: creating strokes, live videos and materials; placing, restoring, removing,
// minimising and playing them; courseware changes.
#include <algorithm>
#include <array>
#include <limits>

#include "core/base/uuid.hpp"
#include "core/courseware/state.hpp"
#include "core/realtime/document/checks.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/document/text_rules.hpp"

namespace realtime::document {
namespace {

// create refuses a new stroke once the list holds 4096. A cut allows pieces plus strokes up to
// 4097 with the cut stroke counted, so once that stroke leaves, the list again holds at most 4096;
// change the two limits together.
constexpr std::size_t kMaxInk = 4096;
constexpr std::size_t kMaxMaterials = 128;
constexpr std::size_t kMaxLiveVideos = 128;
constexpr std::size_t kMinPoints = 2;
constexpr std::size_t kMaxPoints = 65536;
constexpr std::size_t kMaxLabelChars = 120;

// Accepts integers only: 2.0 is a float and is refused, and so are -1, a text and a null pointer.
bool is_non_negative_integer(const Json* value) {
  if (value == nullptr) return false;
  if (value->is_number_unsigned()) return true;
  return value->is_number_integer() && value->get<std::int64_t>() >= 0;
}

// The value must have passed is_non_negative_integer. A negative one would wrap, -1 becoming
// 18446744073709551615, and pass for a huge position or duration.
std::uint64_t as_unsigned(const Json& value) {
  return value.is_number_unsigned() ? value.get<std::uint64_t>()
                                    : static_cast<std::uint64_t>(value.get<std::int64_t>());
}

// Names the member that apply_object compares with "expectedObjectRevision" and that remove_object
// moves forward in the tombstone. Strokes carry both members, but "revision" is the one that
// counts for them.
std::string_view revision_field(std::string_view kind) {
  return kind == "ink" ? "revision" : "sceneRevision";
}

// Fills in the stroke's own members and stores its points apart from it, under its id in
// "inkContent", where cut_ink looks for them. The checks all come before that store, so a refused
// stroke has written nothing here.
Reply create_ink(Operation& op, const ObjectTarget& target, Json& object) {
  const Json* points = member(op.body, "points");
  if (points == nullptr || !points->is_array() || points->size() < kMinPoints ||
      points->size() > kMaxPoints) {
    return failure("笔迹点数无效");
  }
  for (const Json& point : *points) {
    if (auto x = check_range(member_or_null(point, "x"), -100000, 100000); !x) {
      return std::unexpected(x.error());
    }
    if (auto y = check_range(member_or_null(point, "y"), -100000, 100000); !y) {
      return std::unexpected(y.error());
    }
  }
  if (auto c = check_color(member_or_null(op.body, "color")); !c) return std::unexpected(c.error());
  if (auto w = check_range(member_or_null(op.body, "width"), 0.1, 128); !w) {
    return std::unexpected(w.error());
  }
  if (auto s = check_size(member_or_null(op.body, "size")); !s) return std::unexpected(s.error());
  if (auto a = check_attachment(op.tx.document(), op.body); !a) return std::unexpected(a.error());
  for (const char* key : {"size", "width", "color", "parentId", "pageId", "baseSize"}) {
    const Json* value = member(op.body, key);
    if (value != nullptr && !value->is_null()) object[key] = *value;
  }
  object["revision"] = op.next;
  // This member decides who besides a teacher may edit the stroke, and removed_kind knows a
  // stroke's tombstone by it; without it a removed stroke could not be restored.
  object["authorParticipantId"] = op.author;
  Json& content = op.tx.object_member(op.tx.document(), "inkContent");
  op.tx.set(content, target.id, *points);
  return {};
}

Reply create_live_video(Operation& op, Json& object) {
  const Json* value = member(op.body, "participantId");
  const std::string id = value != nullptr && value->is_string() ? value->get<std::string>() : "";
  if (participant(op.tx.document(), id) == nullptr) return failure("视频成员不存在");
  object["participantId"] = id;
  return {};
}

Reply create_material(Operation& op, Json& object) {
  const Json& source = member_or_null(op.body, "source");
  // The four ids are copied as sent. Together with "manifest" below they are the five members
  // removed_kind demands of a material, so leaving one out would make a removed material
  // impossible to restore.
  for (const char* key :
       {"assetVersionId", "manifestId", "sourcePreparationSnapshotId", "sourceItemId"}) {
    const Json* value = member(source, key);
    if (value == nullptr || !value->is_string()) return failure("缺少素材来源");
    if (!base::Uuid::parse(value->get_ref<const Json::string_t&>())) return failure("素材来源无效");
    object[key] = *value;
  }
  const Json& manifest = member_or_null(op.body, "manifest");
  // member_equal takes two missing members as equal, but the loop above has already proved that
  // the source's "manifestId" is a text, so a manifest without one is refused here.
  if (!member_equal(manifest, source, "manifestId")) return failure("素材版本不一致");
  object["manifest"] = manifest;
  const Json& item = member_or_null(op.body, "item");
  if (const Json* label = member(item, "label"); label != nullptr && label->is_string()) {
    object["label"] =
        std::string(first_chars(label->get_ref<const Json::string_t&>(), kMaxLabelChars));
  }
  const Json* kind = member(manifest, "kind");
  if (is_text(kind, "pdf")) {
    const auto page = page_or_first(member(item, "startPageId"), manifest);
    if (!page) return failure("PDF 没有页面");
    object["pageId"] = *page;
  }
  // A start of 1500 is kept, while -1, 2.5 or a missing one becomes 0. The duration is null when
  // the manifest's playback rendition does not give one, and playback then refuses to act on the
  // video.
  if (is_text(kind, "video")) {
    const Json* start = member(item, "startPositionMs");
    Json playback = Json::object();
    playback["playing"] = false;
    playback["positionMs"] = is_non_negative_integer(start) ? *start : Json(0);
    playback["anchorAt"] = op.at;
    playback["durationMs"] = video_duration(find_video_playback(manifest));
    object["playback"] = std::move(playback);
  }
  return {};
}

// Builds the object in a local value and pushes it into the scene list only when the checks of its
// kind have passed. Ids of tombstones count as used too, because a restore brings the removed
// object back under its old id.
Reply create(Operation& op, const ObjectTarget& target) {
  const Json& document = op.tx.document();
  if (target.index >= 0 || id_in_use(op.tx, target.id)) return failure("对象 ID 已使用");
  const std::size_t limit = target.kind == "ink"         ? kMaxInk
                            : target.kind == "materials" ? kMaxMaterials
                                                         : kMaxLiveVideos;
  const Json* scene = member(document, "scene");
  const Json* list = scene == nullptr ? nullptr : member(*scene, target.list);
  if (list != nullptr && list->is_array() && list->size() >= limit) {
    return failure("对象数量达到上限");
  }
  const Json& placement = member_or_null(op.body, "placement");
  if (auto p = check_placement(placement); !p) return std::unexpected(p.error());
  Json object = Json::object();
  object["id"] = target.id;
  object["classSessionId"] = member_or_null(document, "room");
  object["placement"] = placement;
  object["sceneRevision"] = op.next;
  Reply made = target.kind == "ink"           ? create_ink(op, target, object)
               : target.kind == "live-videos" ? create_live_video(op, object)
                                              : create_material(op, object);
  if (!made) return made;
  op.tx.push(scene_list(op.tx, target.list), object);
  commit_scene(op.tx, op.next);
  return object;
}

// Writes the changed object back into its list (a restored object is appended) and commits.
Reply update_ending(Operation& op, const ObjectTarget& target, Json object) {
  // Strokes get both revisions, since their next edit is compared with "revision" while the other
  // kinds use "sceneRevision".
  object["sceneRevision"] = op.next;
  if (target.kind == "ink") object["revision"] = op.next;
  upsert(op.tx, op.tx.object_member(op.tx.document(), "scene"), target.list, object, "id");
  commit_scene(op.tx, op.next);
  return object;
}

// Stores a copy under "removed", then takes the object out of its list. Only its own revision
// field moves: a material at "7" removed by operation "9" leaves a tombstone at "9", and a restore
// must then send "9", the number this reply returns, as its expected revision.
Reply remove_object(Operation& op, const ObjectTarget& target, const Json& object) {
  Json tombstone = object;
  tombstone[std::string(revision_field(target.kind))] = op.next;
  op.tx.set(op.tx.object_member(op.tx.document(), "removed"), target.id, std::move(tombstone));
  Json& list = scene_list(op.tx, target.list);
  remove_where(op.tx, list, [&](const Json& e) { return is_text(member(e, "id"), target.id); });

  // Annotations laid on the removed object: strokes leave "ink", texts stay marked deleted.
  const auto attached = [&](const Json& e) { return is_text(member(e, "parentId"), target.id); };
  // The strokes are taken out only after the loop, because erasing inside it would shift the next
  // annotation into index i and skip it.
  std::vector<Json> stroke_ids;
  for (const char* name : {"ink", "texts"}) {
    Json& annotations = scene_list(op.tx, name);
    for (std::size_t i = 0; i < annotations.size(); ++i) {
      if (!attached(annotations[i])) continue;
      Json marked = annotations[i];
      marked["deleted"] = true;
      marked["revision"] = op.next;
      if (std::string_view(name) == "ink") stroke_ids.push_back(member_or_null(marked, "id"));
      op.tx.replace(annotations, i, std::move(marked));
    }
  }
  if (!stroke_ids.empty()) {
    remove_where(op.tx, scene_list(op.tx, "ink"), [&](const Json& e) {
      const Json& id = member_or_null(e, "id");
      return std::any_of(stroke_ids.begin(), stroke_ids.end(),
                         [&](const Json& wanted) { return base::json::strict_equal(id, wanted); });
    });
  }
  commit_scene(op.tx, op.next);
  Json reply = Json::object();
  reply["id"] = target.id;
  reply["sceneRevision"] = op.next;
  reply["revision"] = op.next;
  return reply;
}

// A playing video stopped where it is at the operation's time.
Reply stop_playback(Operation& op, Json& object) {
  // An object without playback, or one already paused, is left as it is and counts as success, so
  // minimize can call this for a PDF too.
  Json* playback = member(object, "playback");
  if (playback == nullptr) return {};
  const Json* playing = member(*playback, "playing");
  if (playing == nullptr || !playing->is_boolean() || !playing->get<bool>()) return {};
  const Json* anchor = member(*playback, "anchorAt");
  std::uint64_t elapsed = 0;
  // "positionMs" is the position at "anchorAt", so a playing video has moved on by the time since
  // then. Without a readable anchor, or with one later than the operation, the elapsed time is 0.
  if (anchor != nullptr && anchor->is_string()) {
    elapsed = elapsed_millis(
        std::make_pair(op.at, std::string_view(anchor->get_ref<const Json::string_t&>())));
  }
  const Json* duration = member(*playback, "durationMs");
  if (!is_non_negative_integer(duration)) return failure("视频时长无效");
  const Json* position = member(*playback, "positionMs");
  const std::uint64_t start = is_non_negative_integer(position) ? as_unsigned(*position) : 0;
  // The test comes before the addition because an unsigned sum would wrap to a small position. The
  // sum is then capped by the duration: 5000 plus 3000 elapsed in a video of 6000 stops at 6000.
  const std::uint64_t at_position = start > std::numeric_limits<std::uint64_t>::max() - elapsed
                                        ? std::numeric_limits<std::uint64_t>::max()
                                        : start + elapsed;
  Json stopped = Json::object();
  stopped["playing"] = false;
  stopped["positionMs"] = std::min(at_position, as_unsigned(*duration));
  stopped["durationMs"] = *duration;
  stopped["anchorAt"] = op.at;
  object["playback"] = std::move(stopped);
  return {};
}

// The member holds the sequence of the minimising operation, not a boolean, so presence decides;
// null reads as not minimised.
bool is_minimized(const Json& object) {
  const Json* minimized = member(object, "minimized");
  return minimized != nullptr && !minimized->is_null();
}

// Works on its own copy of the object, so a failure in stop_playback leaves the document as it
// was. Opening the window again only drops the member: a video that was stopped stays paused.
Reply minimize(Operation& op, const ObjectTarget& target, Json object) {
  if (target.kind != "materials") return failure("只有课件窗口可以最小化");
  const Json* wanted = member(op.body, "minimized");
  if (wanted == nullptr || !wanted->is_boolean()) return failure("最小化状态无效");
  const bool minimise = wanted->get<bool>();
  if (minimise == is_minimized(object)) return failure("课件已是这个状态");
  if (minimise) {
    object["minimized"] = op.next;
    if (Reply stopped = stop_playback(op, object); !stopped) return stopped;
  } else {
    base::json::remove_member(object, "minimized");
  }
  return update_ending(op, target, std::move(object));
}

// Anything but a true "playing" means pause, which is allowed while minimised. A position equal to
// the duration is accepted. An object without a valid stored duration is refused, which also turns
// away one that has no playback at all.
Reply playback(Operation& op, const ObjectTarget& target, Json object) {
  const Json* playing = member(op.body, "playing");
  const bool play = playing != nullptr && playing->is_boolean() && playing->get<bool>();
  if (play && is_minimized(object)) return failure("视频已最小化");
  const Json* position = member(op.body, "positionMs");
  if (!is_non_negative_integer(position)) return failure("视频位置无效");
  const Json* current = member(object, "playback");
  const Json* duration = current == nullptr ? nullptr : member(*current, "durationMs");
  if (!is_non_negative_integer(duration)) return failure("视频时长无效");
  if (as_unsigned(*position) > as_unsigned(*duration)) return failure("视频位置超出范围");
  Json next = Json::object();
  next["playing"] = play;
  next["positionMs"] = *position;
  next["durationMs"] = *duration;
  next["anchorAt"] = op.at;
  object["playback"] = std::move(next);
  return update_ending(op, target, std::move(object));
}

// Patches a separate state value, so a refused patch changes nothing in the document. The object's
// own "sceneRevision" stays put, unlike in update_ending: the scene's revision advances, but
// someone about to move the window still holds a valid expected revision.
Reply change_courseware(Operation& op, const ObjectTarget& target, Json object) {
  const Json* manifest = member(object, "manifest");
  const Json* kind = manifest == nullptr ? nullptr : member(*manifest, "kind");
  if (!is_text(kind, "web_package") && !is_text(kind, "web_link")) return failure("不是课件");
  Json state = courseware::states_from_snapshot(object);
  if (auto patched =
          courseware::apply_patch(state, op.body, op.author, op.teacher,
                                  member_or_null(op.tx.document(), "participants"), op.at);
      !patched) {
    return std::unexpected(patched.error());
  }
  Json reply = Json::object();
  reply["revision"] = member_or_null(state, "revision");
  reply["hash"] = member_or_null(state, "hash");
  object["courseware"] = std::move(state);
  upsert(op.tx, op.tx.object_member(op.tx.document(), "scene"), target.list, std::move(object),
         "id");
  commit_scene(op.tx, op.next);
  return reply;
}

}  // namespace

// Finds the object or its tombstone, checks who may edit it, then the expected revision, and
// dispatches on the third path segment. Handlers get a copy, so the document keeps its old object
// until one of them writes the change back.
Reply apply_object(Operation& op, const ObjectTarget& target) {
  if (target.create) return create(op, target);
  const Json& document = op.tx.document();
  const std::string_view third = target.segments.size() >= 3 ? target.segments[2] : "";
  const Json* found = nullptr;
  if (target.index >= 0) {
    found =
        &(*member(*member(document, "scene"), target.list))[static_cast<std::size_t>(target.index)];
  }
  std::optional<Json> object = find_removed(document, found, third, target.kind, target.id);
  if (!object) return failure("对象已移除");
  if (target.kind == "ink" && !op.teacher &&
      !is_text(member(*object, "authorParticipantId"), op.author)) {
    return failure("只能编辑自己的笔迹");
  }
  // These two return before the revision check, so "expectedObjectRevision" is not asked of them
  // here.
  if (third == "view") return apply_reading(op, target, std::move(*object));
  if (third == "courseware") return change_courseware(op, target, std::move(*object));

  const Json* expected = member(op.body, "expectedObjectRevision");
  const Json* revision = member(*object, revision_field(target.kind));
  // The stored revision as text; missing (or not a text) it reads as the empty text.
  const std::string_view stored = revision != nullptr && revision->is_string()
                                      ? revision->get_ref<const Json::string_t&>()
                                      : std::string_view();
  // The expected value must be a text equal to the stored one, so the number 9 does not match "9".
  // This stops an edit based on an old state from overwriting a newer one.
  const bool matches = expected != nullptr && expected->is_string() &&
                       expected->get_ref<const Json::string_t&>() == stored;
  if (!matches) return failure("对象已更新，请重试");

  if (third == "cut") {
    if (target.kind != "ink") return failure("未知对象操作");
    // cut_ink leaves the scene commit to its caller, and a refused cut must not advance the
    // revision.
    Reply reply = cut_ink(op.tx, target.id, *object, op.body, op.next);
    if (reply) commit_scene(op.tx, op.next);
    return reply;
  }
  if (third == "placement" || third == "restore") {
    const Json& placement = member_or_null(op.body, "placement");
    if (auto p = check_placement(placement); !p) return std::unexpected(p.error());
    (*object)["placement"] = placement;
    // The document may have changed since the object was removed, so its attachment is checked
    // again. On an object still in its list, restore passes the same check and otherwise acts as a
    // placement.
    if (third == "restore") {
      if (auto a = check_attachment(document, *object); !a) return std::unexpected(a.error());
    }
    return update_ending(op, target, std::move(*object));
  }
  if (third == "remove") return remove_object(op, target, *object);
  if (third == "minimize") return minimize(op, target, std::move(*object));
  if (third == "playback") return playback(op, target, std::move(*object));
  return failure("未知对象操作");
}

}  // namespace realtime::document
