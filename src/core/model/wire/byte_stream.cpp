/*
 * Hands out the smallest of buffer, chunk and remaining text, then shortens the view, so a used-up
 * text gives 0.
 */
#include "core/model/wire/byte_stream.hpp"

#include <algorithm>
#include <cstring>

namespace model::wire {

std::expected<std::size_t, std::string> ChunkedText::read(std::span<char> into) {
  const std::size_t n = std::min({into.size(), chunk_, text_.size()});
  std::memcpy(into.data(), text_.data(), n);
  text_.remove_prefix(n);
  return n;
}

}  // namespace model::wire
