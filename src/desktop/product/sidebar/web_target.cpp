/*
 * Resolves a sidebar entry's link into a browser target or a site page, answering each failed step
 * with the same error text.
 */
#include "desktop/product/sidebar/web_target.hpp"

namespace product::sidebar {

std::expected<WebTarget, std::string> web_entry_target(const SidebarEntry& entry,
                                                       std::string_view website_base,
                                                       std::string_view user_id,
                                                       std::string_view studio_id) {
  const auto refused = std::unexpected(std::string(kBadWebAddressText));
  auto address = control::menus::web_target_address(entry.item.target, user_id, studio_id);
  if (!address) return refused;
  if (address->starts_with("https://")) {
    auto url = base::Url::parse(*address);
    if (!url) return refused;
    return BrowserTarget{std::move(*url)};
  }
  // An address starting with "//" names a host of its own, so it is no path on the website despite
  // its leading slash.
  if (!address->starts_with("/") || address->starts_with("//")) return refused;
  auto base = base::Url::parse(website_base);
  if (!base) return refused;
  auto page = base->resolve(*address);
  // The origin is compared after resolving, so the decision rests on the final address rather than
  // its spelling.
  if (!page || !page->same_origin(*base)) return refused;
  return SitePageTarget{std::move(*page)};
}

}  // namespace product::sidebar
