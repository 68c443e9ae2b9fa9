/*
 * Pins down which menu entries are accepted from JSON and how refusals are worded.
 * Item::from_value takes an already parsed value and yields an item or a refusal, which is how a
 * list drops bad entries one by one. read_everywhere<Item> takes raw text instead and returns the
 * exact read error, after checking that the slice and stream readers agree. Entries are built
 * inline, so the tests share no state and may run in any order.
 */
#include "core/model/menus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read_everywhere.hpp"

namespace model::menus {
namespace {

using base::json::Json;
using model::testing::read_everywhere;

TEST(MenuRecords, BuiltInEntryReads) {
  const auto item = Item::from_value(Json::parse(
      R"({ "id": "lessons", "title": { "zh": "课程", "en": "Lessons" }, "icon": "calendar",
           "section": "main", "target": { "kind": "native", "page": "lessons" },
           "clients": ["desktop"] })"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title.en, "Lessons");
  // std::get throws if the target holds another alternative, so this line also proves that kind
  // "native" selected Target::Native.
  EXPECT_EQ(std::get<Target::Native>(item->target.value).page, "lessons");
}

TEST(MenuRecords, ItemCheckKeepsOrDrops) {
  struct Row {
    const char* label;
    std::string text;
    bool kept;
  };
  // Splices raw JSON fragments without escaping. Section is bare text, while target and title must
  // be complete JSON values. Icon must be a whole member with its trailing comma, because
  // "section" follows directly; passing "" leaves the member out.
  const auto item = [](const std::string& section, const std::string& target,
                       const std::string& title = R"({"zh":"课程"})",
                       const std::string& icon = R"("icon":"x",)") {
    return R"({"id":"a","title":)" + title + "," + icon + R"("section":")" + section +
           R"(","target":)" + target + "}";
  };
  const std::string native = R"({"kind":"native","page":"p"})";
  const Row rows[] = {
      {"main", item("main", native), true},
      {"more", item("more", native), true},
      {"More", item("More", native), false},
      {"site path", item("main", R"({"kind":"web","url":"/study/homework/"})"), true},
      {"lone slash", item("main", R"({"kind":"web","url":"/"})"), true},
      {"two slashes", item("main", R"({"kind":"web","url":"//evil.example"})"), false},
      {"plain http", item("main", R"({"kind":"web","url":"http://a.example"})"), false},
      {"empty url", item("main", R"({"kind":"web","url":""})"), false},
      {"bare https", item("main", R"({"kind":"web","url":"https://"})"), true},
      {"tag after url", item("main", R"({"url":"/x","kind":"web"})"), true},
      {"no page", item("main", R"({"kind":"native"})"), false},
      {"no kind", item("main", R"({"page":"p"})"), false},
      {"kind app", item("main", R"({"kind":"app","page":"p"})"), false},
      {"empty page", item("main", R"({"kind":"native","page":""})"), false},
      {"target array", item("main", R"(["native","lessons"])"), true},
      {"target array too long", item("main", R"(["native","lessons","x"])"), false},
      {"zh alone", item("main", native, R"({"zh":"课"})"), true},
      {"empty zh", item("main", native, R"({"zh":""})"), false},
      {"title as text", item("main", native, R"("课程")"), false},
      {"title array", item("main", native, R"(["课",null])"), true},
      {"no icon", item("main", native, R"({"zh":"课"})", ""), true},
      {"null icon", item("main", native, R"({"zh":"课"})", R"("icon":null,)"), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The expected value describes from_value alone. The result of read_everywhere below is
    // discarded, so that call checks agreement between readers and not whether the row is kept.
    EXPECT_EQ(Item::from_value(Json::parse(row.text)).has_value(), row.kept) << row.text;
    // The plain reader agrees across front ends.
    read_everywhere<Item>(row.text);
  }
}

TEST(MenuRecords, ArrayFormsAndTargetRefusals) {
  // The places are id, title, icon, section, target. The inner title may stop after its Chinese
  // text, and the target puts its tag first.
  const auto array = read_everywhere<Item>(R"(["a",["课"],"",  "main",["web","/x"]])");
  ASSERT_TRUE(array) << array.error().text();
  EXPECT_EQ(std::get<Target::Web>(array->target.value).url, "/x");
  // Leaving out the icon shifts the later places: "main" lands on icon, the target array lands on
  // section, and nothing is left for target. The array form therefore needs "" where an object
  // could omit the key.
  const auto four = read_everywhere<Item>(R"(["a",["课"],"main",["web","/x"]])");
  ASSERT_FALSE(four);
  // The tag is the first element of a target array, so an empty array counts as a missing kind and
  // not as a wrong length.
  const auto empty_target = read_everywhere<Item>(R"(["a",["课"],"","main",[]])");
  ASSERT_FALSE(empty_target);
  EXPECT_EQ(empty_target.error().message, "missing field `kind`");
  // The length is counted after the tag: ["web"] leaves 0 elements where Web wants 1, its url.
  const auto short_variant = read_everywhere<Item>(R"(["a",["课"],"","main",["web"]])");
  ASSERT_FALSE(short_variant);
  EXPECT_EQ(short_variant.error().message,
            "invalid length 0, expected struct variant Target::Web with 1 element");
  // Repeating the tag is refused even though both copies say the same word.
  const auto twice = read_everywhere<Item>(
      R"({"id":"a","title":{"zh":"课"},"section":"main","target":{"kind":"web","kind":"web","url":"/"}})");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "duplicate field `kind`");
  const auto unknown = read_everywhere<Item>(
      R"({"id":"a","title":{"zh":"课"},"section":"main","target":{"kind":"app","url":"/"}})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().failure, wire::Failure::unknown_variant);
}

TEST(MenuRecords, ListKeepsUsableItemsInOrder) {
  // Item 3 is the one bad entry, for its ftp address. It sits in the middle so that the result
  // shows both that reading goes on after a refusal and that the order 1, 2, 4, 5 survives.
  const auto list = Json::parse(R"([
    {"id":"1","title":{"zh":"一"},"section":"main","target":{"kind":"native","page":"a"}},
    {"id":"2","title":{"zh":"二"},"section":"main","target":{"kind":"native","page":"b"}},
    {"id":"3","title":{"zh":"三"},"section":"main","target":{"kind":"web","url":"ftp://x"}},
    {"id":"4","title":{"zh":"四"},"section":"more","target":{"kind":"native","page":"d"}},
    {"id":"5","title":{"zh":"五"},"section":"main","target":{"kind":"web","url":"/e"}}])");
  std::vector<std::string> kept;
  for (const auto& element : list) {
    if (auto item = Item::from_value(element)) kept.push_back(item->id);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"1", "2", "4", "5"}));
}

}  // namespace
}  // namespace model::menus
