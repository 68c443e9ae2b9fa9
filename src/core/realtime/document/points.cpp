/*
 * Converts between the JSON point lists of strokes and pairs of numbers, reading both plain lists
 * and packed records. read_points does the reading and reports a bad entry by a flag, which
 * points_from_value turns into a refusal of the whole list. points_to_json goes the other way and
 * writes the plain form.
 */
#include "core/realtime/document/points.hpp"

#include "core/base/json_packed.hpp"

namespace realtime::document {

using base::json::Json;

Points read_points(const Json& entries, bool& invalid) {
  invalid = false;
  Points points;
  if (const auto packed = base::json::PackedRecords::of(entries)) {
    // Every record has the same keys, all fractions: either all points read or the first fails.
    const std::size_t x = packed->field("x"), y = packed->field("y");
    // field gives width() for a key the records lack. With no records at all nothing has failed,
    // so the flag is set only when there is at least one.
    if (x == packed->width() || y == packed->width()) {
      invalid = packed->size() > 0;
      return points;
    }
    points.reserve(packed->size());
    for (std::size_t i = 0; i < packed->size(); ++i)
      points.emplace_back(static_cast<double>(static_cast<float>(packed->at(i, x))),
                          static_cast<double>(static_cast<float>(packed->at(i, y))));
    return points;
  }
  if (!entries.is_array()) return points;
  points.reserve(entries.size());
  for (const Json& entry : entries) {
    const Json* x = base::json::member(entry, "x");
    const Json* y = base::json::member(entry, "y");
    if (x == nullptr || y == nullptr || !x->is_number() || !y->is_number()) {
      // Points already read stay in the result; only the flag tells the caller that the list was
      // cut short.
      invalid = true;
      break;
    }
    // 0.1 is read as 0.10000000149011612, the nearest 32-bit float.
    points.emplace_back(static_cast<double>(static_cast<float>(x->get<double>())),
                        static_cast<double>(static_cast<float>(y->get<double>())));
  }
  return points;
}

std::optional<Points> points_from_value(const Json& list) {
  if (!list.is_array() && !base::json::is_packed(list)) return std::nullopt;
  bool invalid = false;
  Points points = read_points(list, invalid);
  if (invalid) return std::nullopt;
  return points;
}

Json points_to_json(const std::vector<std::pair<float, float>>& points) {
  Json list = Json::array();
  auto& elements = list.get_ref<Json::array_t&>();
  elements.reserve(points.size());
  for (const auto& [x, y] : points) {
    Json point = Json::object();
    point["x"] = base::json::f32_value(x);
    point["y"] = base::json::f32_value(y);
    elements.push_back(std::move(point));
  }
  return list;
}

}  // namespace realtime::document
