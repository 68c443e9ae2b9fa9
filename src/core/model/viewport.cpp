/*
 * Converts the rectangle to and from JSON. Reading gathers four numbers in the order of the
 * struct's members and builds the Viewport only once all are present, so a caller gets a whole
 * rectangle or nothing.
 */
#include "core/model/viewport.hpp"

#include <array>

namespace model {

std::optional<Viewport> Viewport::from_value(const base::json::Json& value) {
  std::array<float, 4> fields{};
  static constexpr std::array<const char*, 4> kKeys = {"x", "y", "width", "height"};
  if (value.is_object()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      const auto found = value.find(kKeys[i]);
      // The missing key is tested first, since the end iterator must not be dereferenced.
      if (found == value.end() || !found->is_number()) return std::nullopt;
      fields[i] = static_cast<float>(found->get<double>());
    }
  } else if (value.is_array()) {
    // The length must match exactly: [0, 0, 8] and [0, 0, 8, 6, 1] both give nothing.
    if (value.size() != kKeys.size()) return std::nullopt;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (!value[i].is_number()) return std::nullopt;
      fields[i] = static_cast<float>(value[i].get<double>());
    }
  } else {
    return std::nullopt;
  }
  return Viewport{fields[0], fields[1], fields[2], fields[3]};
}

base::json::Json Viewport::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["x"] = base::json::f32_value(x);
  out["y"] = base::json::f32_value(y);
  out["width"] = base::json::f32_value(width);
  out["height"] = base::json::f32_value(height);
  return out;
}

}  // namespace model
