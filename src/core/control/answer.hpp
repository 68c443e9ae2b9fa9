#pragma once
// Turning the service's answer into the caller's value or one short text for the user.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/http_agent.hpp"

namespace control {

using base::json::Json;

inline constexpr std::size_t kSuccessBodyLimit = 9 * 1024 * 1024;
inline constexpr std::size_t kErrorBodyLimit = 16 * 1024;
inline constexpr std::string_view kBadAnswerText = "服务返回的数据格式不正确";

// How an answer type is read from a success body. The default reads the body as one JSON value
// and hands it to T::from_json (std::optional<T>); a type may specialise the whole reading.
template <class T>
struct AnswerReader {
  static std::optional<T> from_json(const Json& value) { return T::from_json(value); }
  static std::optional<T> read(std::string_view body) {
    auto value = base::json::parse(body);
    if (!value) return std::nullopt;
    return AnswerReader<T>::from_json(*value);
  }
};

template <>
struct AnswerReader<Json> {
  static std::optional<Json> from_json(const Json& value) { return value; }
  static std::optional<Json> read(std::string_view body) { return base::json::parse(body); }
};

// The error text of an answer outside 2xx: the service's "message" (cut to 200 characters) or
// the text for the status.
std::string error_text(const HttpAnswer& answer);
// `text` cut to its first `count` Unicode characters.
std::string first_characters(std::string_view text, std::size_t count);

template <class Answer>
std::expected<Answer, std::string> read_response(const HttpAnswer& answer) {
  if (answer.status >= 200 && answer.status <= 299) {
    if (answer.body_failed || answer.body.size() > kSuccessBodyLimit)
      return std::unexpected(std::string(kBadAnswerText));
    auto value = AnswerReader<Answer>::read(answer.body);
    if (!value) return std::unexpected(std::string(kBadAnswerText));
    return std::move(*value);
  }
  return std::unexpected(error_text(answer));
}

// One page of a list: "items" (required) and "nextCursor" (text, or null or absent on the last).
template <class Item>
struct Page {
  std::vector<Item> items;
  std::optional<std::string> next_cursor;

  static std::optional<Page> from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto items = value.find("items");
    if (items == value.end() || !items->is_array()) return std::nullopt;
    Page page;
    for (const auto& item : *items) {
      auto read = AnswerReader<Item>::from_json(item);
      if (!read) return std::nullopt;
      page.items.push_back(std::move(*read));
    }
    auto cursor = value.find("nextCursor");
    if (cursor != value.end() && !cursor->is_null()) {
      if (!cursor->is_string()) return std::nullopt;
      page.next_cursor = cursor->get<std::string>();
    }
    return page;
  }
};

}  // namespace control
