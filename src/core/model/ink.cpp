/*
 * Gives the reading tables for ink strokes and writes a point back to JSON. A stroke head nests a
 * placement from the board model and points from this namespace, so a change to either schema also
 * changes which heads can be read.
 */
#include "core/model/ink.hpp"

namespace model::ink {

using wire::FieldDesc;

const wire::Schema& Point::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Point::x>("x"),
      wire::required<&Point::y>("y"),
  };
  static constexpr wire::Schema schema{"struct Point", fields};
  return schema;
}

base::json::Json Point::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["x"] = base::json::f32_value(x);
  out["y"] = base::json::f32_value(y);
  return out;
}

// The last four entries fill std::optional members, so a head without a parent, page, base size or
// source id still reads, and the missing values stay empty.
const wire::Schema& Head::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Head::id>("id"),
      wire::required<&Head::author_participant_id>("authorParticipantId"),
      wire::required<&Head::placement>("placement"),
      wire::required<&Head::size>("size"),
      wire::required<&Head::width>("width"),
      wire::required<&Head::color>("color"),
      wire::required<&Head::revision>("revision"),
      wire::optional<&Head::parent_id>("parentId"),
      wire::optional<&Head::page_id>("pageId"),
      wire::optional<&Head::base_size>("baseSize"),
      wire::optional<&Head::source_id>("sourceId"),
  };
  static constexpr wire::Schema schema{"struct Head", fields};
  return schema;
}

}  // namespace model::ink
