#pragma once
// The point lists of ink pieces in the document ("inkContent"): each point {"x", "y"}, both JSON
// numbers, rounded to 32-bit floats and held as doubles.
#include <optional>
#include <utility>
#include <vector>

#include "core/base/json.hpp"

namespace realtime::document {

using Points = std::vector<std::pair<double, double>>;

// The points up to the first entry without numeric "x" and "y"; that entry sets `invalid`. A
// value that is not a list gives no points and no flag.
Points read_points(const base::json::Json& entries, bool& invalid);
// The whole list or nothing: a value that is not a list, or any entry that fails, refuses it.
std::optional<Points> points_from_value(const base::json::Json& list);
// Points as a JSON list of {"x", "y"} holding 32-bit float values.
base::json::Json points_to_json(const std::vector<std::pair<float, float>>& points);

}  // namespace realtime::document
