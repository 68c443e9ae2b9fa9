#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"

namespace materials {

using Header = std::pair<std::string, std::string>;

// The headers that the materials service gives for a file request, under `key` of `answer`: at
// most 16, each a content header or an "x-oss-" header without line breaks. Refusals carry the
// user message the file request fails with.
std::expected<std::vector<Header>, std::string> request_headers(const base::json::Json& answer,
                                                                std::string_view key);
// One element of that list; the name keeps the letter case it was given.
std::expected<Header, std::string> request_header(const base::json::Json& element);

}  // namespace materials
