/*
 * Inspects and updates classroom documents held as plain JSON, keeping no state between calls.
 * `is_valid_document` is a chain of shape tests that ends at the first failure. `record_receipt`
 * is the one function here that changes a document: it pairs an object of receipts with a list of
 * their keys in order of arrival, which decides what is dropped. `describe_write` splits the path,
 * finds the object and its author in the document, and reduces the write to names, states and
 * sizes.
 */
#include "core/realtime/checks.hpp"

#include <vector>

#include "core/base/utf8.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/lookups.hpp"

namespace realtime {
namespace {

using base::json::Json;
using base::json::member;
using base::json::member_or_null;

// The counter must be a string that parses; a JSON number is refused, as is a missing member.
bool is_counter_text(const Json* value) {
  return value != nullptr && value->is_string() &&
         base::json::parse_counter(value->get_ref<const std::string&>()).has_value();
}

bool all_of_kind(const Json& object, std::initializer_list<std::string_view> keys,
                 bool (Json::*kind)() const noexcept) {
  for (const std::string_view key : keys) {
    const Json* value = member(object, key);
    if (value == nullptr || !(value->*kind)()) return false;
  }
  return true;
}

std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // At the last segment `slash` is npos and substr cuts the huge count to what is left. "a/b"
    // gives two parts, "a/" gives "a" and an empty one, and an empty path one empty part, so
    // callers may use parts[0] unchecked.
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  // Steps by whole encoded characters, so two characters of three bytes each count as 2, not 6;
  // `decode` must give a nonzero length for the loop to end.
  for (std::size_t pos = 0; pos < text.size(); pos += base::utf8::decode(text, pos).length) ++count;
  return count;
}

std::string object_id(const std::vector<std::string_view>& parts, const Json& body) {
  // A UUID in the path wins over the body. Otherwise the first string among "id" and "instanceId"
  // is taken, and an empty result means no object is named.
  if (parts.size() >= 2 && base::Uuid::parse(parts[1])) return std::string(parts[1]);
  for (const char* key : {"id", "instanceId"}) {
    const Json* value = member(body, key);
    if (value != nullptr && value->is_string()) return value->get<std::string>();
  }
  return {};
}

std::string object_state(const Json& doc, const std::string& id) {
  const Json& scene = member_or_null(doc, "scene");
  // The scene is searched before "removed", so an object found in both is "present". A null entry
  // under "removed" counts as absent.
  for (const char* list : {"materials", "liveVideos", "ink", "texts"})
    if (find_by_id(member_or_null(scene, list), id) != nullptr) return "present";
  const Json* removed = member(doc, "removed");
  const Json* entry = removed == nullptr ? nullptr : member(*removed, id);
  return entry != nullptr && !entry->is_null() ? "removed" : "absent";
}

Json author_role(const Json& doc, std::string_view author) {
  const Json* record = find_by_id(member_or_null(doc, "participants"), author);
  return record == nullptr ? Json() : member_or_null(*record, "role");
}

}  // namespace

bool is_valid_document(const Json& value, const Json& room) {
  if (!base::json::strict_equal(member_or_null(value, "room"), room)) return false;
  if (!is_counter_text(member(value, "sequence"))) return false;
  const Json* scene = member(value, "scene");
  if (scene == nullptr ||
      !all_of_kind(*scene, {"materials", "liveVideos", "ink", "texts"}, &Json::is_array)) {
    return false;
  }
  return all_of_kind(value, {"participants", "messages", "hands"}, &Json::is_array) &&
         all_of_kind(value, {"session", "inkContent", "removed"}, &Json::is_object) &&
         all_of_kind(value, {"receiptOrder"}, &Json::is_array) &&
         all_of_kind(value, {"receipts"}, &Json::is_object);
}

void record_receipt(Json& doc, std::string_view key, Json receipt) {
  if (!doc.is_object()) return;
  Json& order = doc["receiptOrder"];
  if (!order.is_array()) order = Json::array();
  Json& receipts = doc["receipts"];
  // A ledger that is not an object cannot hold receipts; it is started afresh.
  if (!receipts.is_object()) receipts = Json::object();
  receipts[std::string(key)] = std::move(receipt);
  order.push_back(std::string(key));
  // The new key is already at the end, so trimming from the front spares that entry: 2048 keys
  // stay as they are, 2049 lose the oldest one.
  if (order.size() <= kMaxReceipts) return;
  const std::size_t surplus = order.size() - kMaxReceipts;
  for (std::size_t i = 0; i < surplus; ++i) {
    // Receipts go before their keys are erased, since the keys are read from `order` itself. An
    // entry that is not a string only leaves the list.
    if (order[i].is_string())
      base::json::remove_member(receipts, order[i].get_ref<const std::string&>());
  }
  order.erase(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(surplus));
}

Json describe_write(const Json& doc, std::string_view author, std::string_view path,
                    const Json& body) {
  const std::vector<std::string_view> parts = segments_of(path);
  std::string_view action;
  // The single-part case comes first, which makes parts[1] valid for "control". So "ink" gives
  // "insert", "control/x" gives "x", "ink/7" gives "write" and "ink/7/move" gives "move".
  if (parts.size() == 1) {
    action = "insert";
  } else if (parts[0] == "control") {
    action = parts[1];
  } else if (parts.size() == 2) {
    action = "write";
  } else {
    action = parts[2];
  }
  const std::string id = object_id(parts, body);
  const Json* object = member(body, "object");
  // The content may be wrapped in "object" or be the body itself; the expected revision below is
  // read from the body in both cases.
  const Json& write = object != nullptr && object->is_object() ? *object : body;
  const Json* points = member(write, "points");
  const Json* text = member(write, "text");
  Json numbers = Json::object();
  copy_present_keys({"fontSize", "width", "size", "placement", "baseSize"}, write, write, numbers);

  Json summary = Json::object();
  summary["kind"] = std::string(parts[0]);
  summary["action"] = std::string(action);
  summary["object"] = id;
  summary["objectState"] = id.empty() ? std::string() : object_state(doc, id);
  summary["authorRole"] = author_role(doc, author);
  summary["expectedObjectRevision"] = member_or_null(body, "expectedObjectRevision");
  // Points and text enter the summary as counts only; null marks a missing or wrongly typed
  // member, as distinct from a count of 0.
  summary["points"] = points != nullptr && points->is_array() ? Json(points->size()) : Json();
  summary["textLength"] = text != nullptr && text->is_string()
                              ? Json(scalar_count(text->get_ref<const std::string&>()))
                              : Json();
  summary["font"] = member_or_null(write, "font");
  summary["numbers"] = std::move(numbers);
  return summary;
}

}  // namespace realtime
