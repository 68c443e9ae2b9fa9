#pragma once
// What the product window's class entry, recording opener and refresh loops hand around: the
// entry context, the system openers, the recent materials and the page of the website shown.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/base/url.hpp"
#include "core/control/control_client.hpp"
#include "core/control/materials/library.hpp"
#include "core/media_diagnostics/media_state.hpp"

namespace product {

// Made afresh for each entry into a class.
struct ClassEntryContext {
  control::ControlClient client;
  std::string studio;
  std::string device_id;
};

using OpenResult = std::expected<void, std::string>;

// How the window hands an address or a local file to the system; tests put their own.
struct SystemOpeners {
  std::function<OpenResult(const std::string& address)> address;
  std::function<OpenResult(const std::filesystem::path& file)> file;
};
// The browser opener (https, or http on 127.0.0.1) and xdg-open for a file.
SystemOpeners system_openers();

using RecentMaterials = std::vector<control::materials::CourseAsset>;
using RecentMaterialsOutcome = std::expected<RecentMaterials, std::string>;
inline constexpr std::size_t kRecentMaterials = 3;

using EventRecorder = media_diagnostics::RecordSink;

}  // namespace product
