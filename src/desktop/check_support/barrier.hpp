#pragma once
// The peer barrier of the two-process checks: small files in one folder both processes reach
// ("WEXA_MEDIA_INK_BARRIER"), markers that say a process reached a step and data files that
// carry a document across. A marker is written whole in one call, never through a link; a data
// file is written under its ".part" name and renamed, so a reader polling for the final name sees
// none or all of it. The checks never list, empty or delete the folder: the launcher gives each
// run a fresh one.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"

namespace check_support {

// "ok", "ready", "done": what a marker holds (never read back).
void write_marker(const std::filesystem::path& path, std::string_view content);
// "{stem}.part" for a name with an extension, "{name}.part" otherwise.
std::string part_name(std::string_view name);
void publish_data(const std::filesystem::path& folder, std::string_view name,
                  std::string_view bytes);
// Whether a metadata query on the path succeeds; any error counts as absent.
bool file_present(const std::filesystem::path& path);

struct BarrierPoint {
  gui::Duration interval;
  std::chrono::seconds limit;
  std::string message;  // the failure once the limit's whole seconds have passed
};

// Until the file exists: a test at once, then after every interval.
gui::Task<void> wait_for_file(gui::App& app, Waits& waits, std::filesystem::path path,
                              BarrierPoint point);
// Writes "{step}-{own_role}" (`content`), then waits until both "{step}-teacher" and
// "{step}-student" exist, testing both in every poll.
gui::Task<void> rendezvous(gui::App& app, Waits& waits, std::filesystem::path folder,
                           std::string step, std::string own_role, BarrierPoint point,
                           std::string_view content = "ok");

// The barrier folder; "called `Option::unwrap()` on a `None` value" when the variable is unset.
std::filesystem::path barrier_folder();

}  // namespace check_support
