/*
 * Table-driven checks of the web address functions, from parsing and normalising an address to
 * turning page addresses into package paths and back. Both hosts used by the courseware checks
 * come from one shared constant, so the hosted and package rows agree on what counts as inside.
 * Most expectations are plain text in, value or nothing out; the deck height check also reads a
 * real temporary folder. package_path_from_url and courseware_entry_target are two directions of
 * one mapping, so a change to encoding or directory rules in one usually has to show in both
 * tables.
 */
#include "core/scene/web_address.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace scene::web_address {
namespace {

// The first value is a full prefix with its trailing slash, the second a bare origin without one.
// The tables below depend on that difference: the courseware address without its last slash is not
// hosted.
const CoursewareHosts kHosts{"https://site.example/courseware/", "https://pkg.site.example"};

TEST(WebAddress, ParseTable) {
  struct Case {
    std::string text;
    std::optional<std::string> normalised;
    // Compared only when normalised is empty, so the accepted rows leave it blank.
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"HTTPS://Example.COM", "https://example.com/", {}},
      {"https://example.com/a?b#c", "https://example.com/a?b#c", {}},
      {"http://example.com/", std::nullopt, kHttpsOnly},
      {"ftp://example.com/", std::nullopt, kHttpsOnly},
      {"example.com", std::nullopt, kNotAnAddress},
      {"", std::nullopt, kNotAnAddress},
      {"https://user@example.com/", std::nullopt, kHttpsOnly},
      {"https://:pw@example.com/", std::nullopt, kHttpsOnly},
      {"https://example.com/" + std::string(8192 - 20, 'a'),
       "https://example.com/" + std::string(8192 - 20, 'a'),
       {}},
      {"https://example.com/" + std::string(8193 - 20, 'a'), std::nullopt, kHttpsOnly},
  };
  for (const Case& c : cases) {
    const auto got = parse(c.text);
    if (c.normalised) {
      // An ASSERT, because the next line dereferences the result, which is undefined when it holds
      // an error.
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, *c.normalised);
    } else {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
    }
  }
}

// An address has to pass twice: as typed and again after normalising. The upper-case row fails the
// first comparison although it would normalise to a match, and the ".." rows pass the first but
// end up at /admin/.
TEST(WebAddress, HostedCourseware) {
  const std::pair<const char*, bool> cases[] = {
      {"https://site.example/courseware/abc/index.html", true},
      {"https://site.example/courseware/", true},
      {"HTTPS://SITE.EXAMPLE/courseware/abc/", false},  // the prefix is compared as typed
      {"https://site.example/courseware", false},
      {"https://site.example/other/", false},
      {"https://site.example/courseware/../admin/", false},      // leaves it once normalised
      {"https://site.example/courseware/%2e%2e/admin/", false},  // the same, encoded
      {"https://site.example/courseware/a b/", true},
  };
  for (const auto& [text, hosted] : cases)
    EXPECT_EQ(is_hosted_courseware(text, kHosts), hosted) << text;
  // With no prefix configured nothing is hosted. An empty prefix begins any text, so a bare
  // starts-with test would accept everything here.
  EXPECT_FALSE(is_hosted_courseware("https://site.example/courseware/x", CoursewareHosts{}));
}

// The height is scaled to a width of 1024, rounded, and kept within 256 to 4096: 1080 * 1024 /
// 1920 = 576, while 100 by 1000 gives 10240 and is cut to 4096. Whatever does not match the
// expected statement gives 768, including a missing semicolon, trailing text, a repeated key, a
// size that is zero, negative or a string, and 1e39, which is beyond a float's range.
TEST(WebAddress, DeckHeightTable) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"window.__DECK__ = {\"size\": {\"width\": 1920, \"height\": 1080}};", 576},
      {"  window.__DECK__ = {\"size\":{\"width\":1024,\"height\":768},\"title\":\"x\"} ;\n", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 100, \"height\": 1000}};", 4096},
      {"window.__DECK__ = {\"size\": {\"width\": 1000, \"height\": 10}};", 256},
      {"window.__DECK__ = {\"size\": {\"width\": 2048, \"height\": 1001}};",
       501},  // 500.5 rounds up
      {"window.__DECK__= {\"size\": {\"width\": 1920, \"height\": 1080}};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 1920, \"height\": 1080}}", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 0, \"height\": 1080}};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": \"1920\", \"height\": 1080}};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 1920}};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 1920, \"height\": 1080}} x;", 768},
      {"window.__DECK__ = [1];", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 0, \"height\": 9}};", 768},
      {"window.__DECK__ = {\"size\": [16, 9]};", 576},
      {"window.__DECK__ = {\"size\": [16, 9, 1]};", 768},
      {"window.__DECK__ = {\"size\": [16, 9], \"size\": [4, 3]};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 1920, \"height\": 1080}} {};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 1920, \"height\": 1080}} \n ;", 576},
      {"window.__DECK__ = {\"size\": {\"width\": 1e39, \"height\": 9}};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": 16, \"height\": 1e39}};", 768},
      {"window.__DECK__ = {\"size\": {\"width\": -16, \"height\": 9}};", 768},
      {"", 768},
  };
  for (const auto& [text, height] : cases) EXPECT_EQ(deck_height_from_text(text), height) << text;
}

TEST(WebAddress, DeckHeightFromFolder) {
  EXPECT_EQ(deck_height(std::nullopt), 768u);
  // mkdtemp writes the final name over the X characters in place, so it needs this mutable string,
  // and dir may only be built from it afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "deck-test-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const std::filesystem::path dir = pattern;
  EXPECT_EQ(deck_height(dir.string()), 768u);  // no deck.js
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // closed before deck_height reads the file.
  std::ofstream(dir / "deck.js")
      << "window.__DECK__ = {\"size\": {\"width\": 1920, \"height\": 1080}};";
  EXPECT_EQ(deck_height(dir.string()), 576u);
  // The checks after the folder is made are EXPECTs, so a failed one still reaches this removal.
  std::filesystem::remove_all(dir);
}

// The text is cut just after its last slash, so a directory maps to itself. Without a slash it
// comes back whole, not empty.
TEST(WebAddress, DirectoryPrefix) {
  EXPECT_EQ(directory_prefix("https://a/b/c.html"), "https://a/b/");
  EXPECT_EQ(directory_prefix("https://a/b/"), "https://a/b/");
  EXPECT_EQ(directory_prefix("index.html"), "index.html");
}

// Query and fragment are dropped and the path is percent-decoded, so "unit%201/a.html#p3" gives
// "unit 1/a.html". Bad escapes, bytes that are not UTF-8 and ".." segments, plain or encoded, give
// nothing. A package page may be reported under the custom scheme or the package origin; a hosted
// one must lie under its page's own directory, so abc/ does not reach def/. An address that stops
// at the directory gives index.html.
TEST(WebAddress, PackagePathTable) {
  struct Case {
    SourceKind kind;
    const char* page;
    const char* reported;
    std::optional<std::string> entry;
  };
  const char* hosted = "https://site.example/courseware/abc/index.html";
  const Case cases[] = {
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/", "index.html"},
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/unit%201/a.html#p3",
       "unit 1/a.html"},
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/a/../b.html", std::nullopt},
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/%zz", std::nullopt},
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/%2e%2e/x", std::nullopt},
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/%ff.html", std::nullopt},
      {SourceKind::Package, "index.html", "pelu-courseware://pkg/%E4%BD%A0.html", "你.html"},
      {SourceKind::Package, "index.html", "https://pkg.site.example/p.html?x", "p.html"},
      {SourceKind::Package, "index.html", "https://pkg.site.example/", "index.html"},
      {SourceKind::Package, "index.html", "https://other.example/p.html", std::nullopt},
      {SourceKind::Package, "index.html", "?pelu-courseware://pkg/a.html", std::nullopt},
      {SourceKind::Hosted, hosted, "https://site.example/courseware/abc/p2.html?x=1", "p2.html"},
      {SourceKind::Hosted, hosted, "https://site.example/courseware/abc/", "index.html"},
      {SourceKind::Hosted, hosted, "https://site.example/courseware/def/p2.html", std::nullopt},
      {SourceKind::Plain, "https://a.example/", "https://a.example/x.html", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(package_path_from_url(c.kind, c.page, c.reported, kHosts), c.entry) << c.reported;
  }
}

// An entry is a relative path of 1 to 512 bytes whose segments are neither empty nor "." or "..".
// Backslash, colon, question mark, hash and NUL are refused wherever they would change how the
// path is read.
TEST(WebAddress, EntryPathTable) {
  // The texts are std::string because the NUL row needs an explicit length; as a C string "a\0b"
  // would end after the "a".
  const std::pair<std::string, bool> cases[] = {
      {"index.html", true},
      {"unit1/a.html", true},
      {std::string(512, 'a'), true},
      {"", false},
      {"/a.html", false},
      {"a//b.html", false},
      {"a/", false},
      {"./a.html", false},
      {"a/../b", false},
      {"..", false},
      {"a\\b", false},
      {"c:x", false},
      {"a?b", false},
      {"a#b", false},
      {std::string("a\0b", 3), false},
      {std::string(513, 'a'), false},
  };
  for (const auto& [entry, valid] : cases) EXPECT_EQ(valid_entry_path(entry), valid) << entry;
}

TEST(WebAddress, EditingStudent) {
  using Json = base::json::Json;
  auto student = [](Json id, const char* status, bool board, bool materials) {
    return Json{{"id", id},
                {"role", "student"},
                {"status", status},
                {"canWriteBoard", board},
                {"canEditMaterials", materials}};
  };
  // s1 lacks canEditMaterials, while s2 and s3 both qualify, so the earlier one in the array wins.
  EXPECT_EQ(editing_student(Json::array({student("s1", "present", true, false),
                                         student("s2", "present", true, true),
                                         student("s3", "present", true, true)})),
            "s2");
  EXPECT_FALSE(editing_student(Json::array({student("s1", "absent", true, true)})));
  // An id must be a string; the number 7 disqualifies a student who otherwise fits.
  EXPECT_FALSE(editing_student(Json::array({student(7, "present", true, true)})));
  EXPECT_FALSE(editing_student(Json::array({Json{{"id", "t"},
                                                 {"role", "teacher"},
                                                 {"status", "present"},
                                                 {"canWriteBoard", true},
                                                 {"canEditMaterials", true}}})));
  EXPECT_FALSE(editing_student(Json::object()));
  // The flags must be JSON booleans, so the text "true" grants nothing.
  EXPECT_FALSE(editing_student(Json::array({Json{{"id", "s"},
                                                 {"role", "student"},
                                                 {"status", "present"},
                                                 {"canWriteBoard", "true"},
                                                 {"canEditMaterials", true}}})));
}

// The reverse of PackagePathTable. A package entry is returned unchanged, while a hosted one is
// percent-encoded and appended to the page's directory. When the page is the directory address
// itself, index.html maps back to that address, not to a second spelling of it. Encoded dot
// segments are refused like plain ones.
TEST(WebAddress, CoursewareEntryTarget) {
  const char* hosted = "https://site.example/courseware/abc/index.html";
  struct Case {
    SourceKind kind;
    const char* page;
    const char* entry;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {SourceKind::Package, "index.html", "unit 1/a.html", "unit 1/a.html"},
      {SourceKind::Hosted, hosted, "p2.html", "https://site.example/courseware/abc/p2.html"},
      {SourceKind::Hosted, hosted, "unit 1/a.html",
       "https://site.example/courseware/abc/unit%201/a.html"},
      {SourceKind::Hosted, "https://site.example/courseware/abc/", "index.html",
       "https://site.example/courseware/abc/"},
      {SourceKind::Hosted, hosted, "index.html", "https://site.example/courseware/abc/index.html"},
      {SourceKind::Hosted, hosted, "%2e%2e/%2e%2e/admin.html", std::nullopt},
      {SourceKind::Hosted, hosted, "../x.html", std::nullopt},
      {SourceKind::Hosted, "not an address/", "a.html", std::nullopt},
      {SourceKind::Plain, "https://a.example/", "a.html", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(courseware_entry_target(c.kind, c.page, c.entry), c.target) << c.entry;
  }
}

}  // namespace
}  // namespace scene::web_address
