#pragma once
// The role menus a development service hands out: each role's whole menu of the client's pages,
// so that every page the client has is reachable from its sidebar.
#include <string_view>

#include <nlohmann/json.hpp>

namespace local_service {

// The menu document of `role` ("student"; every staff role gets the teacher's menu).
nlohmann::ordered_json development_menu(std::string_view role);

}  // namespace local_service
