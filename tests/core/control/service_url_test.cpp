/*
 * Compares resolved references and form-encoded text with the exact strings expected.
 */
#include <gtest/gtest.h>

#include "core/base/url.hpp"

namespace {

TEST(ServiceUrl, ResolvesReferencesAgainstTheServiceBase) {
  const auto base = base::Url::parse("http://127.0.0.1:8787/");
  ASSERT_TRUE(base);
  // Escaped dots count as dots: in v1/%2e%2E/x the middle part acts as "..", removes v1 and leaves
  // /x.
  const std::pair<const char*, const char*> cases[] = {
      {"v1/account", "http://127.0.0.1:8787/v1/account"},
      {"/v1/account", "http://127.0.0.1:8787/v1/account"},
      {"v1/a/./b/../c", "http://127.0.0.1:8787/v1/a/c"},
      {"v1/%2e%2E/x", "http://127.0.0.1:8787/x"},
      {"v1/a b?q=1 2#f g", "http://127.0.0.1:8787/v1/a%20b?q=1%202#f%20g"},
      {"v1\\x", "http://127.0.0.1:8787/v1/x"},
      {"//other.example/v1", "http://other.example/v1"},
      {"https://other.example", "https://other.example/"},
      {"?x=1", "http://127.0.0.1:8787/?x=1"},
      {"http://127.1/", "http://127.0.0.1/"},
  };
  for (const auto& [input, expected] : cases) {
    auto url = base::Url::parse(input, &*base);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), expected) << input;
  }
  // The same kind of reference resolves above, but without a base it has no scheme or host.
  EXPECT_FALSE(base::Url::parse("v1/x"));
  EXPECT_FALSE(base::Url::parse("http://a:b:c/", nullptr));
}

TEST(ServiceUrl, FormEncoding) {
  // A space becomes + and a real + becomes %2B, so the two stay distinct.
  EXPECT_EQ(base::form::encode_component("a b&c+d=é"), "a+b%26c%2Bd%3D%C3%A9");
  EXPECT_EQ(base::form::encode_component("*-._"), "*-._");
}

}  // namespace
