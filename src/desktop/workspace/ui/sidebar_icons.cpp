/*
 * Looks an icon word up by a linear scan of a small constant table. Some words differ from their
 * asset, such as "link" for "globe", and "person" and "student" share one. The returned views
 * point at string literals, so they stay valid after the call.
 */
#include "desktop/workspace/ui/sidebar_icons.hpp"

#include <array>
#include <utility>

namespace workspace::ui::sidebar {

std::string_view icon_asset(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> table{{
      {"home", "home"},
      {"book", "book"},
      {"star", "star"},
      {"link", "globe"},
      {"chart", "chart"},
      {"screen", "screen"},
      {"person", "student"},
      {"student", "student"},
      {"people", "people"},
      {"folder", "folder"},
      {"camera", "camera"},
      {"calendar", "calendar"},
      {"homework", "pen"},
      {"settings", "settings"},
  }};
  for (const auto& [w, asset] : table)
    if (w == word) return asset;
  return "file";
}

}  // namespace workspace::ui::sidebar
