/*
 * Turns role menus into the sidebar's entry list and decides which of them a role may see. Menus
 * from the service, the cache or the built-in set all pass through entries_from_menu, which
 * filters, trims and limits them. The cached and fetched paths then go through
 * entries_or_defaults, which swaps in the built-in entries when the role could see nothing. Two
 * forms of the role are in use: built_in_role picks a menu, while visibility is tested against the
 * role as given.
 */
#include "desktop/product/sidebar/entries.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/control/data_folders.hpp"
#include "core/control/menus/cache.hpp"
#include "core/control/menus/load.hpp"

namespace product::sidebar {
namespace {

// The order must match the values of SidebarSection, because section_of casts an index in this
// array to that enum: "homework" at 1 becomes Homework.
constexpr std::array<std::string_view, 13> kPageIds = {
    "lessons",      "homework",  "record",  "personal",  "schedule", "home",       "courses",
    "preparations", "materials", "account", "freeboard", "students", "quick-class"};

// The code point starting at `at` and its length; a broken sequence is one byte of its own.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The high bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110
  // four. ASCII, stray continuation bytes and invalid leads count as one.
  const std::size_t length = lead < 0x80       ? 1
                             : lead >> 5 == 6  ? 2
                             : lead >> 4 == 14 ? 3
                             : lead >> 3 == 30 ? 4
                                               : 1;
  // Also catches a sequence cut off by the end of the text, before the loop could read past it.
  // `at` itself must be inside the text.
  if (length == 1 || at + length > text.size()) return {lead, 1};
  // The mask keeps the payload bits of the lead byte, and each continuation byte adds six more.
  // For E3 80 80 the lead gives 3, and two shifts by six make 0x3000, the ideographic space.
  char32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (next >> 6 != 2) return {lead, 1};
    point = point << 6 | (next & 0x3F);
  }
  return {point, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Leading and trailing Unicode white space removed.
std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [point, length] = decode(text, begin);
    if (!is_white_space(point)) break;
    begin += length;
  }
  std::size_t end = begin;  // just past the last code point that is not white space
  // Scans forward because code points are decoded from their lead byte. `end` moves only past
  // visible text: for "a b" with two trailing spaces it goes to 1, then 3, and stays there. Text
  // of white space alone leaves `begin` at the end and yields an empty string.
  for (std::size_t at = begin; at < text.size();) {
    auto [point, length] = decode(text, at);
    at += length;
    if (!is_white_space(point)) end = at;
  }
  return std::string(text.substr(begin, end - begin));
}

// Any target that isn't native counts as Web. A native page must be in kPageIds, since a missing
// one would give index 13, which names no section; entries_from_menu filters with keep_pages
// first.
SidebarSection section_of(const Item& item) {
  const auto* native = std::get_if<control::menus::Target::Native>(&item.target.value);
  if (native == nullptr) return SidebarSection::Web;
  const auto found = std::ranges::find(kPageIds, native->page);
  return static_cast<SidebarSection>(found - kPageIds.begin());
}

}  // namespace

std::span<const std::string_view> page_ids() {
  return kPageIds;
}

Entries entries_from_menu(const Menu& menu) {
  Entries out;
  for (const Item& item : menu.keep_pages(kPageIds).items) {
    if (out.size() == kMaxEntries) break;
    // Skipped duplicates take no place, so the limit counts distinct ids only.
    if (std::ranges::any_of(out, [&](const SidebarEntry& e) { return e.id == item.id; })) continue;
    out.push_back({.item = item,
                   .id = item.id,
                   .title = trimmed(item.title.zh),
                   .icon = item.icon,
                   .more = item.section == "more",
                   .section = section_of(item)});
  }
  return out;
}

// A known role comes back as a view of the caller's own characters, so the result must not outlive
// the argument.
std::string_view built_in_role(std::string_view role) {
  if (role == "admin" || role == "owner" || role == "student" || role == "teacher") return role;
  return "teacher";
}

Entries default_entries(std::string_view role) {
  return entries_from_menu(
      control::menus::default_menu(built_in_role(role), control::menus::kDesktop));
}

// An empty list also falls back to the defaults. The visibility test uses the role as given, so an
// unknown role gets the teacher's menu while Students and QuickClass entries stay hidden from it.
Entries entries_or_defaults(Entries entries, std::string_view role) {
  if (std::ranges::any_of(entries,
                          [&](const SidebarEntry& e) { return is_visible_to_role(e, role); }))
    return entries;
  return default_entries(role);
}

// The pointer refers into the caller's entries and is valid only as long as they are. It is null
// when the role sees nothing outside the lower group.
const SidebarEntry* landing_entry(std::span<const SidebarEntry> entries, std::string_view role) {
  for (const SidebarEntry& entry : visible_entries(entries, role))
    if (!entry.more) return &entry;
  return nullptr;
}

bool is_visible_to_role(const SidebarEntry& entry, std::string_view role) {
  switch (entry.section) {
    case SidebarSection::Lessons:
    case SidebarSection::Homework:
    case SidebarSection::Record:
    case SidebarSection::Personal:
      return role == "student";
    case SidebarSection::Students:
    case SidebarSection::QuickClass:
      return role == "teacher" || role == "admin" || role == "owner";
    // Web links and the remaining pages are open to every role, including an empty or unknown one.
    default:
      return true;
  }
}

std::string role_in_studio(std::span<const model::service::Membership> memberships,
                           const std::optional<std::string>& studio) {
  if (!studio) return {};
  for (const auto& membership : memberships)
    if (membership.tenant_id == *studio) return membership.role;
  return {};
}

std::string menu_key(std::string_view service, std::string_view user, std::string_view studio,
                     std::string_view role) {
  std::string key(service);
  // Empty parts keep their separator, so a missing studio gives "s|u||teacher" and the fields stay
  // in place.
  for (std::string_view part : {user, studio, role}) (key += '|') += part;
  return key;
}

std::filesystem::path menus_dir() {
  if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr)
    return std::filesystem::path(local) / "Wexa Classroom" / "menus";
  return control::menus_cache_dir();
}

Entries cached_or_default_entries(const std::filesystem::path& folder, std::string_view service,
                                  std::string_view user, const std::optional<std::string>& studio,
                                  std::string_view role) {
  if (studio) {
    auto cached = control::menus::load_cached(
        control::menus::cache_file_name(folder, service, control::menus::kDesktop));
    // The file name depends on the service and platform but not on the account, so the user and
    // studio stored inside must match. Without this check, one account could be shown the menu
    // cached for another.
    if (cached && cached->user == user && cached->tenant == *studio)
      return entries_or_defaults(entries_from_menu(cached->menu), role);
  }
  return default_entries(role);
}

Entries fetch_menu_entries(const control::ControlClient& client,
                           const std::filesystem::path& folder, std::string_view studio,
                           std::string_view user, std::string_view role) {
  // The menu is requested for the mapped role, but the visibility check after it uses the original
  // one.
  const Menu menu = control::menus::load(client, folder, studio, user, built_in_role(role),
                                         control::menus::kDesktop);
  return entries_or_defaults(entries_from_menu(menu), role);
}

}  // namespace product::sidebar
