#pragma once
// The shared text records: a board text object as the record the document stores, the record
// read back into a board object, the page a text is attached to, and the comparisons that tell
// a queued save from what the document already holds. Headless; UI thread or any thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/scene/object.hpp"

namespace cloud_scene::texts {

using base::Uuid;
using base::json::Json;

// A local text edit not saved yet: the record to write and the revision it expects to replace.
struct PendingTextSave {
  std::string expected_revision = "0";
  Json record = Json::object();
  bool operator==(const PendingTextSave&) const = default;
};
// Ordered by the id's 16 bytes, so saves go smallest id first.
using PendingSaves = std::map<Uuid, PendingTextSave>;

// Equal as JSON values: member order does not count, numbers compare by value (24 equals 24.0).
bool same_value(const Json& a, const Json& b);
// A record this client wrote against the document's copy of it: the members only the document
// writes ("id", "revision", "authorParticipantId") are left out of the comparison.
bool same_content(const Json& written, const Json& stored);

// The record's "revision" as the decimal text it carries; "0" when it carries none.
std::string revision_text(const Json& record);
// The same read as a number (an optional leading "+"); 0 when absent or not a number.
std::uint64_t revision_number(const Json& record);

// What the text's parent offers for its pages.
struct ParentPages {
  bool listed = false;                   // among the listed shared objects
  bool live = false;                     // a live video
  bool web = false;                      // a web material: pages are numbered
  std::optional<std::vector<Uuid>> pdf;  // the PDF's page ids, once known
  bool operator==(const ParentPages&) const = default;
};
struct Unresolved {};
// No page (nullopt), a page id, or a page that cannot be named yet.
using PageRef = std::expected<std::optional<Uuid>, Unresolved>;
PageRef resolve_page(const ParentPages& parent, std::optional<std::uint64_t> page);

using ParentLookup = std::function<ParentPages(const Uuid& parent)>;
using PageList = std::function<std::optional<std::vector<Uuid>>(const Uuid& parent)>;

// The record of a board text object; none for other content or an unresolved page.
std::optional<Json> record_of(const scene::SceneObject& object, const ParentLookup& parents);
// The board object of a stored record; none when it is deleted or cannot be read.
std::optional<scene::SceneObject> object_of(const Uuid& id, const Json& record,
                                            const PageList& page_ids);
// The parent a record names, when "parentId" holds a UUID.
std::optional<Uuid> parent_of(const Json& record);
bool is_deleted(const Json& record);

}  // namespace cloud_scene::texts
