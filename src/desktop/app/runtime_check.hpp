#pragma once
// The check of this machine's components behind "--windows-runtime-smoke": the call layer
// loads, a PDF page renders on a worker thread, the installed test video decodes.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace app {

struct RuntimeProbes {
  std::function<int()> call_sdk;  // 1 when the call layer loads
  // The width of page 1 of the built-in test PDF rendered at 2048 pixels, or the render's error.
  std::function<std::expected<std::uint32_t, std::string>()> render_test_pdf_page;
  std::function<std::optional<std::filesystem::path>()> executable_path;
  std::function<int(const std::string& path)> video;  // 1 when the file decodes
};

// The probes of this program: the call engine it installed at start-up (none: the call layer
// fails), Qt PDF, its own path and the video decoder.
RuntimeProbes installed_probes();

std::expected<void, std::string> runtime_self_check(const RuntimeProbes& probes);

}  // namespace app
