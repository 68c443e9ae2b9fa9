// The sidebar's model: entries from an untrusted menu, the built-in menus by role, where a role
// lands and where a web entry may lead.
#include <gtest/gtest.h>

#include "core/base/json.hpp"
#include "desktop/product/sidebar/entries.hpp"
#include "desktop/product/sidebar/web_target.hpp"

namespace product::sidebar {
namespace {

Menu menu_of(const std::string& items) {
  auto menu = Menu::from_value(*base::json::parse(R"({"items": [)" + items + "]}"));
  EXPECT_TRUE(menu);
  return menu.value_or(Menu{});
}

std::string native(const std::string& id, const std::string& page, const std::string& zh,
                   const char* section = "main") {
  return R"({"id": ")" + id + R"(", "title": {"zh": ")" + zh + R"("}, "icon": "i-)" + id +
         R"(", "section": ")" + section + R"(", "target": {"kind": "native", "page": ")" + page +
         R"("}})";
}

std::string web(const std::string& id, const std::string& url, const char* section = "main") {
  return R"({"id": ")" + id + R"(", "title": {"zh": "网页"}, "section": ")" + section +
         R"(", "target": {"kind": "web", "url": ")" + url + R"("}})";
}

std::vector<std::string> ids(const Entries& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

// Which entries each role text sees, compared exactly: a link entry and the pages for everyone
// show to any role, the student's and the staff's pages only to theirs.
TEST(SidebarEntries, EachRoleSeesItsOwnPagesTheSharedOnesAndEveryLink) {
  const Entries entries = entries_from_menu(
      menu_of(native("hw", "homework", "作业") + "," + native("st", "students", "学生") + "," +
              native("h", "home", "首页") + "," + native("q", "quick-class", "快速上课") + "," +
              native("r", "record", "记录", "more") + "," + web("link", "/study?s={studentId}") +
              "," + native("fb", "freeboard", "白板")));
  const struct {
    const char* role;
    std::vector<std::string> seen;
  } cases[] = {
      {"student", {"hw", "h", "r", "link", "fb"}},
      {"owner", {"st", "h", "q", "link", "fb"}},
      {"admin", {"st", "h", "q", "link", "fb"}},
      {"guest", {"h", "link", "fb"}},
      {"Student", {"h", "link", "fb"}},  // the role text compares exactly
      {"", {"h", "link", "fb"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    for (const SidebarEntry& e : visible_entries(entries, c.role)) seen.push_back(e.id);
    EXPECT_EQ(seen, c.seen) << c.role;
  }
}

TEST(SidebarEntries, AnUntrustedMenuIsCutToWhatIsAllowed) {
  std::string items;
  // Fourteen acceptable items with one repeated id: the repeat and the thirteenth kept go.
  const char* pages[] = {"home",     "courses",   "schedule",   "materials", "account",
                         "lessons",  "homework",  "record",     "personal",  "preparations",
                         "students", "freeboard", "quick-class"};
  items += native("home", "home", "  首页\u3000") + ",";
  items += native("home", "courses", "重复") + ",";
  items += native("settings", "settings", "设置") + ",";  // unknown page
  items += native("caps", "home", "大写", "More") + ",";  // section refused
  items += native("blank", "home", "   ", "more") + ",";  // only spaces: kept
  items += web("plain", "http://example.com/x") + ",";    // refused by the reader
  items += web("scheme-less", "//evil.example/x") + ",";  // refused by the reader
  items += web("site", "/study?s={studentId}") + ",";
  for (int i = 1; i < 13; ++i)
    items += native("p" + std::to_string(i), pages[i], "页" + std::to_string(i)) + ",";
  items.pop_back();
  const Entries entries = entries_from_menu(menu_of(items));
  ASSERT_EQ(entries.size(), kMaxEntries);
  EXPECT_EQ(ids(entries), (std::vector<std::string>{"home", "blank", "site", "p1", "p2", "p3", "p4",
                                                    "p5", "p6", "p7", "p8", "p9"}));
  EXPECT_EQ(entries[0].title, "首页");
  EXPECT_EQ(entries[0].icon, "i-home");
  EXPECT_EQ(entries[0].section, SidebarSection::Home);
  EXPECT_FALSE(entries[0].more);
  EXPECT_EQ(entries[1].title, "");
  EXPECT_TRUE(entries[1].more);
  EXPECT_EQ(entries[2].section, SidebarSection::Web);
  EXPECT_EQ(entries[3].section, SidebarSection::Courses);
  EXPECT_EQ(entries[4].section, SidebarSection::Schedule);
}

TEST(SidebarEntries, BuiltInMenusByRoleAndWhereEachLands) {
  struct Case {
    const char* role;
    std::vector<std::string> ids;
    std::vector<std::string> visible;
    const char* lands;  // "" for none
  };
  const std::vector<std::string> staff = {"home",        "courses",      "students",
                                          "schedule",    "preparations", "materials",
                                          "quick-class", "freeboard",    "account"};
  const std::vector<std::string> staff_seen = staff;
  const std::vector<std::string> other_seen = {"home",      "courses",   "schedule", "preparations",
                                               "materials", "freeboard", "account"};
  const Case cases[] = {
      {"student",
       {"lessons", "homework", "record", "freeboard"},
       {"lessons", "homework", "record", "freeboard"},
       "lessons"},
      {"owner", staff, staff_seen, "home"},
      {"teacher", staff, staff_seen, "home"},
      {"parent", staff, other_seen, "home"},
      {"", staff, other_seen, "home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    const Entries entries = default_entries(c.role);
    EXPECT_EQ(ids(entries), c.ids);
    std::vector<std::string> visible;
    for (const auto& e : entries)
      if (is_visible_to_role(e, c.role)) visible.push_back(e.id);
    EXPECT_EQ(visible, c.visible);
    const SidebarEntry* landing = landing_entry(entries, c.role);
    EXPECT_EQ(landing ? landing->id : "", c.lands);
  }
  // The more group never lands; nothing visible in the main group lands nowhere.
  const Entries more_only = entries_from_menu(menu_of(native("a", "account", "账号", "more")));
  EXPECT_EQ(landing_entry(more_only, "teacher"), nullptr);
  const Entries student_pages = entries_from_menu(menu_of(native("l", "lessons", "课")));
  EXPECT_EQ(landing_entry(student_pages, "teacher"), nullptr);
  // A list the role cannot see at all is replaced by its built-in one, judged by the role as is.
  EXPECT_EQ(ids(entries_or_defaults(student_pages, "parent")), staff);
  EXPECT_EQ(ids(entries_or_defaults(student_pages, "student")), (std::vector<std::string>{"l"}));
  EXPECT_EQ(ids(entries_or_defaults(more_only, "")), (std::vector<std::string>{"a"}));
}

TEST(SidebarEntries, RoleKeyAndFolder) {
  const model::service::Membership memberships[] = {{.tenant_id = "t1", .role = "teacher"},
                                                    {.tenant_id = "t2", .role = "student"},
                                                    {.tenant_id = "t2", .role = "owner"}};
  EXPECT_EQ(role_in_studio(memberships, "t2"), "student");
  EXPECT_EQ(role_in_studio(memberships, "T2"), "");
  EXPECT_EQ(role_in_studio(memberships, std::nullopt), "");
  EXPECT_EQ(menu_key("https://svc/", "u1", "", "student"), "https://svc/|u1||student");
}

TEST(SidebarWebTarget, OnlyHttpsOrAPathOnTheSitesOwnOrigin) {
  const std::string base = "https://peluclass.com/app/";
  struct Case {
    const char* url;
    const char* user;
    const char* expected;  // "browser:…", "site:…" or the failure text
  };
  const Case cases[] = {
      {"https://help.example/s/{studentId}?t={tenantId}", "s1",
       "browser:https://help.example/s/s1?t=t7"},
      {"/study?s={studentId}&t={tenantId}", "s1", "site:https://peluclass.com/study?s=s1&t=t7"},
      // An id cannot turn the path into another host or add a query of its own.
      {"/{studentId}", "/evil.example/x", "site:https://peluclass.com/%2Fevil.example%2Fx"},
      {"/s?u={studentId}", "a&admin=1", "site:https://peluclass.com/s?u=a%26admin%3D1"},
      {"https://{studentId}", "", "网页地址无效"},
      {"/\\\\evil.example/x", "s1", "网页地址无效"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Entries entries = entries_from_menu(menu_of(web("w", c.url)));
    ASSERT_EQ(entries.size(), 1u);
    auto target = web_entry_target(entries[0], base, c.user, "t7");
    std::string got;
    if (!target)
      got = target.error();
    else if (auto* site = std::get_if<SitePageTarget>(&*target))
      got = "site:" + site->url.href();
    else
      got = "browser:" + std::get<BrowserTarget>(*target).url.href();
    EXPECT_EQ(got, c.expected);
  }
  // Another origin, a base that does not parse, a native entry.
  const Entries entries =
      entries_from_menu(menu_of(web("w", "/x") + "," + native("h", "home", "首页")));
  EXPECT_EQ(web_entry_target(entries[0], "not a url", "s", "t").error(), kBadWebAddressText);
  EXPECT_EQ(web_entry_target(entries[1], base, "s", "t").error(), kBadWebAddressText);
  // Items the reader refuses never reach the list at all.
  EXPECT_TRUE(entries_from_menu(
                  menu_of(web("a", "http://peluclass.com/") + "," + web("b", "//peluclass.com/")))
                  .empty());
}

}  // namespace
}  // namespace product::sidebar
