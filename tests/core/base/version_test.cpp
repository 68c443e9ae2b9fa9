#include "core/base/version.hpp"

#include <regex>
#include <string>

#include <gtest/gtest.h>

// The project's version as the build states it, in the dotted form the update feed compares.
TEST(Version, IsTheReleasedClientVersion) {
  EXPECT_EQ(base::version(), PELU_VERSION);
  EXPECT_TRUE(std::regex_match(std::string(base::version()), std::regex(R"(\d+\.\d+\.\d+)")))
      << base::version();
}
