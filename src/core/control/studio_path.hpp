#pragma once
// Paths of a studio's resources with every id as one encoded path segment, so that an id holding
// "?", "#" or "/" cannot point a request elsewhere.
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

namespace control {

// "v1/tenants/{tenant}/" and `parts` joined by "/", each id of `ids` standing for one "{}" of
// `parts` in order; the tenant id is not checked (it came from the service).
std::string studio_path_unchecked(std::string_view tenant, std::string_view parts,
                                  std::initializer_list<std::string_view> ids = {});
// The same for a tenant id that must read as a UUID ("机构编号无效" otherwise).
std::expected<std::string, std::string> studio_path(
    std::string_view tenant, std::string_view parts,
    std::initializer_list<std::string_view> ids = {});

}  // namespace control
