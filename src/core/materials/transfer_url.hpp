#pragma once
// The rule every file-store address must pass before the client sends anything to it.
#include <expected>
#include <string>
#include <string_view>

#include "core/base/url.hpp"

namespace materials {

// https anywhere; plain http only to a loopback address (not "localhost") while the client's
// own service address (`service`, normalised) is on loopback; no user, password or fragment.
// The URL parsed, or the user's text.
std::expected<base::Url, std::string> check_transfer_url(const base::Url& service,
                                                         std::string_view url);

}  // namespace materials
