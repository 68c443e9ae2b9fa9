#pragma once
// Turning the service's answer into the caller's value or one short text for the user.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/control/http_agent.hpp"
#include "core/model/wire/byte_stream.hpp"

namespace control {

using base::json::Json;

inline constexpr std::size_t kSuccessBodyLimit = 9 * 1024 * 1024;
inline constexpr std::size_t kErrorBodyLimit = 16 * 1024;
// A success body without a declared length, or declared longer than this, is read as a stream.
inline constexpr std::size_t kStreamAbove = 3 * 1024 * 1024;
inline constexpr std::size_t kStreamChunk = 16 * 1024;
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
  static std::optional<T> read_stream(model::wire::ByteStream& body) requires requires {
    T::from_reader(body);
  }
  {
    auto read = T::from_reader(body);
    if (!read) return std::nullopt;
    return std::move(*read);
  }
};

// Whether a body is read as a stream rather than from memory.
inline bool streams(std::optional<std::uint64_t> declared_length) {
  return !declared_length || *declared_length > kStreamAbove;
}
inline bool streams(const HttpAnswer& answer) {
  return streams(answer.declared_length);
}

template <class Answer>
concept StreamReadable = requires(model::wire::ByteStream& s) {
  AnswerReader<Answer>::read_stream(s);
};

// Reads a success body that is read as a stream while it arrives; a refusal stops the transfer.
template <class Answer>
class StreamedRead final : public BodyConsumer {
 public:
  bool takes(int status, std::optional<std::uint64_t> declared_length) override {
    return status >= 200 && status <= 299 && streams(declared_length);
  }
  void consume(model::wire::ByteStream& body) override {
    value_ = AnswerReader<Answer>::read_stream(body);
  }
  std::optional<Answer>& value() { return value_; }

 private:
  std::optional<Answer> value_;
};

// Any JSON value, for the answers that callers pick apart themselves.
template <>
struct AnswerReader<Json> {
  static std::optional<Json> read(std::string_view body) { return base::json::parse(body); }
};

// Any 2xx answer, whatever its body, for the writes whose callers need only success or failure.
struct NoContent {};
template <>
struct AnswerReader<NoContent> {
  static std::optional<NoContent> read(std::string_view) { return NoContent{}; }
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
    std::optional<Answer> value;
    if constexpr (StreamReadable<Answer>) {
      if (streams(answer)) {
        model::wire::ChunkedText body(answer.body, kStreamChunk);
        value = AnswerReader<Answer>::read_stream(body);
      } else {
        value = AnswerReader<Answer>::read(answer.body);
      }
    } else {
      value = AnswerReader<Answer>::read(answer.body);
    }
    if (!value) return std::unexpected(std::string(kBadAnswerText));
    return std::move(*value);
  }
  return std::unexpected(error_text(answer));
}

// The answer of a request whose body `streamed` may have read as it arrived.
template <class Answer>
std::expected<Answer, std::string> read_response(const HttpAnswer& answer,
                                                 StreamedRead<Answer>& streamed) {
  if (!answer.consumed) return read_response<Answer>(answer);
  if (answer.body_failed || !streamed.value()) return std::unexpected(std::string(kBadAnswerText));
  return std::move(*streamed.value());
}

}  // namespace control
