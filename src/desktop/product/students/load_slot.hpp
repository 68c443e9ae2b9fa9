#pragma once
// One kind of data the window loads in the background, keyed by whose it is: a reader sees it
// only while its key is the current one, and only the newest load may store its answer.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace product::students {

template <class T>
class LoadSlot {
 public:
  // What a reader is shown: the value, or the failure's text.
  using Shown = std::expected<const T*, std::string_view>;

  // Starts a load for `key` and gives its generation. Another key, or a failure, shows loading
  // again; the same key keeps what is shown until the answer comes.
  std::uint64_t begin(std::string key) {
    if (key != key_ || std::holds_alternative<std::string>(state_)) {
      key_ = std::move(key);
      state_ = std::monostate{};
    }
    return ++generation_;
  }

  // Stores the answer of the load `generation` while it is the newest and `current_key` (whose
  // the window shows now) is still the key it was asked for; otherwise drops it.
  bool finish(std::uint64_t generation, std::string_view current_key,
              std::expected<T, std::string> answer) {
    if (generation != generation_ || current_key != key_) return false;
    ++stored_;
    if (answer)
      state_ = std::move(*answer);
    else
      state_ = std::move(answer.error());
    return true;
  }

  // None while loading or while the slot holds another key's data.
  std::optional<Shown> read(std::string_view current_key) const {
    if (current_key != key_ || std::holds_alternative<std::monostate>(state_)) return std::nullopt;
    if (const auto* failure = std::get_if<std::string>(&state_))
      return Shown(std::unexpected(std::string_view(*failure)));
    return Shown(&std::get<T>(state_));
  }

  const std::string& key() const { return key_; }
  std::uint64_t generation() const { return generation_; }
  // How many answers the slot has stored: what is shown changes only with it (or the key).
  std::uint64_t stored() const { return stored_; }

 private:
  std::string key_;
  std::variant<std::monostate, std::string, T> state_;
  std::uint64_t generation_ = 0;
  std::uint64_t stored_ = 0;
};

}  // namespace product::students
