#include "core/base/json.hpp"

#include "core/base/json_packed.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace base::json {

// A value's tree is copied and destroyed recursively, so depth is refused before a tree is built.
bool nests_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::optional<Json> parse(std::string_view text) {
  // The library reads a NUL byte as the end of its input and would ignore what follows. No JSON
  // text holds one (a string must escape it), so a NUL anywhere refuses the text.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (nests_deeper_than(text, kMaxDepth)) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Json* member(Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json kNull;
  const Json* found = member(object, key);
  return found == nullptr ? kNull : *found;
}

const Json& member_at(const Json& root, std::initializer_list<std::string_view> keys) {
  const Json* at = &root;
  for (const std::string_view key : keys) at = &member_or_null(*at, key);
  return *at;
}

const std::string* text_at(const Json& root, std::initializer_list<std::string_view> keys) {
  const Json& value = member_at(root, keys);
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

std::optional<Json> take_member(Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  // The plain member list underneath the ordered map, indexed by position.
  auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  std::size_t index = 0;
  while (index < members.size() && members[index].first != key) ++index;
  if (index == members.size()) return std::nullopt;

  Json removed = std::move(members[index].second);
  const std::size_t last = members.size() - 1;
  if (index == last) {
    members.pop_back();
    return removed;
  }
  // Member keys are const, so the last member cannot be assigned into the slot; rebuild the list
  // with the values moved (only the keys are copied).
  Json::object_t::Container rebuilt;
  rebuilt.reserve(last);
  for (std::size_t i = 0; i < last; ++i) {
    auto& source = i == index ? members[last] : members[i];
    rebuilt.emplace_back(source.first, std::move(source.second));
  }
  members = std::move(rebuilt);
  return removed;
}

bool remove_member(Json& object, std::string_view key) {
  return take_member(object, key).has_value();
}

namespace {

enum class NumberKind { non_negative, negative, fraction };

NumberKind number_kind(const Json& v) {
  if (v.is_number_float()) return NumberKind::fraction;
  if (v.is_number_unsigned()) return NumberKind::non_negative;
  return v.get_ref<const Json::number_integer_t&>() < 0 ? NumberKind::negative
                                                        : NumberKind::non_negative;
}

bool strict_equal_numbers(const Json& a, const Json& b) {
  const NumberKind kind = number_kind(a);
  if (kind != number_kind(b)) return false;
  switch (kind) {
    case NumberKind::fraction:
      return a.get<double>() == b.get<double>();
    case NumberKind::negative:
      return a.get<std::int64_t>() == b.get<std::int64_t>();
    case NumberKind::non_negative:
      return a.get<std::uint64_t>() == b.get<std::uint64_t>();
  }
  return false;
}

}  // namespace

bool strict_equal(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return strict_equal_numbers(a, b);
  // A packed list equals the list it stands for.
  if ((a.is_binary() || b.is_binary()) && (is_packed(a) || is_packed(b)))
    return strict_equal(unpacked(a), unpacked(b));
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (const auto& [key, value] : a.items()) {
        const auto found = b.find(key);
        if (found == b.end() || !strict_equal(value, *found)) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!strict_equal(a[i], b[i])) return false;
      }
      return true;
    }
    default:
      // null, boolean, string and binary: the library's own comparison is already strict.
      return a == b;
  }
}

Json f32_value(float v) {
  if (!std::isfinite(v)) return nullptr;
  return static_cast<double>(v);
}

Json f32_shortest(float v) {
  if (!std::isfinite(v)) return nullptr;
  // The shortest text that reads back as this float, then the double nearest to that text.
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, v);
  double widened = 0.0;
  std::from_chars(text, written.ptr, widened);
  return widened;
}

std::optional<std::uint64_t> parse_counter(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t counter_or_zero(std::string_view text) {
  return parse_counter(text).value_or(0);
}

std::uint64_t counter_or_zero(const Json& value) {
  if (!value.is_string()) return 0;
  return counter_or_zero(std::string_view(value.get_ref<const Json::string_t&>()));
}

std::string counter_text(std::uint64_t value) {
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace base::json
