/*
 * Holds the tables for reading a full lesson preparation, the short summary used in lists, and the
 * page size of a deck. The records are independent except that a Deck contains a Size. Preparation
 * and Summary also offer a key lookup over their own tables.
 */
#include "core/model/service/preparation.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

// "stages" may be missing and then leaves an empty list, while "items" must be sent even when it
// is empty.
const wire::Schema& Preparation::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Preparation::id>("id"),
      wire::required<&Preparation::title>("title"),
      wire::required<&Preparation::revision>("revision"),
      wire::defaulted<&Preparation::stages>("stages"),
      wire::required<&Preparation::items>("items"),
  };
  static constexpr wire::Schema schema{"struct Preparation", fields};
  return schema;
}

std::optional<std::size_t> Preparation::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

const wire::Schema& Summary::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Summary::id>("id"),
      wire::required<&Summary::title>("title"),
      wire::required<&Summary::revision>("revision"),
      wire::required<&Summary::item_count>("itemCount"),
      wire::defaulted<&Summary::updated_at>("updatedAt"),
  };
  static constexpr wire::Schema schema{"struct Summary", fields};
  return schema;
}

// Indexes belong to one table only: "revision" is 2 here and in Preparation, but index 3 is
// "itemCount" here and "stages" there.
std::optional<std::size_t> Summary::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

const wire::Schema& Size::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Size::width>("width"),
      wire::required<&Size::height>("height"),
  };
  static constexpr wire::Schema schema{"struct Size", fields};
  return schema;
}

// The size is a nested record, so the object form is {"size": {"width": 4, "height": 3}}.
const wire::Schema& Deck::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Deck::size>("size"),
  };
  static constexpr wire::Schema schema{"struct Deck", fields};
  return schema;
}

}  // namespace model::service
