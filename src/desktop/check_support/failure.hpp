#pragma once
// One failure convention for the desktop self-checks: a failed condition throws `CheckFailure`
// with its sentence; the check's top catches it once its guards have given back what they held
// (fixtures, players, calls) and ends the process through `Ending` with the sentence and status 1.
#include <concepts>
#include <expected>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace check_support {

struct CheckFailure {
  std::string sentence;
};

[[noreturn]] void fail(std::string sentence);

// The answer's value; an error ends the check with the error as its sentence.
template <class T>
T ok(std::expected<T, std::string> answer) {
  if (!answer) fail(std::move(answer.error()));
  if constexpr (!std::same_as<T, void>) return std::move(*answer);
}

// The sentence when the condition does not hold.
inline void require(bool holds, std::string_view sentence) {
  if (!holds) fail(std::string(sentence));
}

namespace detail {
template <class T>
std::string shown(const T& value) {
  if constexpr (requires(std::ostream & o) { o << value; }) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else if constexpr (requires { value.to_string(); }) {
    return value.to_string();
  } else {
    return "(unprintable)";
  }
}
}  // namespace detail

// A comparison without a sentence of its own shows both values, with the message when given.
template <class A, class B>
void require_equal(const A& left, const B& right, std::string_view message = {}) {
  if (left == right) return;
  std::string s = "assertion `left == right` failed";
  if (!message.empty()) s += ": " + std::string(message);
  fail(s + " (left: " + detail::shown(left) + ", right: " + detail::shown(right) + ")");
}
template <class A, class B>
void require_unequal(const A& left, const B& right, std::string_view message = {}) {
  if (!(left == right)) return;
  std::string s = "assertion `left != right` failed";
  if (!message.empty()) s += ": " + std::string(message);
  fail(s + " (left: " + detail::shown(left) + ", right: " + detail::shown(right) + ")");
}

inline constexpr std::string_view kNoneUnwrapped = "called `Option::unwrap()` on a `None` value";
inline constexpr std::string_view kErrUnwrapped = "called `Result::unwrap()` on an `Err` value";

template <class T>
T& unwrap(std::optional<T>& value) {
  if (!value) fail(std::string(kNoneUnwrapped));
  return *value;
}
template <class T>
const T& unwrap(const std::optional<T>& value) {
  if (!value) fail(std::string(kNoneUnwrapped));
  return *value;
}
template <class T>
T* unwrap(T* pointer) {
  if (!pointer) fail(std::string(kNoneUnwrapped));
  return pointer;
}
template <class T, class E>
T unwrap(std::expected<T, E> value) {
  if (!value) fail(std::string(kErrUnwrapped) + ": " + detail::shown(value.error()));
  if constexpr (!std::same_as<T, void>) return std::move(*value);
}

// Writes the line (when not empty) and ends the process with the code. The program's own
// flushes the diagnostics log first; tests hand in their own.
using Ending = std::function<void(std::string_view line, int code)>;
Ending end_process();

// A step's body run inside an update of the window or of an entity: a failure comes back as a
// value, so it never unwinds through the framework's update, and is thrown again outside it.
template <class F>
auto caught(F&& body) -> std::expected<std::invoke_result_t<F>, CheckFailure> {
  try {
    if constexpr (std::same_as<std::invoke_result_t<F>, void>) {
      body();
      return {};
    } else {
      return body();
    }
  } catch (CheckFailure& failure) {
    return std::unexpected(std::move(failure));
  }
}
template <class T>
T thrown_again(std::expected<T, CheckFailure> outcome) {
  if (!outcome) throw std::move(outcome.error());
  if constexpr (!std::same_as<T, void>) return std::move(*outcome);
}

}  // namespace check_support
