/*
 * Turns a JSON list into coordinate pairs in list order, stopping at the first element that fails.
 */
#include "core/model/points.hpp"

namespace realtime::document {
namespace {

std::optional<double> coordinate(const base::json::Json& element, const char* key) {
  if (!element.is_object()) return std::nullopt;
  const auto found = element.find(key);
  if (found == element.end() || !found->is_number()) return std::nullopt;
  // The trip through float drops the extra digits: 0.1 comes back as 0.10000000149011612.
  return static_cast<double>(static_cast<float>(found->get<double>()));
}

}  // namespace

std::optional<std::vector<std::pair<double, double>>> points_from_value(
    const base::json::Json& list) {
  if (!list.is_array()) return std::nullopt;
  std::vector<std::pair<double, double>> points;
  points.reserve(list.size());
  for (const auto& element : list) {
    const auto x = coordinate(element, "x");
    const auto y = coordinate(element, "y");
    // A coordinate of 0 passes, since the test asks for presence, not value.
    if (!x || !y) return std::nullopt;
    points.emplace_back(*x, *y);
  }
  return points;
}

}  // namespace realtime::document
