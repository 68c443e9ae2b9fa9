/*
 * Matches section numbers to roles; an empty role loses 0 to 3, 11 and 12 but keeps the rest.
 */
#include "desktop/product/nav_buttons.hpp"

namespace product::sidebar {

bool nav_visible(std::optional<int> section, std::string_view role) {
  if (!section) return true;
  if (*section >= 0 && *section <= 3) return role == "student";
  if (*section == 11 || *section == 12)
    return role == "teacher" || role == "admin" || role == "owner";
  return true;
}

}  // namespace product::sidebar
