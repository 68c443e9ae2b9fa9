// The sidebar's entries kept in step with the signed-in user, studio and role: rebuilt from the
// cached or built-in menu when the key changes, refreshed from the service on every load, the
// landing page chosen, an entry carried out and the lit entry for the route.
#include "core/control/service_address.hpp"
#include "core/control/site/site.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/sidebar/web_target.hpp"

namespace product {

using sidebar::SidebarEntry;
using sidebar::SidebarSection;
using Page = ProductRoute::Page;

namespace {

gui::Task<void> menu_task(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                          control::ControlClient client, std::string studio, std::string user,
                          std::string role, std::string key, std::uint64_t generation) {
  gui::Task<sidebar::Entries> job = app.background().spawn(
      [client = std::move(client), studio = std::move(studio), user = std::move(user), role] {
        return sidebar::fetch_menu_entries(client, sidebar::menus_dir(), studio, user, role);
      });
  sidebar::Entries entries = co_await job;
  // Gone with the window: the entries go with it.
  (void)weak.update(app, [&](ProductRoot& root, ProductRoot::Cx& cx) {
    root.apply_sidebar_menu(std::move(entries), generation, key, role, cx);
  });
}

std::optional<std::string> landing_id(const sidebar::Entries& entries, std::string_view role) {
  const SidebarEntry* entry = sidebar::landing_entry(entries, role);
  return entry ? std::optional(entry->id) : std::nullopt;
}

std::optional<Page> page_of(SidebarSection section) {
  switch (section) {
    case SidebarSection::Lessons:
      return Page::Lessons;
    case SidebarSection::Homework:
      return Page::Homework;
    case SidebarSection::Record:
      return Page::Record;
    case SidebarSection::Personal:
      return Page::Personal;
    case SidebarSection::Schedule:
      return Page::Schedule;
    case SidebarSection::Home:
      return Page::Home;
    case SidebarSection::Courses:
      return Page::Courses;
    case SidebarSection::Preparations:
      return Page::Preparations;
    case SidebarSection::Materials:
      return Page::Materials;
    case SidebarSection::Account:
      return Page::Account;
    case SidebarSection::Students:
      return Page::Students;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string ProductRoot::role_in_studio() const {
  return sidebar::role_in_studio(memberships(), tenant_id());
}

void ProductRoot::load_sidebar_menu(Cx& cx) {
  followed_up("load_sidebar_menu");
  if (client && user()) {
    const std::string role = role_in_studio();
    const std::optional<std::string>& studio = tenant_id();
    const std::string service = client->address_text();
    std::string key = sidebar::menu_key(service, user()->id, studio.value_or(""), role);
    if (key != sidebar_menu_key) {
      sidebar_entries = sidebar::cached_or_default_entries(sidebar::menus_dir(), service,
                                                           user()->id, studio, role);
      sidebar_menu_key = key;
      sidebar_landing_route.reset();
      open_web_entry.reset();
      open_landing_section(cx);
    }
    if (studio) {
      const std::uint64_t generation = ++sidebar_generation;
      cx.spawn([client = *client, studio = *studio, user = user()->id, role = role,
                key = std::move(key),
                generation](gui::WeakEntity<ProductRoot> weak, gui::App& app) mutable {
          return menu_task(weak, app, std::move(client), std::move(studio), std::move(user),
                           std::move(role), std::move(key), generation);
        }).detach();
    }
  }
  // The user's own study record is loaded whenever it is not yet there.
  if (user()) load_own_study_data(cx);
}

void ProductRoot::reset_sidebar() {
  sidebar_entries.clear();
  sidebar_menu_key.clear();
  sidebar_landing_route.reset();
  open_web_entry.reset();
}

void ProductRoot::apply_sidebar_menu(std::optional<sidebar::Entries> entries,
                                     std::uint64_t generation, const std::string& key,
                                     const std::string& role, Cx& cx) {
  if (!entries || generation != sidebar_generation || key != sidebar_menu_key) return;
  if (*entries == sidebar_entries) return;
  const auto landing_before = landing_id(sidebar_entries, role);
  const auto landing_now = landing_id(*entries, role);
  sidebar_entries = std::move(*entries);
  // The page follows a new landing entry only while the user stays where the sidebar landed.
  if (landing_before != landing_now && sidebar_landing_route && route == *sidebar_landing_route)
    open_landing_section(cx);
  cx.notify();
}

void ProductRoot::open_landing_section(Cx& cx) {
  const SidebarEntry* entry = sidebar::landing_entry(sidebar_entries, role_in_studio());
  if (entry && entry->section != SidebarSection::Freeboard &&
      entry->section != SidebarSection::QuickClass) {
    select_sidebar_section(SidebarEntry(*entry), cx);
  } else {
    route = ProductRoute{};
  }
  sidebar_landing_route = route;
}

void ProductRoot::select_sidebar_section(const SidebarEntry& entry, Cx& cx) {
  switch (entry.section) {
    case SidebarSection::Freeboard:
      open_free_board(cx);
      return;
    case SidebarSection::QuickClass:
      start_quick_class(cx);
      return;
    case SidebarSection::Web: {
      if (!user() || !tenant_id()) return;
      auto target = sidebar::web_entry_target(entry, website_base(), user()->id, *tenant_id());
      if (!target) {
        open_site_page(std::unexpected(std::move(target.error())), std::nullopt, cx);
      } else if (auto* page = std::get_if<sidebar::SitePageTarget>(&*target)) {
        open_site_page(std::move(page->url), entry.id, cx);
      } else if (auto opened =
                     openers.address(std::get<sidebar::BrowserTarget>(*target).url.href());
                 !opened) {
        status_is_error = true;
        status = std::move(opened.error());
      }
      cx.notify();
      return;
    }
    default:
      break;
  }
  const Page page = *page_of(entry.section);
  if (entry.section <= SidebarSection::Personal) selected_lesson.reset();
  route = ProductRoute{page, {}};
  open_web_entry.reset();
  if (entry.section == SidebarSection::Students) {
    cx.update(students_page, [](students::StudentsPage& p, students::StudentsPage::Cx&) {
      p.menu = students::StudentsMenu::Closed;
    });
    load_students(cx);
  }
  if (entry.section <= SidebarSection::Personal) load_own_study_data(cx);
  cx.notify();
}

void ProductRoot::open_site_page(std::expected<base::Url, std::string> page,
                                 std::optional<std::string> entry, Cx& cx) {
  if (!client || !user() || !tenant_id()) return;
  // The page is given the user's token: only the website itself is opened.
  if (page) {
    const auto website = control::normalize_service_address(website_base());
    if (!website || site::origin_text(page->href()) != site::origin_text(website->href()))
      page = std::unexpected(std::string("网页地址无效"));
  }
  if (!page) {
    status_is_error = true;
    status = std::move(page.error());
  } else {
    if (route.page != Page::Site) site_return_route = route;
    route = ProductRoute{Page::Site, {}};
    site_page = cx.new_entity<site::SitePage>([&](site::SitePage::Cx& scx) {
      return site::SitePage(std::move(*page), *client, *tenant_id(), scx);
    });
    open_web_entry = std::move(entry);
  }
  cx.notify();
}

std::string ProductRoot::website_base() const {
  return control::site::website_base_for(client ? client->address_text() : std::string());
}

void ProductRoot::load_own_study_data(Cx& cx) {
  if (!user() || !tenant_id() || role_in_studio() != "student") return;
  load_student(user()->id, cx);
}

bool ProductRoot::has_sidebar_section(SidebarSection section) const {
  const std::string role = role_in_studio();
  return std::ranges::any_of(sidebar_entries, [&](const SidebarEntry& e) {
    return e.section == section && sidebar::is_visible_to_role(e, role);
  });
}

std::string ProductRoot::section_title(SidebarSection section, std::string fallback) const {
  if (section == SidebarSection::Web) return fallback;
  const std::string role = role_in_studio();
  for (const SidebarEntry& e : sidebar_entries)
    if (e.section == section && sidebar::is_visible_to_role(e, role)) return e.title;
  return fallback;
}

std::optional<SidebarEntry> ProductRoot::sidebar_entry_by_id(std::string_view title) const {
  const std::string role = role_in_studio();
  for (const SidebarEntry& e : sidebar_entries)
    if (e.title == title && sidebar::is_visible_to_role(e, role)) return e;
  return std::nullopt;
}

bool ProductRoot::entry_is_current(const SidebarEntry& entry) const {
  if (route.page == Page::Site && open_web_entry) return entry.id == *open_web_entry;
  if (entry.section == SidebarSection::Web) return false;
  const Page shown = route.page == Page::Site ? site_return_route.page : route.page;
  const bool student = role_in_studio() == "student";
  switch (entry.section) {
    case SidebarSection::Lessons:
      if (shown == Page::Lessons) return true;
      if (!student) return false;
      return (shown == Page::Course && has_sidebar_section(SidebarSection::Lessons)) ||
             (shown == Page::Schedule && !has_sidebar_section(SidebarSection::Schedule));
    case SidebarSection::Courses:
      return shown == Page::Courses ||
             (shown == Page::Course && !(student && has_sidebar_section(SidebarSection::Lessons)));
    case SidebarSection::Students:
      return shown == Page::Students || shown == Page::Student;
    case SidebarSection::Freeboard:
    case SidebarSection::QuickClass:
      return false;
    default:
      return page_of(entry.section) == shown;
  }
}

}  // namespace product
