#include "core/base/version.hpp"

#include <gtest/gtest.h>

TEST(Version, IsTheReleasedClientVersion) { EXPECT_EQ(base::version(), "0.36.4"); }
