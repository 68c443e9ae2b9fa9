/*
 * Looks up and compares records in the document's JSON, where a missing member or a wrong type is
 * an ordinary case, answered by a null pointer, zero, JSON null, an empty optional or false.
 * Returned pointers lead into the JSON passed in, so changing that list can leave them dangling;
 * find_removed and page_or_first hand out copies instead. The removers and upsert at the end
 * change the given list directly, without an Edit to record it.
 */
#include "core/realtime/document/queries.hpp"

#include <algorithm>
#include <span>

#include "core/base/rfc3339.hpp"
#include "core/realtime/document/edit.hpp"

namespace realtime::document {
namespace {

bool id_is(const Json& element, std::string_view id) {
  return is_text(member(element, "id"), id);
}

}  // namespace

// A missing member and a null one compare equal, and so do two missing ones; a caller that needs
// the member must check it first.
bool member_equal(const Json& a, const Json& b, std::string_view key) {
  return base::json::strict_equal(member_or_null(a, key), member_or_null(b, key));
}

bool is_text(const Json* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->get_ref<const Json::string_t&>() == text;
}

const Json* participant(const Json& document, std::string_view id) {
  const Json* list = member(document, "participants");
  if (list == nullptr || !list->is_array()) return nullptr;
  return find_by_id(*list, id);
}

// Ids are compared as JSON values, so the text "5" and the number 5 differ, and a record without
// an id matches an element without one.
bool same_id(const Json& list, const Json& record) {
  if (!list.is_array()) return false;
  const Json& id = member_or_null(record, "id");
  return std::any_of(list.begin(), list.end(), [&](const Json& element) {
    return base::json::strict_equal(member_or_null(element, "id"), id);
  });
}

bool id_in_scene(const Json& document, std::initializer_list<std::string_view> lists,
                 std::string_view id) {
  const Json* scene = member(document, "scene");
  if (scene == nullptr) return false;
  for (const std::string_view name : lists) {
    const Json* list = member(*scene, name);
    if (list != nullptr && find_by_id(*list, id) != nullptr) return true;
  }
  return false;
}

// Gives a kind only when the members point to exactly one: an entry with both
// "authorParticipantId" and "participantId" counts 2 and gives the empty text, as does a material
// lacking its "manifest". A new kind needs a marker that the others do not store.
std::string_view removed_kind(const Json& entry) {
  // The tombstone is the object as it was, so the members its creation always writes tell the
  // kind without a member of our own beside it (peers and saved documents read "removed").
  static constexpr std::string_view kInk[] = {"authorParticipantId"};
  static constexpr std::string_view kVideo[] = {"participantId"};
  static constexpr std::string_view kMaterial[] = {
      "assetVersionId", "manifestId", "sourcePreparationSnapshotId", "sourceItemId", "manifest"};
  auto has_all = [&](std::span<const std::string_view> keys) {
    return std::all_of(keys.begin(), keys.end(),
                       [&](std::string_view key) { return member(entry, key) != nullptr; });
  };
  auto has_any = [&](std::span<const std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](std::string_view key) { return member(entry, key) != nullptr; });
  };
  const bool ink = has_any(kInk), video = has_any(kVideo), material = has_any(kMaterial);
  if (ink + video + material != 1) return {};
  if (ink && has_all(kInk)) return "ink";
  if (video && has_all(kVideo)) return "live-videos";
  if (material && has_all(kMaterial)) return "materials";
  return {};
}

// Returns a copy, so a handler can change it before anything is written. The tombstone is
// consulted only for "restore" and only when there is no live object; other operations on a
// removed object get nothing.
std::optional<Json> find_removed(const Json& document, const Json* found, std::string_view third,
                                 std::string_view kind, std::string_view id) {
  if (found != nullptr) return *found;
  if (third != "restore") return std::nullopt;
  const Json* removed = member(document, "removed");
  const Json* entry = removed == nullptr ? nullptr : member(*removed, id);
  if (entry == nullptr || entry->is_null()) return std::nullopt;
  // Restored into another kind's list, it would reach readers that expect another shape.
  if (removed_kind(*entry) != kind) return std::nullopt;
  return *entry;
}

const Json* find_student(const Json& document, const Json& body) {
  const Json* list = member(document, "participants");
  if (list == nullptr || !list->is_array()) return nullptr;
  const Json& wanted = member_or_null(body, "participantId");
  for (const Json& element : *list) {
    // A record with the right id but another role does not end the search.
    if (base::json::strict_equal(member_or_null(element, "id"), wanted) && is_student(element)) {
      return &element;
    }
  }
  return nullptr;
}

bool is_student(const Json& record) {
  return is_text(member(record, "role"), "student");
}

const Json* find_by_participant(const Json& list, std::string_view participant_id) {
  if (!list.is_array()) return nullptr;
  for (const Json& element : list) {
    if (is_text(member(element, "participantId"), participant_id)) return &element;
  }
  return nullptr;
}

std::uint64_t count_of(const Json* entry) {
  return entry == nullptr ? 0 : base::json::counter_or_zero(member_or_null(*entry, "count"));
}

std::uint64_t revision_of(const Json& record) {
  return base::json::counter_or_zero(member_or_null(record, "revision"));
}

Json author_of(const Json& record) {
  return member_or_null(record, "authorParticipantId");
}

// A record without an author counts as someone else's. With test false the answer is false whoever
// wrote it.
bool authored_by_other(bool test, const Json& record, std::string_view id) {
  if (!test) return false;
  return !is_text(member(record, "authorParticipantId"), id);
}

// A text id wins without a look at the pages. Otherwise only the first page is tried: if its
// "pageId" is not a text, the rest are not searched.
std::optional<Json> page_or_first(const Json* page_id, const Json& manifest) {
  if (page_id != nullptr && page_id->is_string()) return *page_id;
  const Json* pages = member(manifest, "pages");
  if (pages == nullptr || !pages->is_array() || pages->empty()) return std::nullopt;
  const Json* first = member(pages->front(), "pageId");
  if (first == nullptr || !first->is_string()) return std::nullopt;
  return *first;
}

const Json* find_video_playback(const Json& manifest) {
  const Json* renditions = member(manifest, "renditions");
  if (renditions == nullptr || !renditions->is_array()) return nullptr;
  for (const Json& element : *renditions) {
    if (is_text(member(element, "role"), "video_playback")) return &element;
  }
  return nullptr;
}

Json video_duration(const Json* rendition) {
  // nullptr becomes a JSON null in the returned value, not a null pointer.
  if (rendition == nullptr) return nullptr;
  const Json* video = member(*rendition, "video");
  if (video == nullptr) return nullptr;
  return member_or_null(*video, "durationMs");
}

std::uint64_t elapsed_millis(std::optional<std::pair<std::string_view, std::string_view>> times) {
  if (!times) return 0;
  const auto later = base::rfc3339::parse(times->first);
  const auto earlier = base::rfc3339::parse(times->second);
  // Unreadable times, and an earlier time that is not before the later one, give 0, so the final
  // cast does not meet a negative number.
  if (!later || !earlier || !(*earlier < *later)) return 0;
  // Seconds apart fit easily in milliseconds; the nanosecond difference is within one second.
  std::int64_t millis = (later->seconds - earlier->seconds) * 1000;
  const std::int64_t nanos =
      static_cast<std::int64_t>(later->nanos) - static_cast<std::int64_t>(earlier->nanos);
  // A negative part is rounded away from zero so that the total rounds down. From 9.7 s to 10.2 s
  // is 1000 - 500 = 500 ms; from 9.000000001 s to 10 s, -1 ns becomes -1 ms and the result is 999,
  // not 1000.
  millis += nanos >= 0 ? nanos / 1'000'000 : -((-nanos + 999'999) / 1'000'000);
  return static_cast<std::uint64_t>(millis);
}

void remove_by_id(Json& list, std::string_view id) {
  if (!list.is_array()) return;
  auto& elements = list.get_ref<Json::array_t&>();
  std::erase_if(elements, [&](const Json& element) { return id_is(element, id); });
}

void remove_by_ids(Json& list, const std::vector<Json>& ids) {
  if (!list.is_array()) return;
  auto& elements = list.get_ref<Json::array_t&>();
  std::erase_if(elements, [&](const Json& element) {
    const Json& id = member_or_null(element, "id");
    return std::any_of(ids.begin(), ids.end(),
                       [&](const Json& wanted) { return base::json::strict_equal(id, wanted); });
  });
}

void upsert(Json& list, Json element, std::string_view key) {
  if (!list.is_array()) list = Json::array();
  // wanted refers into element, so it must not be read once element has been moved. The return
  // right after the move ensures that, and also means that only the first match is replaced.
  const Json& wanted = member_or_null(element, key);
  for (Json& existing : list) {
    if (base::json::strict_equal(member_or_null(existing, key), wanted)) {
      existing = std::move(element);
      return;
    }
  }
  list.push_back(std::move(element));
}

}  // namespace realtime::document
