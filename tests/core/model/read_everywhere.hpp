#pragma once
#include <gtest/gtest.h>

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

inline std::string failure_text(const wire::ReadError& e) {
  return e.text();
}

}  // namespace model::testing
