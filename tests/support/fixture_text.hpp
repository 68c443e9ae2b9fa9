#pragma once
// The hand-written service answers in tests/fixtures/service, shared by the record tests and the
// integration tests that compare the local service's answers with them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline std::string fixture_text(const std::string& name) {
  const std::string path = std::string(PELU_SOURCE_DIR) + "/tests/fixtures/service/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
