#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <string_view>

#include "core/model/wire/front_end.hpp"

namespace model::testing {

// Reads `text` through the in-memory reader and through the stream reader fed one byte at a
// time and all at once, expects the three to agree exactly (record or refusal, position
// included), and gives the in-memory result.
template <class T, class As = wire::Codec<T>>
std::expected<T, wire::ReadError> read_everywhere(std::string_view text) {
  auto slice = wire::from_slice<T, As>(text);
  wire::ChunkedText bytewise(text, 1);
  auto by_byte = wire::from_reader<T, As>(bytewise);
  wire::ChunkedText whole(text, text.size() + 1);
  auto at_once = wire::from_reader<T, As>(whole);
  EXPECT_TRUE(slice == by_byte) << "stream fed by bytes differs for: " << text
                                << "\n  slice: " << (slice ? "ok" : slice.error().text())
                                << "\n  stream: " << (by_byte ? "ok" : by_byte.error().text());
  EXPECT_TRUE(slice == at_once) << "stream fed whole differs for: " << text;
  return slice;
}

// Text handed out in two pieces, split at `at`.
class SplitText final : public wire::ByteStream {
 public:
  SplitText(std::string_view text, std::size_t at)
      : first_(text.substr(0, at)), rest_(text.substr(at)) {}
  std::expected<std::size_t, std::string> read(std::span<char> into) override {
    std::string_view& part = first_.empty() ? rest_ : first_;
    const std::size_t n = std::min(into.size(), part.size());
    std::copy_n(part.data(), n, into.data());
    part.remove_prefix(n);
    return n;
  }

 private:
  std::string_view first_;
  std::string_view rest_;
};

// As read_everywhere, and also through the stream split in two at every byte.
template <class T, class As = wire::Codec<T>>
std::expected<T, wire::ReadError> read_split_everywhere(std::string_view text) {
  auto slice = read_everywhere<T, As>(text);
  for (std::size_t at = 1; at < text.size(); ++at) {
    SplitText split(text, at);
    const auto result = wire::from_reader<T, As>(split);
    EXPECT_TRUE(slice == result) << "split at " << at << " differs for: " << text;
    if (!(slice == result)) break;
  }
  return slice;
}

inline std::string failure_text(const wire::ReadError& e) {
  return e.text();
}

}  // namespace model::testing
