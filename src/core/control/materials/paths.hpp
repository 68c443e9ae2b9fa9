#pragma once
// Paths of the asset service's API, beside the main API.
#include <expected>
#include <string>
#include <string_view>

namespace control::materials {

// "asset-api/v1/tenants/{tenant}/{path}", both inserted as given; a tenant that is no UUID in
// any of its text forms gives "机构编号无效".
std::expected<std::string, std::string> asset_path(std::string_view tenant, std::string_view path);
// An id from an answer as one path segment: every byte outside the unreserved set is
// percent-encoded, so "/", "?" and "#" cannot reshape the path.
std::string segment(std::string_view id);

}  // namespace control::materials
