#pragma once
// Which menu the sidebar shows: the service's (cached on arrival), else the cached one of the
// same user and studio, else the built-in one. Never fails.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/control/menus/menu.hpp"

namespace control::menus {

// GET "v1/tenants/{tenant}/menu?client={client}"; "菜单的客户端无效" for an unknown kind and
// "机构编号无效" for a tenant id that is no UUID, before anything is sent.
std::expected<Json, std::string> fetch(const ControlClient& client, std::string_view tenant,
                                       std::string_view client_kind);

Menu resolve(const std::expected<Json, std::string>& fetched, const std::filesystem::path& cache,
             std::string_view user, std::string_view tenant, std::string_view role,
             std::string_view client_kind);

// Blocking: runs on a background task.
Menu load(const ControlClient& client, const std::filesystem::path& folder, std::string_view tenant,
          std::string_view user, std::string_view role, std::string_view client_kind);

}  // namespace control::menus
