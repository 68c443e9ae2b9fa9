// "--smoke" of the client program offscreen: the board draws, pages through the built-in PDF and
// stresses its page unattended, then reports what it did in one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "core/control/temp_folder.hpp"
#include "integration/shell/run_program.hpp"

namespace {

std::map<std::string, std::string> environment(const TempFolder& root) {
  return scratch_environment(root.path());
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StudioSmoke, DrawsPagesAndStressesTheBoardThenReportsItsCounts) {
  TempFolder root;
  const Finished run = run_program(PELUCLASS_PATH, {"--smoke"}, environment(root));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(occurrences(run.err, "PDF_LOADED_OK: 4 pages\n"), 1u) << run.err;
  EXPECT_EQ(occurrences(run.err, "GUI_PAINT_OK: native canvas rendered\n"), 1u) << run.err;
  std::smatch m;
  const std::regex line(
      "SMOKE_OK frames=(\\d+) pdf_paints=(\\d+) strokes=(\\d+) cached_pages=(\\d+) "
      "cpu_paint_ms=(\\d+\\.\\d\\d)\n");
  ASSERT_TRUE(std::regex_search(run.err, m, line)) << run.err;
  EXPECT_GE(std::stoul(m[1]), 10u);
  EXPECT_GE(std::stoul(m[2]), 10u);
  EXPECT_EQ(m[3], "101");
  EXPECT_LE(std::stoul(m[4]), 3u);
  // The PDF is loaded before the first step and the result comes last.
  EXPECT_LT(run.err.find("PDF_LOADED_OK"), run.err.find("SMOKE_OK"));
}

}  // namespace
