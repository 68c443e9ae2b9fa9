// The runtime self-check: the first failing step names itself; later steps do not run.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/control/temp_folder.hpp"
#include "desktop/app/runtime_check.hpp"

namespace app {
namespace {

// runtime_self_check is driven through replaceable probes for the call SDK, the PDF page, the
// executable path and the video decoder. The probes from this fixture succeed, so a test spoils
// one or leaves out the video file, then reads the error and the call counts to see where the
// check stopped. The last two tests begin with installed_probes() instead. The lambdas hold a
// pointer to the fixture, so it must outlive them and stay in place.
struct Fixture {
  TempFolder folder;
  // Built from folder, so it has to be declared after it.
  std::filesystem::path exe = folder.path() / "peluclass";
  int pdf_calls = 0;
  int video_calls = 0;
  RuntimeProbes probes() {
    return {[] { return 1; },
            [this]() -> std::expected<std::uint32_t, std::string> {
              ++pdf_calls;
              return 2048u;
            },
            [this]() -> std::optional<std::filesystem::path> { return exe; },
            [this](const std::string&) {
              ++video_calls;
              return 1;
            }};
  }
  // One byte is enough, because the check itself only needs the file to exist in assets beside the
  // executable.
  void add_video() {
    std::filesystem::create_directories(folder.path() / "assets");
    std::ofstream(folder.path() / "assets" / "video-test.mp4") << "x";
  }
};

TEST(RuntimeSelfCheck, EachStepFailsWithItsMessage) {
  struct Case {
    const char* expected;
    std::function<void(RuntimeProbes&, Fixture&)> spoil;
  };
  const Case cases[] = {
      {"Tencent SDK initialization failed",
       [](RuntimeProbes& p, Fixture&) { p.call_sdk = [] { return 2; }; }},
      {"PDF worker failed",
       [](RuntimeProbes& p, Fixture&) {
         // A thrown exception is reported with a fixed text and "boom" is lost, while an error
         // that is returned, as in the next case, comes through unchanged.
         p.render_test_pdf_page = []() -> std::expected<std::uint32_t, std::string> {
           throw std::runtime_error("boom");
         };
       }},
      {"PDF 渲染失败",
       [](RuntimeProbes& p, Fixture&) {
         p.render_test_pdf_page = []() -> std::expected<std::uint32_t, std::string> {
           return std::unexpected("PDF 渲染失败");
         };
       }},
      {"PDF renderer failed",
       [](RuntimeProbes& p, Fixture&) {
         p.render_test_pdf_page = []() -> std::expected<std::uint32_t, std::string> { return 0u; };
       }},
      {"Application path unavailable",
       [](RuntimeProbes& p, Fixture&) {
         p.executable_path = []() -> std::optional<std::filesystem::path> { return std::nullopt; };
       }},
      {"Application directory unavailable",
       [](RuntimeProbes& p, Fixture&) {
         // A bare file name has no parent path, so there is no directory to look for assets in.
         p.executable_path = []() -> std::optional<std::filesystem::path> { return "peluclass"; };
       }},
      {"Video decoder failed",
       [](RuntimeProbes& p, Fixture&) { p.video = [](const std::string&) { return 0; }; }},
  };
  for (const auto& c : cases) {
    Fixture f;
    // With the video present in each case, only the spoiled step can fail.
    f.add_video();
    auto probes = f.probes();
    c.spoil(probes, f);
    auto result = runtime_self_check(probes);
    ASSERT_FALSE(result) << c.expected;
    EXPECT_EQ(result.error(), c.expected);
  }
}

TEST(RuntimeSelfCheck, SdkFailureStopsBeforePdfAndVideo) {
  Fixture f;
  f.add_video();
  auto probes = f.probes();
  probes.call_sdk = [] { return 0; };
  EXPECT_FALSE(runtime_self_check(probes));
  EXPECT_EQ(f.pdf_calls, 0);
  EXPECT_EQ(f.video_calls, 0);
}

TEST(RuntimeSelfCheck, MissingVideoFixtureEvenWithAWorkingDecoder) {
  Fixture f;
  auto result = runtime_self_check(f.probes());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Packaged video fixture missing");
  // The file is looked for first, so the decoder is not called without one.
  EXPECT_EQ(f.video_calls, 0);
  f.add_video();
  EXPECT_TRUE(runtime_self_check(f.probes()));
}

TEST(RuntimeSelfCheck, AProgramThatInstalledNoCallEngineFailsAtTheCallLayer) {
  auto result = runtime_self_check(installed_probes());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Tencent SDK initialization failed");
}

TEST(RuntimeSelfCheck, InstalledPdfAndVideoProbesUseTheRealHosts) {
  auto probes = installed_probes();
  probes.call_sdk = [] { return 1; };
  std::optional<std::expected<std::uint32_t, std::string>> width;
  // Copied before the probe is replaced; otherwise the new lambda would call itself without end.
  const auto render = probes.render_test_pdf_page;
  probes.render_test_pdf_page = [&] { return *(width = render()); };
  Fixture f;
  f.add_video();  // not a video: the real decoder refuses it
  probes.executable_path = [&]() -> std::optional<std::filesystem::path> { return f.exe; };
  const auto result = runtime_self_check(probes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Video decoder failed");
  ASSERT_TRUE(width);
  ASSERT_TRUE(*width) << width->error();
  // 2048 × 600 / 760 is 1616.8, which rounds to 1617.
  EXPECT_EQ(**width, 1617u);  // 600 × 760 points, the longer side at 2048
}

}  // namespace
}  // namespace app
