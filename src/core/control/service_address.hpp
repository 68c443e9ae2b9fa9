#pragma once
// Service addresses: which addresses the client accepts, and the paths of studio resources.
#include <expected>
#include <string>
#include <string_view>

#include "core/base/url.hpp"

namespace control {

using Url = base::Url;

// Trims, parses and checks a typed service address: https anywhere, http only on loopback, no
// user, password, query or fragment. The error is a text for the user.
std::expected<Url, std::string> normalize_service_address(std::string_view address);

using base::is_loopback_host;

// "v1/tenants/{tenant}/{path}" for a tenant id in one of the UUID forms, kept as written.
std::expected<std::string, std::string> tenant_path(std::string_view tenant, std::string_view path);

// A text made safe as one path segment: every byte except ASCII letters, digits and "-._~" is
// percent-encoded, so an id can never add segments, a query or dot segments to a path. An empty,
// "." or ".." text gives "..", which the request executor refuses.
std::string path_segment(std::string_view text);

}  // namespace control
