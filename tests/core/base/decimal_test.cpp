#include "core/base/decimal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

struct Case {
  std::string_view text;
  std::optional<std::uint32_t> value;
};

// The app ids of the media SDK's credentials and grants: digits only, bounded, one leading "+".
TEST(Decimal, ReadsBoundedDigitsOnly) {
  const Case cases[] = {
      {"0", 0u},
      {"+1400000000", 1400000000u},
      {"4294967295", 4294967295u},
      {"00000000000000000000042", 42u},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(base::parse_u32(c.text), c.value) << c.text;
}

}  // namespace
