// Texts across the boundary, the browser opener's address rules, and the appcast reader.
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/native/appcast.hpp"
#include "desktop/native/boundary.hpp"
#include "desktop/native/wexa.h"

namespace native {
namespace {

TEST(Boundary, TextsIn) {
  EXPECT_EQ(c_string("abc").value(), "abc");
  // A NUL from the service would cut the text short on the other side: refused, not aborted.
  auto refused = c_string(std::string_view("ab\0c", 4));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "text holds a NUL byte");
}

TEST(Boundary, TextsOut) {
  EXPECT_EQ(owned_text(nullptr), "");
  EXPECT_EQ(owned_text("中文"), "中文");
  EXPECT_EQ(owned_text("a\xFF"
                       "b\xC3"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_TRUE(json_text(nullptr).is_null());
  EXPECT_TRUE(json_text("").is_null());
  EXPECT_TRUE(json_text("{\"phase\":").is_null());
  EXPECT_EQ(json_text("{\"phase\":2}")["phase"], 2);
  for (std::uint32_t kind : {0u, 1u, 7u}) EXPECT_EQ(ask_text(nullptr, kind, "ze-ri-vora"), "");
}

TEST(Boundary, BufferAnswersBelowOneKeepThePreviousContent) {
  std::vector<unsigned char> frame;
  auto write = [](unsigned char value, long long answer) {
    return [=](unsigned char* data, std::uint32_t capacity) {
      if (answer > 0) std::fill(data, data + std::min<std::uint32_t>(capacity, 4), value);
      return answer;
    };
  };
  EXPECT_EQ(fill_buffer(frame, 16, write(7, 4)), 4u);
  EXPECT_EQ(frame.size(), 16u);
  EXPECT_EQ(frame[0], 7);
  EXPECT_EQ(fill_buffer(frame, 16, write(9, 0)), 0u);   // nothing new
  EXPECT_EQ(fill_buffer(frame, 16, write(9, -1)), 0u);  // does not fit
  EXPECT_EQ(frame[0], 7);
  EXPECT_EQ(fill_buffer(frame, 16, write(5, 99)), 16u);  // never more than the capacity
}

TEST(OpenUrl, OnlyWebAddressesOfTheRightHostsReachTheOpener) {
  TempFolder bin;
  const auto opener = bin.path() / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", bin.path().string());
  struct Case {
    const char* address;
    int opened;
  };
  const Case cases[] = {
      {"https://example.com/", 1},
      {"https://example.com:8443/a?b=c", 1},
      {"http://127.0.0.1:8080/callback?code=x", 1},
      {"http://127.0.0.1.evil.example/", 0},
      {"http://127.0.0.1@evil.example/", 0},
      {"https://user:pass@example.com/", 0},
      {"https://user@example.com/", 0},
      {"http://example.com/", 0},
      {"http://localhost:8080/", 0},
      {"file:///etc/passwd", 0},
      {"javascript:alert(1)", 0},
      {"https://", 0},
      {"--help", 0},
      {"https://example.com/\xFF", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(wexa_open_url(c.address), c.opened) << c.address;
  EXPECT_EQ(wexa_open_url(nullptr), 0);
}

TEST(Appcast, ReadsItemsAndComparesVersions) {
  const std::string xml =
      "<rss><channel><item><enclosure url=\"a.deb\" sparkle:version=\"1060\" length=\"3\" "
      "sparkle:edSignature=\"c2ln\"/></item><item><title>x</title><sparkle:version>1061"
      "</sparkle:version><enclosure sparkle:shortVersionString='0.36.5' url='b.deb?x=1&amp;y=2'/>"
      "</item></channel></rss>";
  auto items = parse_appcast(xml);
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].version, "1060");
  EXPECT_EQ((*items)[0].short_version, "1060");
  EXPECT_EQ((*items)[0].length, 3u);
  EXPECT_EQ((*items)[1].version, "1061");
  EXPECT_EQ((*items)[1].short_version, "0.36.5");
  EXPECT_EQ((*items)[1].url, "b.deb?x=1&y=2");
  EXPECT_FALSE(parse_appcast("<html/>"));
  EXPECT_FALSE(parse_appcast(
      "<rss><item><enclosure url=\"a\" length=\"x\" sparkle:version=\"1\"/></item></rss>"));
  EXPECT_LT(compare_versions("1060", "1061"), 0);
  EXPECT_LT(compare_versions("1060", "1060.1"), 0);
  EXPECT_GT(compare_versions("1100", "999"), 0);
  EXPECT_EQ(compare_versions("1.0", "1"), 0);
}

TEST(Appcast, SignatureCheck) {
  ASSERT_EQ(sodium_init() >= 0, true);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  const std::string data = "package bytes";
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), sk);
  auto b64 = [](const unsigned char* p, std::size_t n) {
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), p, n, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
  };
  auto key = parse_public_key(b64(pk, sizeof pk));
  ASSERT_TRUE(key);
  EXPECT_TRUE(verify_signature(*key, data, b64(sig, sizeof sig)));
  EXPECT_FALSE(verify_signature(*key, data + "x", b64(sig, sizeof sig)));
  EXPECT_FALSE(verify_signature(*key, data, "c2ln"));
  EXPECT_FALSE(parse_public_key(b64(pk, 31)));
  EXPECT_FALSE(parse_public_key("not base64 at all, and forty-four long!!!!!"));
}

}  // namespace
}  // namespace native
