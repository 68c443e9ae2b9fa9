#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "core/base/json.hpp"

namespace realtime::document {

// The point list of an ink piece: every element's "x" and "y" must be JSON numbers; each is
// rounded to 32-bit float precision and kept as a double. Nothing when any element fails (the
// whole list is refused) or when the value is not a list.
std::optional<std::vector<std::pair<double, double>>> points_from_value(
    const base::json::Json& list);

}  // namespace realtime::document
