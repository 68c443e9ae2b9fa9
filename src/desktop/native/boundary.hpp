#pragma once
// The desktop side of the native boundary: texts carried across, and the hooks that do nothing
// on this platform.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace native {

using Json = nlohmann::ordered_json;

// A NUL-terminated copy for the duration of a call. A text holding a NUL byte is refused: it
// would be cut short on the other side.
std::expected<std::string, std::string> c_string(std::string_view text);
// The bytes up to the first NUL, invalid UTF-8 replaced by U+FFFD; null reads as empty.
std::string owned_text(const char* text);
// One JSON value, or null when the text is empty or does not parse.
Json json_text(const char* text);

// An entry that fills a caller buffer: `call(data, capacity)` answers the bytes written, 0 for
// nothing new, -1 when the item does not fit. Only an answer of 1 or more replaces what the
// buffer held; the desktop never retries with a larger buffer.
template <class F>
std::size_t fill_buffer(std::vector<unsigned char>& buffer, std::size_t capacity, F&& call) {
  if (buffer.size() < capacity) buffer.resize(capacity);  // grown once, then reused
  const long long answer = call(buffer.data(), static_cast<std::uint32_t>(capacity));
  if (answer < 1) return 0;
  return std::min(static_cast<std::size_t>(answer), capacity);
}

// Kind 0 asks for a room name, 1 for a web address; this platform answers the empty text.
std::string ask_text(void* host, std::uint32_t kind, std::string_view fallback);
void platform_text_hook(void* host, std::string_view text);

}  // namespace native
