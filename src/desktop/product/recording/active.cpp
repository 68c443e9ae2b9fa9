/*
 * Tells which recording is being written now and whether a given path is that file. Each question
 * reads the recorder's status document afresh, so an answer holds only for the moment it was
 * asked.
 */
#include "desktop/product/recording/active.hpp"

#include "core/base/json.hpp"
#include "desktop/native/wexa.h"

namespace product::recording {

namespace fs = std::filesystem;

namespace {

// Anything unexpected counts as no recording. {"active":true,"path":"/r/a.mp4"} gives /r/a.mp4; a
// false or non-boolean "active", or an empty path, gives none.
std::optional<fs::path> active_in(const std::string& status) {
  auto parsed = base::json::parse(status);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto active = parsed->find("active");
  const auto path = parsed->find("path");
  if (active == parsed->end() || !active->is_boolean() || !active->get<bool>()) return std::nullopt;
  if (path == parsed->end() || !path->is_string() || path->get_ref<const std::string&>().empty())
    return std::nullopt;
  return fs::path(path->get<std::string>());
}

// "a//b/./c" and "a/b/c" alike.
std::vector<fs::path> components(const fs::path& path) {
  // Works on the text alone: links are not followed and ".." is kept, so "/r/x/../a.mp4" does not
  // equal "/r/a.mp4".
  std::vector<fs::path> out;
  for (const auto& part : path)
    if (!part.empty() && part != ".") out.push_back(part);
  return out;
}

}  // namespace

std::optional<fs::path> active_recording() {
  return active_in(wexa_recording_status());
}

bool is_recording_path_in(const std::string& status, const fs::path& path) {
  const auto active = active_in(status);
  // With no recording in progress the answer is false for every path.
  return active && components(*active) == components(path);
}

bool is_recording_path(const fs::path& path) {
  return is_recording_path_in(wexa_recording_status(), path);
}

}  // namespace product::recording
