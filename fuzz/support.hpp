#pragma once
// What every fuzz target shares: the input as text, and a failed property reported as a crash
// with a short reason, so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void broken(const char* property, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz property broken: %s", property);
  if (!detail.empty())
    std::fprintf(stderr, "\n  %.*s", static_cast<int>(detail.size()), detail.data());
  std::fprintf(stderr, "\n");
  std::abort();
}

inline void expect(bool holds, const char* property, std::string_view detail = {}) {
  if (!holds) broken(property, detail);
}

}  // namespace fuzz
