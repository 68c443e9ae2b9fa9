#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

// The geometry checks of board operations: each takes the value to test (null for a missing
// member) and gives success or its one fixed message.
namespace realtime::document {

using Json = base::json::Json;
using Check = std::expected<void, std::string>;

inline constexpr std::string_view kOutOfRange = "坐标或尺寸超出范围";

Check check_placement(const Json& value);
Check check_size(const Json& value);
Check check_color(const Json& value);
Check check_range(const Json& value, double low, double high);
// The annotation's parent (a material or live video of the scene), its page and its base size.
Check check_attachment(const Json& document, const Json& object);
// Whether page_id names a page of the parent material.
Check check_page(const Json& parent, const Json& page_id);
// The commit time plus the 30 seconds of a reading lease, in the commit time's own offset.
std::expected<std::string, std::string> lease_end(std::string_view at);

}  // namespace realtime::document
