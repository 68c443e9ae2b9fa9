#include "desktop/product/recording_opener.hpp"

#include "core/control/auth/child_process.hpp"
#include "core/control/auth/system_browser.hpp"
#include "core/control/data_folders.hpp"
#include "core/control/recordings/store.hpp"
#include "core/materials/transfer_url.hpp"
#include "desktop/product/product_root.hpp"

namespace product {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCannotOpenText = "无法打开系统浏览器";

bool inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
    if (part->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *part) return false;
  }
  return f != file.end();
}

}  // namespace

std::optional<fs::path> playable_local_recording(const fs::path& folder,
                                                 std::string_view recording_id) {
  const auto mp4 = control::recordings::find_local_recording(folder, recording_id);
  if (!mp4) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*mp4, ec))) return std::nullopt;
  // The session folder it sits in may itself be a link out of the recordings folder.
  const fs::path real = fs::canonical(*mp4, ec);
  if (ec) return std::nullopt;
  const fs::path real_folder = fs::canonical(folder, ec);
  if (ec || !inside(real, real_folder)) return std::nullopt;
  return real;
}

std::optional<base::Url> playable_recording_link(
    const std::optional<control::ControlClient>& client, std::string_view link) {
  // Signed out, no service of this machine vouches for a plain link: https alone.
  static const base::Url kNoService = *base::Url::parse("https://service.invalid/");
  auto checked = materials::check_transfer_url(client ? client->base_address() : kNoService, link);
  if (!checked) return std::nullopt;
  return std::move(*checked);
}

OpenResult open_local_file(const fs::path& file) {
  if (!file.is_absolute()) return std::unexpected(std::string(kCannotOpenText));
  auto child = control::auth::spawn_program({"xdg-open", file.string()}, false);
  if (!child) return std::unexpected(std::string(kCannotOpenText));
  control::auth::reap_in_background(child->pid);
  return {};
}

SystemOpeners system_openers() {
  return {
      .address =
          [](const std::string& address) { return control::auth::open_system_browser(address); },
      .file = &open_local_file};
}

void ProductRoot::open_recording(std::string recording_id, std::optional<std::string> url, Cx& cx) {
  followed_up("open_recording");
  follow_ups_.back() += " " + recording_id + " " + url.value_or("(none)");
  OpenResult opened = std::unexpected(std::string(kCannotOpenText));
  const auto folder = control::recordings_dir(arguments);
  const auto local = folder ? playable_local_recording(*folder, recording_id) : std::nullopt;
  if (local && openers.file) {
    opened = openers.file(*local);
  } else if (url && !url->empty() && openers.address) {
    // A listed link is the file store's: https, or plain http only to this machine's own
    // loopback service, as every file-store address; anything else never reaches the opener.
    if (playable_recording_link(client, *url))
      opened = openers.address(*url);
    else
      opened = std::unexpected(std::string(kCannotOpenText));
  }
  if (!opened) {
    status_is_error = true;
    status = std::move(opened.error());
  }
  cx.notify();
}

}  // namespace product
