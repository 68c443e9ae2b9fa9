#include "core/base/url.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

// Parsing and normalisation: input -> href, or nothing when it is not a URL.
TEST(Url, ParseTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://EXAMPLE.com", "https://example.com/"},
      {"HTTPS://Example.COM:443/a/./b/../c?x=1#f", "https://example.com/a/c?x=1#f"},
      {"  https://example.com/a b\t\n  ", "https://example.com/a%20b"},
      {"https://example.com:8443", "https://example.com:8443/"},
      {"https://example.com:0080/", "https://example.com:80/"},
      {"http://example.com:80/", "http://example.com/"},
      {"https:example.com/x", "https://example.com/x"},
      {"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
      {"https://user:pa ss@example.com/", "https://user:pa%20ss@example.com/"},
      {"https://:secret@example.com/", "https://:secret@example.com/"},
      {"https://a@b@example.com/", "https://a%40b@example.com/"},
      {"https://example.com/%2e%2E/x/%2e/y", "https://example.com/x/y"},
      {"https://example.com/a/..", "https://example.com/"},
      {"https://example.com/?q=\"'<>` ", "https://example.com/?q=%22%27%3C%3E`"},
      {"https://example.com/#a b<`", "https://example.com/#a%20b%3C%60"},
      {"https://example.com/{}^`", "https://example.com/%7B%7D%5E%60"},
      {"https://例子.测试/页", "https://xn--fsqu00a.xn--0zwm56d/%E9%A1%B5"},
      {"https://ＥＸＡＭＰＬＥ。com/", "https://example.com/"},
      {"https://BÜCHER.de/", "https://xn--bcher-kva.de/"},
      {"https://ПРИМЕР.рф/", "https://xn--e1afmkfd.xn--p1ai/"},
      {"https://%65xample.com/", "https://example.com/"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://3232235777/", "https://192.168.1.1/"},
      {"https://[0:0:0:0:0:0:0:1]:8080/", "https://[::1]:8080/"},
      {"https://[2001:db8::1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
      {"https://[::ffff:192.168.0.1]/", "https://[::ffff:c0a8:1]/"},
      {"pelu-courseware://pkg/unit%201/a.html", "pelu-courseware://pkg/unit%201/a.html"},
      {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
      {"file:///C:/dir/../x.txt", "file:///C:/x.txt"},
      {"file://localhost/etc/hosts", "file:///etc/hosts"},
      {"", nullptr},
      {"example.com", nullptr},
      {"https://", nullptr},
      {"https://exa mple.com/", nullptr},
      {"https://example.com:65536/", nullptr},
      {"https://example.com:8o/", nullptr},
      {"https://user@/", nullptr},
      {"https://[::1/", nullptr},
      {"https://[1:2:3:4:5:6:7:8:9]/", nullptr},
      {"https://1.2.3.256/", nullptr},
      {"https://exa%25mple.com/", nullptr},
      {"https://exa%00mple.com/", nullptr},
      {"https://%EF%BF%BD/", nullptr},
      {"https://%FF.com/", nullptr},
      {"https://\xFF.com/", nullptr},
      {"https://a<b.com/", nullptr},
  };
  for (const auto& [input, expected] : cases) {
    auto url = Url::parse(input);
    if (!expected) {
      EXPECT_FALSE(url) << input << " -> " << (url ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), expected) << input;
    // Normalised text parses to itself.
    EXPECT_EQ(Url::parse(url->href())->href(), expected) << input;
  }
}

TEST(Url, Components) {
  auto url = Url::parse("https://u:p@Host.example:8080/a/b?q#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "u");
  EXPECT_EQ(url->password(), "p");
  EXPECT_EQ(url->host(), "host.example");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/a/b");
  EXPECT_EQ(url->query(), "q");
  EXPECT_EQ(url->fragment(), "f");
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(Url::parse("https://h/")->query());
  EXPECT_EQ(Url::parse("https://h/?")->query(), "");
}

// Relative references against "https://site.example/courseware/abc/index.html?x#y".
TEST(Url, ResolveTable) {
  const auto base = Url::parse("https://site.example/courseware/abc/index.html?x#y");
  ASSERT_TRUE(base);
  const std::pair<const char*, const char*> cases[] = {
      {"p2.html", "https://site.example/courseware/abc/p2.html"},
      {"unit 1/a.html", "https://site.example/courseware/abc/unit%201/a.html"},
      {"./a/../b.html", "https://site.example/courseware/abc/b.html"},
      {"../x.html", "https://site.example/courseware/x.html"},
      {"../../../../x", "https://site.example/x"},
      {"/root", "https://site.example/root"},
      {"//other.example/p", "https://other.example/p"},
      {"?q=1", "https://site.example/courseware/abc/index.html?q=1"},
      {"#top", "https://site.example/courseware/abc/index.html?x#top"},
      {"", "https://site.example/courseware/abc/index.html?x"},
      {"http://plain.example", "http://plain.example/"},
      {"https:p3.html", "https://site.example/courseware/abc/p3.html"},
  };
  for (const auto& [reference, expected] : cases) {
    auto url = base->resolve(reference);
    ASSERT_TRUE(url) << reference;
    EXPECT_EQ(url->href(), expected) << reference;
  }
  EXPECT_FALSE(Url::parse("mailto:x")->resolve("a"));
}

TEST(Url, PercentDecode) {
  EXPECT_EQ(percent_decode("unit%201/a%2Fb"), "unit 1/a/b");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%e4%bd%a0"), "你");
}

TEST(FormEncoding, RoundTrip) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"grant_type", "authorization_code"},
      {"redirect_uri", "http://127.0.0.1:5000/callback"},
      {"name", "李 雷&*-._~!"},
      {"empty", ""},
  };
  const std::string text = form::encode(pairs);
  EXPECT_EQ(text,
            "grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcallback"
            "&name=%E6%9D%8E+%E9%9B%B7%26*-._%7E%21&empty=");
  EXPECT_EQ(form::decode(text), pairs);
  EXPECT_EQ(form::decode("a&&b=1+2&=x"),
            (std::vector<std::pair<std::string, std::string>>{{"a", ""}, {"b", "1 2"}, {"", "x"}}));
}

}  // namespace
}  // namespace base

namespace base {
namespace {

// Random addresses built from the characters that matter to the parser: never a crash, and a
// normalised address always parses back to itself.
TEST(Url, RandomInputsNormaliseStably) {
  static constexpr std::string_view kPieces[] = {
      "https:", "http:", "file:", "x:", "//",  "/",    "\\", "@",         ":",    "[",  "]", "::1",
      ".",      "..",    "%2e",   "%",  "?",   "#",    " ",  "a",         "B",    "0x", "1", "255",
      "例",     "\xff",  "\t",    "C|", "%41", "xn--", "。", "localhost", "8080", "&",  "=", "'",
  };
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const auto base_url = Url::parse("https://site.example/a/b/c?q#f");
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const auto pieces = 1 + next() % 12;
    for (std::uint32_t i = 0; i < pieces; ++i) text += kPieces[next() % std::size(kPieces)];
    for (const Url* base : {static_cast<const Url*>(nullptr), &*base_url}) {
      const auto url = Url::parse(text, base);
      if (!url) continue;
      const auto again = Url::parse(url->href());
      ASSERT_TRUE(again) << text << " -> " << url->href();
      EXPECT_EQ(again->href(), url->href()) << text;
    }
  }
}

}  // namespace
}  // namespace base
