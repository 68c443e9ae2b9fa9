#pragma once
// The sidebar's entries: one per kept item of a role menu (the service's, the cached one or the
// built-in one), which native page each targets, who may see it and where a role lands.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/control/menus/menu.hpp"
#include "core/model/service/account.hpp"

namespace product::sidebar {

using control::menus::Item;
using control::menus::Menu;

// The native pages a menu item may name, by index; 255 is a web link.
enum class SidebarSection : std::uint8_t {
  Lessons = 0,
  Homework = 1,
  Record = 2,
  Personal = 3,
  Schedule = 4,
  Home = 5,
  Courses = 6,
  Preparations = 7,
  Materials = 8,
  Account = 9,
  Freeboard = 10,
  Students = 11,
  QuickClass = 12,
  Web = 255,
};

// The page ids in section order.
std::span<const std::string_view> page_ids();

inline constexpr std::size_t kMaxEntries = 12;

struct SidebarEntry {
  Item item;
  std::string id;
  std::string title;  // the zh title without surrounding white space; drawn as plain text
  std::string icon;
  bool more = false;  // the lower group
  SidebarSection section = SidebarSection::Web;

  bool operator==(const SidebarEntry&) const = default;
};

using Entries = std::vector<SidebarEntry>;

// Unknown native pages dropped, then at most 12 entries with distinct ids (the first wins).
Entries entries_from_menu(const Menu& menu);
// The built-in menu of the role for the desktop; any role but the four known ones is a teacher.
Entries default_entries(std::string_view role);
// The list when the role may see one of its entries, else the role's built-in entries.
Entries entries_or_defaults(Entries entries, std::string_view role);
// The first entry of the main group that the role may see.
const SidebarEntry* landing_entry(std::span<const SidebarEntry> entries, std::string_view role);
bool is_visible_to_role(const SidebarEntry& entry, std::string_view role);
// The entries the role may see, in order; the lists the sidebar shows are collected through it.
inline auto visible_entries(std::span<const SidebarEntry> entries, std::string_view role) {
  return entries |
         std::views::filter([role](const SidebarEntry& e) { return is_visible_to_role(e, role); });
}
// "student", "teacher", "admin" and "owner" as they are; anything else "teacher".
std::string_view built_in_role(std::string_view role);

// The role of the first membership in `studio`; empty without one.
std::string role_in_studio(std::span<const model::service::Membership> memberships,
                           const std::optional<std::string>& studio);
// "{service}|{user}|{studio}|{role}".
std::string menu_key(std::string_view service, std::string_view user, std::string_view studio,
                     std::string_view role);

// LOCALAPPDATA/Wexa Classroom/menus, else the core's menus folder.
std::filesystem::path menus_dir();

// The cached menu of this service for this user and studio, else the role's built-in entries.
Entries cached_or_default_entries(const std::filesystem::path& folder, std::string_view service,
                                  std::string_view user, const std::optional<std::string>& studio,
                                  std::string_view role);
// Blocking: the service's menu (cached on arrival), else the cached one, else the built-in one.
Entries fetch_menu_entries(const control::ControlClient& client,
                           const std::filesystem::path& folder, std::string_view studio,
                           std::string_view user, std::string_view role);

}  // namespace product::sidebar
