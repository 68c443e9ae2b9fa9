#pragma once
// Turning the service's answer into the caller's value or one short text for the user.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/control/http_agent.hpp"

namespace control {

using base::json::Json;

inline constexpr std::size_t kSuccessBodyLimit = 9 * 1024 * 1024;
inline constexpr std::size_t kErrorBodyLimit = 16 * 1024;
inline constexpr std::string_view kBadAnswerText = "服务返回的数据格式不正确";

// How an answer type is read from a success body: a record by its strict reader (the whole body
// is the record, nothing but white space after it); a type may specialise the whole reading.
template <class T>
struct AnswerReader {
  static std::optional<T> read(std::string_view body) {
    auto read = T::from_slice(body);
    if (!read) return std::nullopt;
    return std::move(*read);
  }
};

// Any JSON value, for the answers that callers pick apart themselves.
template <>
struct AnswerReader<Json> {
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

}  // namespace control
