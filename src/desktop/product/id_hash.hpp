#pragma once
// The hash that picks a course's cover colours and a student's avatar colour from their id.
#include <cstdint>
#include <string_view>

namespace product {

// h = h × 31 + byte over the id's UTF-8 bytes, wrapping modulo 2^64.
constexpr std::uint64_t id_hash(std::string_view id) {
  std::uint64_t h = 0;
  for (const char c : id) h = h * 31 + static_cast<unsigned char>(c);
  return h;
}

}  // namespace product
