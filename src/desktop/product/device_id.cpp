/*
 * Keeps one UUID per data folder: the stored text is read whole, stripped of surrounding white
 * space and parsed, and a fresh random id is made and stored when any of that fails.
 */
#include "desktop/product/device_id.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/base/uuid.hpp"
#include "core/control/data_folders.hpp"

namespace product {

namespace {

constexpr const char* kDeviceIdFile = "device-id";

// An empty file gives an empty string rather than none; the caller then fails to parse it and
// makes a new id.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// The result is a view into the argument, which must outlive it.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::optional<std::filesystem::path> data_folder() {
  auto base = control::local_app_data_dir();
  if (!base) return std::nullopt;
  return *base / "Wexa Classroom";
}

std::string read_or_create_device_id(const std::optional<std::filesystem::path>& folder) {
  if (folder) {
    if (auto text = read_text(*folder / kDeviceIdFile)) {
      if (auto id = base::Uuid::parse(trimmed(*text))) return id->to_string();
    }
  }
  std::string id = base::Uuid::new_v4().to_string();
  if (folder) {
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    // Also reached when the file held something that is no UUID; its old content is then replaced
    // whole.
    std::ofstream out(*folder / kDeviceIdFile, std::ios::binary | std::ios::trunc);
    out << id;  // a failed write leaves this run with the new id all the same
  }
  return id;
}

}  // namespace product
