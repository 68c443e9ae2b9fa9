// What a guest's answer must hold before its token becomes a header: the token characters and
// the expiry's time form.
#include "core/control/quick/quick_class.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using control::quick::guest_expiry_seconds;
using control::quick::usable_access_token;

TEST(GuestToken, OnlyTokenCharactersOfAllowedLength) {
  EXPECT_TRUE(usable_access_token("guest-oFYf1knN.tr~q+n/h=="));
  EXPECT_TRUE(usable_access_token(std::string(16'384, 'a')));
  EXPECT_FALSE(usable_access_token(std::string(16'385, 'a')));
  EXPECT_FALSE(usable_access_token(""));
  EXPECT_FALSE(usable_access_token("=="));
  EXPECT_FALSE(usable_access_token("ab=c"));              // "=" only at the end
  EXPECT_FALSE(usable_access_token("abc\r\nX-Evil: 1"));  // no header can be smuggled in
  EXPECT_FALSE(usable_access_token("two words"));
  EXPECT_FALSE(usable_access_token("t\xc3\xa9"));
}

struct ExpiryCase {
  const char* name;
  const char* text;
  std::optional<std::int64_t> seconds;
};

class GuestExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(GuestExpiry, WholeSecondsWithTheOffsetApplied) {
  EXPECT_EQ(guest_expiry_seconds(GetParam().text), GetParam().seconds);
}

// 2026-12-15T02:00:00Z is 1,797,300,000 s; 10:00:00Z eight hours later.
INSTANTIATE_TEST_SUITE_P(
    Table, GuestExpiry,
    ::testing::Values(ExpiryCase{"EastOffset", "2026-12-15T10:00:00+08:00", 1'797'300'000},
                      ExpiryCase{"FractionDropped", "2026-12-15T10:00:00.900Z", 1'797'328'800},
                      ExpiryCase{"Epoch", "1970-01-01T00:00:00Z", 0},
                      ExpiryCase{"Before1970", "1969-12-31T23:59:59Z", std::nullopt},
                      ExpiryCase{"NoOffset", "2026-12-15T10:00:00", std::nullopt},
                      ExpiryCase{"NotATime", "tomorrow", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
