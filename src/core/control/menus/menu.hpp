#pragma once
// The role menu of the product window's sidebar: the service's, the last one it sent (kept in a
// cache file), or the built-in one of the role.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/model/menus.hpp"

namespace control::menus {

using base::json::Json;
using Item = model::menus::Item;
using Target = model::menus::Target;
using Title = model::menus::Title;

inline constexpr std::string_view kDesktop = "desktop";

struct Menu {
  std::string role;
  std::vector<Item> items;  // display order
  std::uint32_t version = 1;

  bool operator==(const Menu&) const = default;

  // A menu document: "items" must be an array; "version" a whole number 0 to 2^32-1, else 1;
  // "role" a text, else empty. Unusable items are left out; no client filter.
  static std::optional<Menu> from_value(const Json& value);
  // Web items, and native items whose page is one of `pages` (exact).
  Menu keep_pages(std::span<const std::string_view> pages) const;
};

// "desktop", "ios" or "android".
bool valid_client_kind(std::string_view kind);

// The client filter of the built-in menus: an item without a "clients" array is for every
// client, one with it only for the kinds it names as texts (none for an empty array).
bool meant_for(const Json& item, std::string_view client);

// The built-in menu of `role` for `client`: items whose "clients" list names it (a missing or
// non-array list: every client; an empty one: none). Version 1, `role` as given; a role the
// built-in menus lack has no items.
Menu default_menu(std::string_view role, std::string_view client);

// A web item's url with "{studentId}" and then "{tenantId}" filled in, each percent-encoded as
// one URL component (an id cannot add a path, query or host); nothing for a native one.
std::optional<std::string> web_target_address(const Target& target, std::string_view student_id,
                                              std::string_view tenant_id);

}  // namespace control::menus
