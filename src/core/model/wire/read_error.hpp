#pragma once
#include <cstddef>
#include <exception>
#include <string>

namespace model::wire {

// What kind of rule a refused input broke. Callers only tell refusal from success; the kind and
// the message serve tests and developers.
enum class Failure {
  end_of_input,         // the input ended inside a value
  syntax,               // malformed JSON: bad literal, number, escape, separator, UTF-8
  invalid_type,         // a JSON value of the wrong type, null included
  invalid_value,        // the right type, out of the form's range or layout (UUID, integer width)
  invalid_uint63,       // a revision string that is not the canonical text below 2^63
  missing_field,        // a required key was absent
  duplicate_field,      // a key of the record came twice
  invalid_length,       // an array form too short or too long
  unknown_variant,      // an enumeration word or tag outside its list
  no_variant,           // no variant of an untagged enumeration matched
  too_deep,             // more than 127 nested objects and arrays read as values
  trailing_characters,  // something other than white space after the whole value
  stream,               // the byte stream itself failed
};

// A refusal. The message never quotes a value of the input (values may be secrets); it names
// record types and their own keys only. `offset` is the byte position in the text where the
// reading stopped, or npos when the record was read from a parsed value.
struct ReadError {
  Failure failure = Failure::syntax;
  std::string message;
  std::size_t offset = npos;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // The message with its position, for logs and test output.
  std::string text() const;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

// Thrown inside the engine only; the front ends turn it into a ReadError result.
class ReadFailure : public std::exception {
 public:
  explicit ReadFailure(ReadError error) : error_(std::move(error)) {}
  const char* what() const noexcept override { return error_.message.c_str(); }
  const ReadError& error() const { return error_; }

 private:
  ReadError error_;
};

}  // namespace model::wire
