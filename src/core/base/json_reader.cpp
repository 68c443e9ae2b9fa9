#include "core/base/json_reader.hpp"

#include <simdjson.h>

#include <span>
#include <string>
#include <unordered_map>

#include "core/base/json_packed.hpp"
#include "core/base/json_reader_on_demand.hpp"

namespace base::json {
namespace {

using Members = Json::object_t::Container;
using Way = ReadWay;

constexpr std::size_t kLongText = 16'384;

void fill_array(Json& out, simdjson::dom::array list);
void fill_object(Json& out, simdjson::dom::object object, const Way& way);

// The list as a packed block, when it is one of same-keyed records of fractions only.
std::optional<Json> packed_list(simdjson::dom::array list) {
  using Type = simdjson::dom::element_type;
  simdjson::dom::element first;
  simdjson::dom::object fields;
  if (list.at(0).get(first) != simdjson::SUCCESS ||
      first.get_object().get(fields) != simdjson::SUCCESS)
    return std::nullopt;
  std::string_view keys[kMaxPackedKeys];
  std::size_t width = 0;
  for (const auto field : fields) {
    if (width == kMaxPackedKeys) return std::nullopt;
    keys[width++] = field.key;
  }
  PackedBuilder builder;
  if (!builder.begin(std::span(keys, width), list.size())) return std::nullopt;
  for (const auto record : list) {
    if (record.get_object().get(fields) != simdjson::SUCCESS) return std::nullopt;
    std::size_t k = 0;
    for (const auto field : fields) {
      if (k == width || field.key != keys[k] || field.value.type() != Type::DOUBLE)
        return std::nullopt;
      builder.add(field.value.get_double().value_unsafe());
      ++k;
    }
    if (k != width) return std::nullopt;
  }
  return std::move(builder).finish();
}

// Makes element's value where emplace(argument) constructs it: a scalar directly from its
// value, a list or object empty and then filled in its place, so that nothing is moved or
// assigned on the way.
template <class Emplace>
void place(simdjson::dom::element element, Emplace&& emplace, const Way& way = std::nullopt) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY:
      if (way && way->empty()) {
        if (auto block = packed_list(element.get_array().value_unsafe())) {
          emplace(std::move(*block));
          return;
        }
      }
      fill_array(emplace(Json::value_t::array), element.get_array().value_unsafe());
      return;
    case Type::OBJECT:
      fill_object(emplace(Json::value_t::object), element.get_object().value_unsafe(), way);
      return;
    case Type::STRING:
      emplace(element.get_string().value_unsafe());
      return;
    case Type::INT64: {
      const std::int64_t value = element.get_int64().value_unsafe();
      // parse() keeps a number that is not negative unsigned.
      if (value >= 0)
        emplace(static_cast<Json::number_unsigned_t>(value));
      else
        emplace(static_cast<Json::number_integer_t>(value));
      return;
    }
    case Type::UINT64:
      emplace(static_cast<Json::number_unsigned_t>(element.get_uint64().value_unsafe()));
      return;
    case Type::DOUBLE:
      emplace(static_cast<Json::number_float_t>(element.get_double().value_unsafe()));
      return;
    case Type::BOOL:
      emplace(element.get_bool().value_unsafe());
      return;
    case Type::NULL_VALUE:
      emplace(nullptr);
      return;
  }
}

void fill_array(Json& out, simdjson::dom::array list) {
  auto& elements = out.get_ref<Json::array_t&>();
  elements.reserve(list.size());
  for (const auto child : list)
    place(child, [&elements](auto&& value) -> Json& {
      return elements.emplace_back(std::forward<decltype(value)>(value));
    });
}

void fill_object(Json& out, simdjson::dom::object object, const Way& way) {
  auto& members = static_cast<Members&>(out.get_ref<Json::object_t&>());
  members.reserve(object.size());
  std::unordered_map<std::string_view, std::size_t> seen;
  for (const auto field : object) {
    Way inner;
    if (way && !way->empty() && ((*way)[0] == "*" || (*way)[0] == field.key))
      inner = way->subspan(1);
    // A repeated key keeps its first place and takes the last value, as parse() does.
    std::size_t at = members.size();
    if (members.size() < kLinearKeys) {
      for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].first == field.key) at = i;
    } else {
      if (seen.empty())
        for (std::size_t i = 0; i < members.size(); ++i) seen.emplace(members[i].first, i);
      if (const auto found = seen.find(field.key); found != seen.end()) at = found->second;
    }
    if (at < members.size()) {
      place(
          field.value,
          [&members, at](auto&& value) -> Json& {
            return members[at].second = Json(std::forward<decltype(value)>(value));
          },
          inner);
      continue;
    }
    // Keys are views into the parser's own buffer, which outlives the object being made.
    if (!seen.empty()) seen.emplace(field.key, members.size());
    place(
        field.value,
        [&members, &field](auto&& value) -> Json& {
          return members.emplace_back(std::string(field.key), std::forward<decltype(value)>(value))
              .second;
        },
        inner);
  }
}

std::optional<Json> made(simdjson::dom::element root, const Way& way) {
  std::optional<Json> out;
  place(
      root,
      [&out](auto&& value) -> Json& { return out.emplace(std::forward<decltype(value)>(value)); },
      way);
  return out;
}

// The parser refuses nesting deeper than ours (and perhaps some at our limit, which parse() then
// reads), so that the text is not walked once more to count its depth.
constexpr std::size_t kParserDepth = kMaxDepth;

std::optional<Json> read(std::string_view text, bool padded, const Way& way) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // A long text with lists to pack (a classroom document) is read on demand rather than through
  // a parsed tree: the tree of a document's pen positions costs more to write and walk than the
  // values it holds.
  if (way && text.size() >= kLongText) {
    if (auto read = read_on_demand(text, padded, way)) return std::move(*read);
  }
  simdjson::dom::element root;
  if (text.size() < kLongText) {
    // Short texts (a class's events) come by the thousand: one parser per thread, its buffers
    // bounded by the longest short text, instead of one set up for each.
    thread_local simdjson::dom::parser short_parser;
    // Without its buffers the parser would read past our depth: parse() reads instead.
    thread_local const bool short_ready =
        short_parser.allocate(kLongText, kParserDepth) == simdjson::SUCCESS;
    if (!short_ready ||
        short_parser.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS)
      return parse(text);
    return made(root, way);
  }
  // A parser of its own: its buffers, several times the text, go with it.
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), kParserDepth) != simdjson::SUCCESS ||
      parser.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS)
    return parse(text);
  return made(root, way);
}

}  // namespace

static_assert(kReadPadding >= simdjson::SIMDJSON_PADDING);

std::optional<Json> parse_long(std::string_view text, std::span<const std::string_view> packed_at) {
  return read(text, false, packed_at.empty() ? Way() : Way(packed_at));
}

std::optional<Json> parse_long_padded(std::string_view text,
                                      std::span<const std::string_view> packed_at) {
  return read(text, true, packed_at.empty() ? Way() : Way(packed_at));
}

}  // namespace base::json
