#pragma once
// Where a web entry of the sidebar leads: a page of the website, shown inside the window, or an
// https address for the system's browser. Anything else is refused.
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/url.hpp"
#include "desktop/product/sidebar/entries.hpp"

namespace product::sidebar {

inline constexpr const char* kBadWebAddressText = "网页地址无效";

struct SitePageTarget {
  base::Url url;
};
struct BrowserTarget {
  base::Url url;
};
using WebTarget = std::variant<SitePageTarget, BrowserTarget>;

// The item's url with the ids filled in (as URL components): an https address for the browser,
// or a path ("/", not "//") on the website's own origin; else "网页地址无效".
std::expected<WebTarget, std::string> web_entry_target(const SidebarEntry& entry,
                                                       std::string_view website_base,
                                                       std::string_view user_id,
                                                       std::string_view studio_id);

}  // namespace product::sidebar
