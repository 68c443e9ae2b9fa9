#include "core/control/menus/cache.hpp"

#include <fstream>
#include <iterator>
#include <span>

#include "core/base/digest.hpp"
#include "core/model/service/local_files.hpp"

namespace control::menus {
namespace {

// A cache file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxCacheBytes = 1024 * 1024;

}  // namespace

std::filesystem::path cache_file_name(const std::filesystem::path& folder, std::string_view address,
                                      std::string_view client) {
  std::string text(address);
  text += '\n';
  text += client;
  const auto digest = base::sha256(text);
  const std::span<const std::uint8_t> bytes(digest.data(), 12);
  return folder / (base::hex_lower(bytes) + ".json");
}

std::optional<Cached> load_cached(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxCacheBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto kept = model::service::Kept::from_slice(text);
  if (!kept) return std::nullopt;
  auto menu = Menu::from_value(kept->menu);
  if (!menu) return std::nullopt;
  return Cached{std::move(kept->user), std::move(kept->tenant), std::move(*menu)};
}

void save_cached(const std::filesystem::path& path, std::string_view user, std::string_view tenant,
                 const Json& menu) {
  model::service::Kept kept;
  kept.user = std::string(user);
  kept.tenant = std::string(tenant);
  kept.menu = menu;
  const std::string text = kept.to_text();
  const auto folder = path.parent_path();
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return;
  auto part = path;
  part.replace_extension(".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(part, error);
      return;
    }
  }
  std::filesystem::rename(part, path, error);
  if (error) std::filesystem::remove(part, error);
}

}  // namespace control::menus
