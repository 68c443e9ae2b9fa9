// The two-process media check's scenario chain: which selectors run, and in which order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/product/check/media_check.hpp"

namespace product::testing {
namespace {

// Unsets every selector of the chain when a test's scope ends, also after a failed ASSERT, since
// the environment is shared by all tests of the process.
struct Selectors {
  ~Selectors() {
    for (const auto& entry : check::scenario_chain()) ::unsetenv(entry.selector);
  }
};

std::vector<std::string> selected_lines() {
  std::vector<std::string> lines;
  for (const auto& entry : check::selected_scenarios()) lines.emplace_back(entry.line);
  return lines;
}

TEST(MediaCheckChain, SelectorsRunInChainOrderWhateverTheirValue) {
  Selectors clean;
  // Holds only when no selector was set from outside, because Selectors clears at its end and not
  // at its start.
  EXPECT_TRUE(selected_lines().empty());
  // Given last to first, and "0" selects all the same.
  for (const char* name : {"WEXA_MEDIA_INK_TEST", "WEXA_MEDIA_PEN", "WEXA_MEDIA_RENEWAL"})
    ::setenv(name, "0", 1);
  ::setenv("WEXA_MEDIA_PERMISSION", "", 1);
  // The permission scenario was given an empty value and still runs: being set is what selects.
  EXPECT_EQ(selected_lines(),
            (std::vector<std::string>{"CLASSROOM_MEDIA_RENEWAL_OK", "CLASSROOM_MEDIA_PERMISSION_OK",
                                      "CLASSROOM_PEN_LIVE_OK", "CLASSROOM_INK_LIVE_OK"}));
}

TEST(MediaCheckChain, TheChainHoldsTwelveScenariosOfDistinctSelectors) {
  const auto& chain = check::scenario_chain();
  ASSERT_EQ(chain.size(), 12u);
  // Starting j at i + 1 compares each pair once and no entry with itself. A shared selector would
  // start two scenarios from one variable.
  for (std::size_t i = 0; i < chain.size(); ++i)
    for (std::size_t j = i + 1; j < chain.size(); ++j) {
      EXPECT_STRNE(chain[i].selector, chain[j].selector);
      EXPECT_STRNE(chain[i].line, chain[j].line);
    }
}

}  // namespace
}  // namespace product::testing
