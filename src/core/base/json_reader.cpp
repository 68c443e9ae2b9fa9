#include "core/base/json_reader.hpp"

#include <simdjson.h>

#include <string>
#include <unordered_map>

namespace base::json {
namespace {

using Members = Json::object_t::Container;

// Members past this many are looked up through a hash map to keep the first of a repeated key.
constexpr std::size_t kLinearKeys = 16;
constexpr std::size_t kLongText = 16'384;

Json build(simdjson::dom::element element);

Json build_object(simdjson::dom::object object) {
  Json out = Json::object();
  auto& members = static_cast<Members&>(out.get_ref<Json::object_t&>());
  members.reserve(object.size());
  std::unordered_map<std::string_view, std::size_t> seen;
  for (const auto field : object) {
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
    Json value = build(field.value);
    if (at < members.size()) {
      members[at].second = std::move(value);
      continue;
    }
    // Keys are views into the parser's own buffer, which outlives the object being built.
    if (!seen.empty()) seen.emplace(field.key, members.size());
    members.emplace_back(std::string(field.key), std::move(value));
  }
  return out;
}

Json build(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY: {
      const simdjson::dom::array list = element.get_array().value_unsafe();
      Json out = Json::array();
      auto& elements = out.get_ref<Json::array_t&>();
      elements.reserve(list.size());
      for (const auto child : list) elements.push_back(build(child));
      return out;
    }
    case Type::OBJECT:
      return build_object(element.get_object().value_unsafe());
    case Type::STRING:
      return Json(std::string(element.get_string().value_unsafe()));
    case Type::INT64: {
      const std::int64_t value = element.get_int64().value_unsafe();
      // parse() keeps a number that is not negative unsigned.
      if (value >= 0) return Json(static_cast<Json::number_unsigned_t>(value));
      return Json(static_cast<Json::number_integer_t>(value));
    }
    case Type::UINT64:
      return Json(static_cast<Json::number_unsigned_t>(element.get_uint64().value_unsafe()));
    case Type::DOUBLE:
      return Json(static_cast<Json::number_float_t>(element.get_double().value_unsafe()));
    case Type::BOOL:
      return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
      return Json();
  }
  return Json();
}

}  // namespace

std::optional<Json> parse_long(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (nests_deeper_than(text, kMaxDepth)) return std::nullopt;
  if (text.size() < kLongText) {
    // Short texts (a class's events) come by the thousand: one parser per thread, its buffers
    // bounded by the longest short text, instead of one set up for each.
    thread_local simdjson::dom::parser short_parser(kLongText);
    simdjson::dom::element root;
    if (short_parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
      return parse(text);
    return build(root);
  }
  // A parser of its own: its buffers, several times the text, go with it.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
    return parse(text);
  return build(root);
}

}  // namespace base::json
