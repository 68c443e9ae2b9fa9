// The role menus: reading a menu document, the built-in menus per client, the cache file and the
// order in which service, cache and built-in menus are tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <fstream>
#include <string>
#include <vector>

#include "core/control/menus/cache.hpp"
#include "core/control/menus/load.hpp"
#include "core/control/menus/menu.hpp"
#include "temp_folder.hpp"

namespace control::menus {
namespace {

// The result is dereferenced unchecked, so the text must be well-formed JSON.
Json parse(const char* text) {
  return *base::json::parse(text);
}

// Keeps the menu's order, so comparisons with a list check the order as well as the members.
std::vector<std::string> ids(const Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item.id);
  return out;
}

const char* kItem =
    R"({"id":"home","title":{"zh":"首页"},"section":"main","target":{"kind":"native","page":"home"}})";

struct VersionCase {
  const char* name;
  const char* version;  // JSON text, or nullptr for no "version"
  // The version the menu must report; it is 1 wherever the given one is unusable.
  std::uint32_t expected;
};

class MenuVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(MenuVersion, OnlyANonNegativeWholeNumberCounts) {
  // The version is spliced in as raw JSON, which lets the table choose its type: 7 gives
  // "version":7, while "\"7\"" gives a JSON string. With nullptr the key is left out entirely.
  std::string text = std::string(R"({"items":[)") + kItem + "]";
  if (GetParam().version) text += std::string(R"(,"version":)") + GetParam().version;
  text += "}";
  auto menu = Menu::from_value(parse(text.c_str()));
  // An unusable version does not refuse the document; the menu is still read.
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->version, GetParam().expected);
}

// 4294967296 is 2^32, one more than a std::uint32_t can hold; it must fall back to 1, not wrap
// round to 0. Zero itself is a proper version and is kept, so it must not be treated as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuVersion,
    ::testing::Values(VersionCase{"Seven", "7", 7}, VersionCase{"Zero", "0", 0},
                      VersionCase{"Negative", "-1", 1}, VersionCase{"Fraction", "2.5", 1},
                      VersionCase{"Text", "\"7\"", 1}, VersionCase{"Beyond32Bits", "4294967296", 1},
                      VersionCase{"Missing", nullptr, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MenuDocument, ItemsMustBeAnArrayAndBadItemsAreLeftOut) {
  // Missing items, items of the wrong type and a top-level array each refuse the whole document,
  // whereas the empty array below is a valid menu without entries.
  EXPECT_FALSE(Menu::from_value(parse(R"({"version":3})")));
  EXPECT_FALSE(Menu::from_value(parse(R"({"items":{}})")));
  EXPECT_FALSE(Menu::from_value(parse("[]")));
  auto empty = Menu::from_value(parse(R"({"items":[]})"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());
  // Of the four items, "x" has the section "side" and "w" a url starting with "//", which URL
  // rules read as another host. Each costs only its own item: "home" and "c" around them survive
  // in their order.
  const std::string mixed =
      std::string(R"({"role":"teacher","items":[)") + kItem +
      R"(,{"id":"x","title":{"zh":"X"},"section":"side","target":{"kind":"native","page":"x"}},)"
      R"({"id":"w","title":{"zh":"W"},"section":"more","target":{"kind":"web","url":"//evil.example/"}},)"
      R"({"id":"c","title":{"zh":"C"},"section":"more","clients":["ios"],"target":{"kind":"web","url":"/c"}}]})";
  auto menu = Menu::from_value(parse(mixed.c_str()));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->role, "teacher");
  // No client filter here: the ios-only item stays.
  EXPECT_EQ(ids(*menu), (std::vector<std::string>{"home", "c"}));
}

struct DefaultCase {
  const char* name;
  const char* role;
  const char* client;
  // The exact ids in menu order; an empty list means a menu without items.
  std::vector<std::string> ids;
};

class DefaultMenu : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultMenu, ItemsForTheClient) {
  const auto menu = default_menu(GetParam().role, GetParam().client);
  EXPECT_EQ(ids(menu), GetParam().ids);
  // The requested role is copied into the menu even when it is unknown: "guest" gives role
  // "guest", version 1 and no items.
  EXPECT_EQ(menu.role, GetParam().role);
  EXPECT_EQ(menu.version, 1u);
}

// Shared by teacher, admin and owner on the desktop. The positions matter, as the titles test
// below picks entries by index.
const std::vector<std::string> kStaffDesktop = {"home",        "courses",      "students",
                                                "schedule",    "preparations", "materials",
                                                "quick-class", "freeboard",    "account"};

// The client narrows the list: a student loses "freeboard" away from the desktop, and a teacher
// keeps three of nine items on ios.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultMenu,
    ::testing::Values(
        DefaultCase{
            "StudentDesktop", "student", "desktop", {"lessons", "homework", "record", "freeboard"}},
        DefaultCase{"TeacherDesktop", "teacher", "desktop", kStaffDesktop},
        DefaultCase{"AdminDesktop", "admin", "desktop", kStaffDesktop},
        DefaultCase{"OwnerDesktop", "owner", "desktop", kStaffDesktop},
        DefaultCase{"StudentIos", "student", "ios", {"lessons", "homework", "record"}},
        DefaultCase{"TeacherIos", "teacher", "ios", {"home", "students", "quick-class"}},
        DefaultCase{"StudentAndroid", "student", "android", {"lessons", "homework", "record"}},
        DefaultCase{"OwnerAndroid", "owner", "android", {"home"}},
        DefaultCase{"UnknownRole", "guest", "desktop", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DefaultMenu, TitlesAndIconsOfTheBuiltInItems) {
  const auto teacher = default_menu("teacher", "desktop");
  // Must stop the test on failure, because entries are indexed up to 6 below. Index 4 is
  // "preparations" and index 6 "quick-class".
  ASSERT_EQ(teacher.items.size(), 9u);
  EXPECT_EQ(teacher.items[4].title.zh, "备课空间");
  EXPECT_EQ(teacher.items[4].title.en, std::optional<std::string>("Lesson prep"));
  EXPECT_EQ(teacher.items[4].icon, "book");
  EXPECT_EQ(teacher.items[6].section, "more");
  const auto student = default_menu("student", "desktop");
  EXPECT_EQ(student.items[2].title.zh, "学习档案");
  EXPECT_EQ(student.items[3].icon, "screen");
}

TEST(ClientFilter, EmptyListDropsATextListKeeps) {
  // An empty list names no client and so matches none, while a missing key, as in the last check,
  // matches every client.
  EXPECT_FALSE(meant_for(parse(R"({"clients":[]})"), "desktop"));
  // A text in place of a list does not filter at all, so "desktop" lets ios through.
  EXPECT_TRUE(meant_for(parse(R"({"clients":"desktop"})"), "ios"));
  // The 7 is passed over without spoiling the list; names are compared with case, as the next
  // check shows.
  EXPECT_TRUE(meant_for(parse(R"({"clients":["ios",7,"desktop"]})"), "desktop"));
  EXPECT_FALSE(meant_for(parse(R"({"clients":["Desktop"]})"), "desktop"));
  EXPECT_TRUE(meant_for(parse("{}"), "android"));
}

TEST(MenuHelpers, KeepPagesAndWebAddresses) {
  // Items "a" and "b" differ in the case of the page name, and "c" has a web target with
  // {studentId} in it twice.
  auto menu = Menu::from_value(parse(
      R"({"items":[{"id":"a","title":{"zh":"A"},"section":"main","target":{"kind":"native","page":"home"}},)"
      R"({"id":"b","title":{"zh":"B"},"section":"main","target":{"kind":"native","page":"Home"}},)"
      R"({"id":"c","title":{"zh":"C"},"section":"more","target":{"kind":"web","url":"/s/{studentId}?t={tenantId}&u={studentId}"}}]})"));
  ASSERT_TRUE(menu);
  const std::string_view pages[] = {"home", "courses"};
  // "b" goes because "Home" is not "home". "c" stays although it names no page: the filter applies
  // to native targets only.
  EXPECT_EQ(ids(menu->keep_pages(pages)), (std::vector<std::string>{"a", "c"}));
  // Both occurrences of {studentId} are filled, not just the first.
  EXPECT_EQ(web_target_address(menu->items[2].target, "s9", "t7"),
            std::optional<std::string>("/s/s9?t=t7&u=s9"));
  EXPECT_EQ(web_target_address(menu->items[0].target, "s9", "t7"), std::nullopt);
  // Ids are components: none can add a path, a query, a fragment or another host.
  const struct {
    const char* student;
    const char* tenant;
    // The expected text after encoding. In "../admin" the slash becomes %2F while the dots stay; 学
    // becomes its three UTF-8 bytes, %E5%AD%A6. A tenant that looks like a placeholder comes out
    // as %7BstudentId%7D and is not filled in turn.
    const char* address;
  } encoded[] = {
      {"../admin", "t7", "/s/..%2Fadmin?t=t7&u=..%2Fadmin"},
      {"s9", "x&role=owner#f", "/s/s9?t=x%26role%3Downer%23f&u=s9"},
      {"@evil.example/", "t 7", "/s/%40evil.example%2F?t=t%207&u=%40evil.example%2F"},
      {"学生", "{studentId}", "/s/%E5%AD%A6%E7%94%9F?t=%7BstudentId%7D&u=%E5%AD%A6%E7%94%9F"},
  };
  for (const auto& c : encoded)
    EXPECT_EQ(web_target_address(menu->items[2].target, c.student, c.tenant),
              std::optional<std::string>(c.address))
        << c.student;
}

TEST(MenuCache, FileNameIsTwelveDigestBytes) {
  const auto path = cache_file_name("/data/menus", "https://svc.example/", "desktop");
  EXPECT_EQ(path.parent_path(), std::filesystem::path("/data/menus"));
  EXPECT_EQ(path.extension(), ".json");
  // Twelve bytes at two hex digits each give 24 characters.
  EXPECT_EQ(path.stem().string().size(), 24u);
  // Client and service address both enter the name, so menus for different clients or services do
  // not overwrite each other.
  EXPECT_NE(path, cache_file_name("/data/menus", "https://svc.example/", "ios"));
  EXPECT_NE(path, cache_file_name("/data/menus", "https://other.example/", "desktop"));
}

class MenuResolve : public ::testing::Test {
 protected:
  // The "menus" folder does not exist at first, so writing the cache has to create it.
  std::filesystem::path cache() const { return folder.path() / "menus" / "c.json"; }
  // Tenant, role and client are fixed, so a fall back to the built-in menu means the student's
  // desktop menu with its four items.
  Menu resolve_with(const std::expected<Json, std::string>& fetched, const char* user = "u1") {
    return resolve(fetched, cache(), user, "t1", "student", "desktop");
  }
  TempFolder folder;
};

TEST_F(MenuResolve, ServiceMenuIsCachedWholeAndUsedByTheSameUserOnly) {
  // The role differs from the requested "student", and "extra" is no menu field and has its keys
  // out of alphabetical order. Both make it visible if anything but the received document is
  // stored.
  const Json service = parse(
      R"({"version":4,"role":"teacher","extra":{"z":1,"a":2},"items":[{"id":"home","title":{"zh":"首页"},"section":"main","target":{"kind":"native","page":"home"}}]})");
  EXPECT_EQ(resolve_with(service).version, 4u);
  auto kept = load_cached(cache());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->user, "u1");
  EXPECT_EQ(kept->tenant, "t1");
  std::ifstream in(cache());
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Compared byte for byte: the fields a Menu does not hold must survive, and so must the key
  // order.
  EXPECT_EQ(text,
            std::string(R"({"user":"u1","tenant":"t1","menu":)") + base::json::dump(service) + "}");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "menus" / "c.part"));

  // The service fails: the same user's cache (whatever role), another user's built-in menu.
  const std::expected<Json, std::string> failed = std::unexpected("服务暂时无法完成请求");
  // Version 4 marks the cached menu, since the built-in ones have version 1.
  EXPECT_EQ(resolve_with(failed).version, 4u);
  EXPECT_EQ(ids(resolve_with(failed, "u2")),
            (std::vector<std::string>{"lessons", "homework", "record", "freeboard"}));
  // An answer that is no menu document leaves the cache alone.
  EXPECT_EQ(resolve_with(parse(R"({"items":"none"})")).version, 4u);
  EXPECT_EQ(load_cached(cache())->menu.version, 4u);
}

TEST_F(MenuResolve, EmptyServiceMenuIsCachedAndADamagedCacheIsNone) {
  EXPECT_TRUE(resolve_with(parse(R"({"items":[]})")).items.empty());
  // An empty menu is a real answer. It comes back from the cache with no items, where the built-in
  // menu would have given four.
  EXPECT_TRUE(resolve_with(std::unexpected("x")).items.empty());
  // Overwrites the cache with a record that lacks its menu. The whole record then counts as
  // absent, although user and tenant match, and the built-in menu takes over.
  std::ofstream(cache()) << R"({"user":"u1","tenant":"t1"})";
  EXPECT_FALSE(load_cached(cache()));
  EXPECT_EQ(resolve_with(std::unexpected("x")).items.size(), 4u);
  // This time the menu is present but is no valid document, which makes the record just as
  // unusable.
  std::ofstream(cache()) << R"({"user":"u1","tenant":"t1","menu":{"items":5}})";
  EXPECT_FALSE(load_cached(cache()));
}

TEST(MenuFetch, RefusesBadClientKindsAndTenantsBeforeSending) {
  auto client = *ControlClient::create("http://127.0.0.1:9/");
  // Each call has one bad argument and one good one, so the text shows which check refused it. The
  // test starts no server, so a request that did go out would end in a different error.
  EXPECT_EQ(fetch(client, "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11", "web").error(),
            "菜单的客户端无效");
  EXPECT_EQ(fetch(client, "not-a-uuid", "desktop").error(), "机构编号无效");
}

}  // namespace
}  // namespace control::menus
