#include "core/control/menus/menu.hpp"

#include <algorithm>
#include <limits>

namespace control::menus {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Every byte but the unreserved ones percent-encoded, so that an id stays one URL component.
std::string url_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

bool valid_client_kind(std::string_view kind) {
  return kind == "desktop" || kind == "ios" || kind == "android";
}

std::optional<Menu> Menu::from_value(const Json& value) {
  const Json* items = base::json::member(value, "items");
  if (items == nullptr || !items->is_array()) return std::nullopt;
  Menu menu;
  if (const Json* version = base::json::member(value, "version");
      version != nullptr && version->is_number_unsigned() &&
      version->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    menu.version = static_cast<std::uint32_t>(version->get<std::uint64_t>());
  }
  if (const Json* role = base::json::member(value, "role"); role != nullptr && role->is_string())
    menu.role = role->get<std::string>();
  for (const Json& element : *items)
    if (auto item = Item::from_value(element)) menu.items.push_back(std::move(*item));
  return menu;
}

Menu Menu::keep_pages(std::span<const std::string_view> pages) const {
  Menu kept{role, {}, version};
  for (const auto& item : items) {
    const auto* native = std::get_if<Target::Native>(&item.target.value);
    if (native == nullptr || std::ranges::find(pages, native->page) != pages.end())
      kept.items.push_back(item);
  }
  return kept;
}

std::optional<std::string> web_target_address(const Target& target, std::string_view student_id,
                                              std::string_view tenant_id) {
  const auto* web = std::get_if<Target::Web>(&target.value);
  if (web == nullptr) return std::nullopt;
  std::string url = web->url;
  replace_all(url, "{studentId}", url_component(student_id));
  replace_all(url, "{tenantId}", url_component(tenant_id));
  return url;
}

}  // namespace control::menus
