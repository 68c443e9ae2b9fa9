#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/model/board.hpp"
#include "core/model/wire/front_end.hpp"

// Durable ink strokes of the shared board: the stroke head and its points.
namespace model::ink {

// One point of a stroke, 32-bit coordinates (unlike the PDF view's Point).
struct Point : wire::Readable<Point> {
  float x = 0;
  float y = 0;

  static const wire::Schema& schema();
  bool operator==(const Point&) const = default;
  // Coordinates widened exactly to doubles; not finite as null.
  base::json::Json serialize() const;
};

struct Head : wire::Readable<Head> {
  base::Uuid id;
  base::Uuid author_participant_id;
  board::Placement placement;
  Point size;
  float width = 0;
  std::uint32_t color = 0;
  std::string revision;
  std::optional<base::Uuid> parent_id;
  std::optional<base::Uuid> page_id;
  std::optional<Point> base_size;
  std::optional<base::Uuid> source_id;

  static const wire::Schema& schema();
  bool operator==(const Head&) const = default;
};

}  // namespace model::ink
