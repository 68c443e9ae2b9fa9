#include "core/control/menus/load.hpp"

#include "core/control/menus/cache.hpp"
#include "core/control/studio_path.hpp"

namespace control::menus {

std::expected<Json, std::string> fetch(const ControlClient& client, std::string_view tenant,
                                       std::string_view client_kind) {
  if (!valid_client_kind(client_kind)) return std::unexpected("菜单的客户端无效");
  auto path = studio_path(tenant, "menu");
  if (!path) return std::unexpected(path.error());
  return client.request<Json>("GET", *path + "?client=" + std::string(client_kind));
}

Menu resolve(const std::expected<Json, std::string>& fetched, const std::filesystem::path& cache,
             std::string_view user, std::string_view tenant, std::string_view role,
             std::string_view client_kind) {
  if (fetched) {
    if (auto menu = Menu::from_value(*fetched)) {
      save_cached(cache, user, tenant, *fetched);
      return std::move(*menu);
    }
  }
  if (auto cached = load_cached(cache); cached && cached->user == user && cached->tenant == tenant)
    return std::move(cached->menu);
  return default_menu(role, client_kind);
}

Menu load(const ControlClient& client, const std::filesystem::path& folder, std::string_view tenant,
          std::string_view user, std::string_view role, std::string_view client_kind) {
  const auto fetched = fetch(client, tenant, client_kind);
  return resolve(fetched, cache_file_name(folder, client.address_text(), client_kind), user, tenant,
                 role, client_kind);
}

}  // namespace control::menus
