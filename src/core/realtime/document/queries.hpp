#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/lookups.hpp"

// Read-only questions that the operation handlers ask of the document and its records, and the
// plain list edits they share. None of them fails: a member of the wrong JSON type reads as absent.
namespace realtime::document {

using Json = base::json::Json;

// The element of "participants" whose "id" is a text byte-equal to id.
const Json* participant(const Json& document, std::string_view id);

// The first element of a list whose "id" is the text id.
using realtime::find_by_id;
// Whether the list holds an element whose "id" equals the record's (JSON equality, missing = null).
bool same_id(const Json& list, const Json& record);
// Whether one of the named lists of "scene" holds an element whose "id" is id.
bool id_in_scene(const Json& document, std::initializer_list<std::string_view> lists,
                 std::string_view id);
// The object found in its list; otherwise, for a restore, a copy of "removed"[id] when it is
// not null and was removed from the kind's list (kind: the path's first segment).
std::optional<Json> find_removed(const Json& document, const Json* found, std::string_view third,
                                 std::string_view kind, std::string_view id);
// The kind ("ink", "materials" or "live-videos") a removed entry was taken from, told by the
// members that only that kind's creation writes; empty when the entry is of no one kind.
std::string_view removed_kind(const Json& entry);
const Json* find_student(const Json& document, const Json& body);
bool is_student(const Json& record);
const Json* find_by_participant(const Json& list, std::string_view participant_id);
std::uint64_t count_of(const Json* entry);
std::uint64_t revision_of(const Json& record);
Json author_of(const Json& record);
bool authored_by_other(bool test, const Json& record, std::string_view id);
std::optional<Json> page_or_first(const Json* page_id, const Json& manifest);
const Json* find_video_playback(const Json& manifest);
Json video_duration(const Json* rendition);
std::uint64_t elapsed_millis(std::optional<std::pair<std::string_view, std::string_view>> times);

// Removes every element whose "id" is a text equal to id, keeping the order of the others.
void remove_by_id(Json& list, std::string_view id);
// Removes every element whose "id" equals (JSON equality, missing = null) one of the values.
void remove_by_ids(Json& list, const std::vector<Json>& ids);
// Keyed insert-or-replace: a non-list becomes [], then the first element whose key member equals
// the element's is replaced, or the element is appended.
void upsert(Json& list, Json element, std::string_view key);

// Member equality with a missing member counting as null.
bool member_equal(const Json& a, const Json& b, std::string_view key);
using base::json::member_or_null;
bool is_text(const Json* value, std::string_view text);

}  // namespace realtime::document
