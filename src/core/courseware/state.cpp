/*
 * Keeps the shared state of a courseware material: builds the starting entry, makes and merges
 * patches, validates the result and hashes it. A change goes through apply_patch, which checks
 * permission and revision, merges the patch, validates the merged state, compares its hash with
 * the one sent, and only then writes the entry. state_hash works on the canonical text, so any
 * change to how strings, numbers or key order are written changes the hashes and must match what
 * the senders compute.
 */
#include "core/courseware/state.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/base/digest.hpp"
#include "core/scene/web_address.hpp"

namespace courseware {
namespace {

using base::json::member_or_null;

// Both size limits count bytes of canonical text, not of the text as received. The state limit
// covers the whole object with path and data, and a message in check_state spells it out as 32 KB,
// so the two must change together.
constexpr std::size_t kMaxPatchBytes = 65536;
constexpr std::size_t kMaxStateBytes = 32768;
constexpr int kMaxDepth = 24;

void write_string(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Takes from to_chars the shortest digits that read back to the same double, then lays them out by
// the decimal exponent g: plain form from -5 to 15, exponent form outside. A finite value always
// gets a point or an exponent, so the double 1 gives "1.0" and stays distinct from the integer
// "1".
void write_double(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int g = 0;
  // from_chars accepts no leading plus, so the one to_chars writes in "1e+16" is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), g);
  const int n = static_cast<int>(digits.size());
  // For 1.234e-05 the digits are "1234" and g is -5, so four zeros follow the point: "0.00001234".
  if (g >= -5 && g < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-g - 1), '0');
    out += digits;
  } else if (g >= 0 && g < n - 1) {
    // 1234.5 has digits "12345" and g = 3, so four digits go before the point.
    const auto whole = static_cast<std::size_t>(g) + 1;
    out.append(digits, 0, whole);
    out.push_back('.');
    out.append(digits, whole);
  } else if (g >= n - 1 && g <= 15) {
    out += digits;
    // 1200 has digits "12" and g = 3, so 3 - 2 + 1 = 2 zeros are added, giving "1200.0".
    const int zeros = g - n + 1;
    out.append(static_cast<std::size_t>(zeros), '0');
    out += ".0";
  } else {
    // The exponent carries its sign but no padding: 1e16 gives "1e+16" and 1.5e-7 gives "1.5e-7".
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(g < 0 ? '-' : '+');
    out += std::to_string(g < 0 ? -g : g);
  }
}

void write_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Json::value_t::number_float:
      write_double(out, value.get<double>());
      break;
    case Json::value_t::string:
      write_string(out, value.get_ref<const std::string&>());
      break;
    default:
      out += "null";
      break;  // binary values never occur in documents
  }
}

// The canonical text, written without recursion; nothing once it grows beyond `limit` bytes.
std::optional<std::string> canonical_limited(const Json& root, std::size_t limit) {
  struct Frame {
    const Json* container;
    std::vector<const std::pair<const std::string, Json>*> members;  // sorted, for objects
    std::size_t next = 0;
  };
  std::string out;
  std::vector<Frame> stack;
  const auto open = [&](const Json& value) {
    if (value.is_object()) {
      Frame frame{&value, {}, 0};
      const auto& members =
          static_cast<const Json::object_t::Container&>(value.get_ref<const Json::object_t&>());
      frame.members.reserve(members.size());
      for (const auto& m : members) frame.members.push_back(&m);
      // Sorting pointers leaves the document untouched and makes the text independent of member
      // order, which merging can change.
      std::sort(frame.members.begin(), frame.members.end(),
                [](const auto* a, const auto* b) { return a->first < b->first; });
      out.push_back('{');
      stack.push_back(std::move(frame));
    } else if (value.is_array()) {
      out.push_back('[');
      stack.push_back(Frame{&value, {}, 0});
    } else {
      write_scalar(out, value);
    }
  };
  open(root);
  // The limit is tested between steps, so a long key or string may overrun it before the loop
  // stops; the test after the loop catches that, and a scalar root as well.
  while (!stack.empty() && out.size() <= limit) {
    Frame& top = stack.back();
    const bool object = top.container->is_object();
    const std::size_t size = object ? top.members.size() : top.container->size();
    if (top.next == size) {
      out.push_back(object ? '}' : ']');
      stack.pop_back();
      continue;
    }
    if (top.next > 0) out.push_back(',');
    const Json* child = nullptr;
    if (object) {
      write_string(out, top.members[top.next]->first);
      out.push_back(':');
      child = &top.members[top.next]->second;
    } else {
      child = &(*top.container)[top.next];
    }
    ++top.next;
    open(*child);  // may grow the stack: `top` is not used after this
  }
  if (out.size() > limit) return std::nullopt;
  return out;
}

// Depth and null rules of "data", first failure in document order.
std::optional<std::string> check_data(const Json& value, int depth) {
  // "data" itself has depth 0, so a value 24 levels below it passes and one 25 levels below fails.
  // Testing before descending also bounds this recursion.
  if (depth > kMaxDepth) return "课件状态层级过深";
  if (value.is_null()) return "课件状态不能包含 null";
  if (value.is_object() || value.is_array()) {
    for (const Json& child : value) {
      if (auto failure = check_data(child, depth + 1)) return failure;
    }
  }
  return std::nullopt;
}

Json initial_state() {
  Json state = Json::object();
  state["path"] = "";
  state["data"] = Json::object();
  return state;
}

}  // namespace

Json states_from_snapshot(const Json& material) {
  const Json& stored = member_or_null(material, "courseware");
  if (stored.is_object()) return stored;
  Json entry = Json::object();
  entry["revision"] = "0";
  entry["state"] = initial_state();
  entry["hash"] = state_hash(entry["state"]);
  return entry;
}

Json merge_state(const Json& target, const Json& patch) {
  if (!patch.is_object()) return patch;
  Json result = target.is_object() ? target : Json::object();
  for (const auto& [key, value] : patch.items()) {
    if (value.is_null()) {
      base::json::remove_member(result, key);
    } else {
      Json& slot = result[key];
      // A key missing from the target starts as null, which the recursive call replaces by an
      // empty object when the patch value is one, so nulls inside a new subtree are dropped, not
      // stored. {"a":{"x":1,"y":2}} patched with {"a":{"x":null,"z":3}} gives {"a":{"y":2,"z":3}}.
      slot = merge_state(slot, value);
    }
  }
  return result;
}

// The first loop covers removed and changed keys, the second added ones. merge_state reads a null
// member as a removal, so the patch reproduces new_value only if that holds no null members, a
// rule check_data enforces for "data".
Json make_patch(const Json& old_value, const Json& new_value) {
  if (!old_value.is_object() || !new_value.is_object()) return new_value;
  Json patch = Json::object();
  for (const auto& [key, value] : old_value.items()) {
    const auto found = new_value.find(key);
    if (found == new_value.end()) {
      patch[key] = nullptr;
    } else if (!base::json::strict_equal(value, *found)) {
      patch[key] = value.is_object() && found->is_object() ? make_patch(value, *found) : *found;
    }
  }
  for (const auto& [key, value] : new_value.items()) {
    if (old_value.find(key) == old_value.end()) patch[key] = value;
  }
  return patch;
}

std::optional<std::string> check_state(const Json& state) {
  const Json& path = member_or_null(state, "path");
  if (!state.is_object() || !path.is_string()) return "课件页面无效";
  if (!scene::web_address::valid_entry_path(path.get_ref<const std::string&>())) {
    return "课件状态格式无效";
  }
  const Json& data = member_or_null(state, "data");
  // With path and data both present, a size of 2 means there is no other key.
  if (!data.is_object() || state.size() != 2) return "课件状态格式无效";
  if (auto failure = check_data(data, 0)) return failure;
  if (!canonical_limited(state, kMaxStateBytes)) return "课件状态超过 32 KB";
  return std::nullopt;
}

std::string canonical_json(const Json& value) {
  // No text can outgrow the largest size_t, so the result always holds a value here.
  return *canonical_limited(value, static_cast<std::size_t>(-1));
}

std::string state_hash(const Json& value) {
  const std::string text = canonical_json(value);
  return base::hex_lower(base::sha256(text));
}

std::expected<void, std::string> apply_patch(Json& entry, const Json& body, std::string_view author,
                                             bool teacher, const Json& participants,
                                             std::string_view at) {
  const auto fail = [](std::string_view message) { return std::unexpected(std::string(message)); };
  if (!teacher && scene::web_address::editing_student(participants) != author) {
    return fail("老师尚未授权你操作课件");
  }
  // A patch counts only against the revision it was made from. Each applied change raises the
  // revision, so of two patches made from the same one the second is told to retry.
  if (!base::json::strict_equal(member_or_null(body, "expectedRevision"),
                                member_or_null(entry, "revision"))) {
    return fail("课件状态已更新，请重试");
  }
  const Json& patch = member_or_null(body, "patch");
  if (!patch.is_object() || !canonical_limited(patch, kMaxPatchBytes)) {
    return fail("课件状态变化无效");
  }
  Json merged = merge_state(member_or_null(entry, "state"), patch);
  if (auto invalid = check_state(merged)) return std::unexpected(std::move(*invalid));
  std::string hash = state_hash(merged);
  const Json& sent = member_or_null(body, "hash");
  // The sender hashes its own merged result; a mismatch means the two sides hold different states,
  // and the change is refused before it can spread.
  if (!sent.is_string() || sent.get_ref<const std::string&>() != hash) {
    return fail("课件状态校验失败");
  }
  const std::uint64_t revision = base::json::counter_or_zero(member_or_null(entry, "revision"));
  // All checks are done and entry is still untouched, which is what keeps it unchanged on failure;
  // a new check belongs above this point. "by" and "at" lie outside the hashed state.
  entry["state"] = std::move(merged);
  entry["hash"] = std::move(hash);
  entry["revision"] = base::json::counter_text(revision + 1);
  entry["by"] = author;
  entry["at"] = at;
  return {};
}

}  // namespace courseware
