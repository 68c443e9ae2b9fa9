/*
 * Carries text between C++ strings and the native C interface, and defines two C entries that
 * ignore their arguments. Outgoing text passes c_string first; incoming text passes owned_text,
 * which json_text builds on.
 */
#include "desktop/native/boundary.hpp"

#include "core/base/utf8.hpp"
#include "desktop/native/wexa.h"

extern "C" {
void wexa_noop(...) {}
const char* wexa_empty_text(...) {
  static const char empty[] = "";
  return empty;
}
}

namespace native {

std::expected<std::string, std::string> c_string(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected("text holds a NUL byte");
  return std::string(text);
}

std::string owned_text(const char* text) {
  if (!text) return {};
  return base::utf8::replace_invalid(text);
}

Json json_text(const char* text) {
  const std::string owned = owned_text(text);
  if (owned.empty()) return nullptr;
  // Parsing without exceptions marks bad input as discarded, which becomes null like empty text.
  Json value = Json::parse(owned, nullptr, false);
  return value.is_discarded() ? Json(nullptr) : value;
}

std::string ask_text(void* host, std::uint32_t kind, std::string_view fallback) {
  auto text = c_string(fallback);
  if (!text) return {};
  return owned_text(wexa_empty_text(host, kind, text->c_str()));
}

void platform_text_hook(void* host, std::string_view text) {
  auto c = c_string(text);
  if (!c) return;
  wexa_noop(host, c->c_str());
}

}  // namespace native
