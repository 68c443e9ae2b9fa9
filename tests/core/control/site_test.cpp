// Join codes read from pasted text and the study page addresses of the website.
#include "core/control/site/site.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "temp_folder.hpp"

namespace {

using control::site::parse_join_code;
using control::site::study_page_url;
using control::site::StudyPage;

struct CodeCase {
  // Becomes the last part of the test's name through the function at the end of the table, so it
  // must be unique and made of ASCII letters and digits.
  const char* name;
  const char* text;
  // Empty when the text must be refused.
  std::optional<std::string> code;
};

class JoinCode : public ::testing::TestWithParam<CodeCase> {};

// The text is streamed into the failure message because several rows differ only in one character.
TEST_P(JoinCode, ReadsOnlyTenCodeCharacters) {
  EXPECT_EQ(parse_join_code(GetParam().text), GetParam().code) << GetParam().text;
}

// The form in which a code is returned, whatever the input looked like: ten characters, upper
// case, no separators.
const std::string kCode = "AB3DEFGHJK";

// A web link from any host counts, but only through its first "c" pair: "c=ab3d-efgh-jk" loses its
// dashes and is put in upper case. In "c=ab3d&c=XXXXXXXXXX" the first value has four characters,
// and the second is not tried. Spaces are dropped, including U+3000 and U+00A0, but an en dash is
// not a separator and spoils the code. I, L, O, 0 and 1 are refused, not replaced by a lookalike.
INSTANTIATE_TEST_SUITE_P(
    Table, JoinCode,
    ::testing::Values(
        CodeCase{"WebLinkAnyHost", "https://elsewhere.example/x/y?c=ab3d-efgh-jk", kCode},
        CodeCase{"PlusIsASpace", "https://a.example/?c=ab3d+efgh+jk", kCode},
        CodeCase{"FirstPairOnly", "https://a.example/?c=ab3d&c=XXXXXXXXXX", std::nullopt},
        CodeCase{"CodeInPathOnly", "https://a.example/AB3DEFGHJK", std::nullopt},
        CodeCase{"OtherQueryName", "https://a.example/?code=AB3DEFGHJK", std::nullopt},
        CodeCase{"AppLink", "peluclass://join/ab3d-efgh-jk", kCode},
        CodeCase{"AppLinkTwoSlashes", "peluclass://join//AB3DEFGHJK", kCode},
        CodeCase{"AppLinkOtherHost", "peluclass://room/AB3DEFGHJK", std::nullopt},
        CodeCase{"SchemeInUpperCase", "PELUCLASS://join/AB3DEFGHJK", kCode},
        CodeCase{"OtherScheme", "ftp://join/AB3DEFGHJK", std::nullopt},
        CodeCase{"BareWithSpaces", "  ab3d efgh jk  ", kCode},
        CodeCase{"IdeographicSpaceInside", "AB3D\u3000EFGH\u00a0JK", kCode},
        CodeCase{"LetterI", "AB3DEFGHJI", std::nullopt},
        CodeCase{"LetterL", "AB3DEFGHJL", std::nullopt},
        CodeCase{"LetterO", "AB3DEFGHJO", std::nullopt},
        CodeCase{"DigitZero", "AB3DEFGHJ0", std::nullopt},
        CodeCase{"DigitOne", "AB3DEFGHJ1", std::nullopt},
        CodeCase{"NineCharacters", "AB3DEFGHJ", std::nullopt},
        CodeCase{"ElevenCharacters", "AB3DEFGHJKM", std::nullopt},
        CodeCase{"FullWidthLetter", "AB3DEFGHJ\uff2b", std::nullopt},
        CodeCase{"EnDash", "AB3D\u2013EFGHJK", std::nullopt},
        // U+017F upper-cases to "S" in Unicode; only ASCII letters may become code letters.
        CodeCase{"LongSIsNoS", "AB3DEFGHJ\u017f", std::nullopt},
        CodeCase{"Empty", "", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// Each page kind adds its own path and query to the base address. Ids are form-encoded, so "h 1"
// becomes "h+1", and "a&b=c#d" cannot add a pair or start a fragment.
TEST(StudyPage, PathQueryAndFragmentOfEachPage) {
  auto assign = study_page_url("https://site.example/", StudyPage::AssignHomework("s1"));
  ASSERT_TRUE(assign) << assign.error();
  EXPECT_EQ(assign->path(), "/study/student/");
  EXPECT_EQ(assign->query(), std::optional<std::string>("student=s1&assign=1"));
  // Only this page is checked for a fragment; it comes after the query and is not part of it.
  EXPECT_EQ(assign->fragment(), std::optional<std::string>("homework"));

  auto homework = study_page_url("https://site.example/", StudyPage::Homework("h 1"));
  ASSERT_TRUE(homework) << homework.error();
  EXPECT_EQ(homework->href(), "https://site.example/study/homework/?id=h+1");

  // A query character in an id stays inside its value.
  auto bank = study_page_url("http://localhost:8080/", StudyPage::Bank("a&b=c#d"));
  ASSERT_TRUE(bank) << bank.error();
  EXPECT_EQ(bank->href(), "http://localhost:8080/study/bank/?student=a%26b%3Dc%23d");

  // The practice page: the bank only when one is chosen, both values form-encoded.
  EXPECT_EQ(study_page_url("https://site.example/", StudyPage::Learn("s 1", "b&2"))->href(),
            "https://site.example/study/learn/?student=s+1&bank=b%262");
  EXPECT_EQ(study_page_url("https://site.example/", StudyPage::Learn("s1", std::nullopt))->href(),
            "https://site.example/study/learn/?student=s1");
  // Plain http is accepted for localhost, as in the bank case above, but refused for a remote
  // host.
  auto remote_http = study_page_url("http://site.example/", StudyPage::Learn("s1", "b"));
  ASSERT_FALSE(remote_http);
  EXPECT_EQ(remote_http.error(), "远程服务必须使用 HTTPS");
}

TEST(StudyPage, BaseAddressRulesAndResolution) {
  // The same refusal as for the practice page, here for the bank page: the rule belongs to the
  // base address and not to the kind of page.
  auto remote_http = study_page_url("http://site.example/", StudyPage::Bank("s1"));
  ASSERT_FALSE(remote_http);
  EXPECT_EQ(remote_http.error(), "远程服务必须使用 HTTPS");
  EXPECT_FALSE(study_page_url("not a url", StudyPage::Bank("s1")));
  // A base path without its final "/" loses its last segment, as URL resolution does.
  EXPECT_EQ(study_page_url("https://site.example/app/", StudyPage::Bank("s"))->path(),
            "/app/study/bank/");
  EXPECT_EQ(study_page_url("https://site.example/app", StudyPage::Bank("s"))->path(),
            "/study/bank/");
}

// An empty variable is a value like any other and is returned as it is. Only a variable that is
// not set at all leads to the built-in address.
TEST(WebsiteBase, TheEnvironmentWinsEvenWhenEmpty) {
  {
    ScopedEnv set("WEXA_WEBSITE_URL", "https://w.example/");
    EXPECT_EQ(control::site::website_base(), "https://w.example/");
  }
  {
    ScopedEnv empty("WEXA_WEBSITE_URL", "");
    EXPECT_EQ(control::site::website_base(), "");
  }
  // Passing no value removes the variable, so the result does not depend on the environment the
  // tests are started in.
  ScopedEnv unset("WEXA_WEBSITE_URL", std::nullopt);
  // Only the scheme is checked, which leaves the built-in address free to change without touching
  // this test.
  EXPECT_TRUE(control::site::website_base().starts_with("https://"));
}

// A local service is its own study site; any other service (or none) gets the website, and the
// environment wins over both.
TEST(WebsiteBase, ALocalServiceIsItsOwnStudySite) {
  // Must come before the next line: with the variable set, the expected website would be taken
  // from the environment.
  ScopedEnv unset("WEXA_WEBSITE_URL", std::nullopt);
  const std::string website = control::site::website_base();
  struct Case {
    const char* service;
    std::string site;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8787/", "http://127.0.0.1:8787/"},
      {"http://localhost:9000/v1/", "http://localhost:9000/"},
      {"http://[::1]:81/", "http://[::1]:81/"},
      {"https://classroom.peluclass.com/", website},
      {"http://10.0.0.5:8787/", website},  // refused as a service address: not loopback http
      {"http://127.0.0.1.evil.example/", website},
      {"", website},
  };
  for (const Case& c : cases)
    EXPECT_EQ(control::site::website_base_for(c.service), c.site) << c.service;
  // Set while the earlier removal is still in scope. The two objects are destroyed in reverse
  // order, so this one is undone first.
  ScopedEnv set("WEXA_WEBSITE_URL", "https://w.example/");
  EXPECT_EQ(control::site::website_base_for("http://127.0.0.1:8787/"), "https://w.example/");
}

}  // namespace
