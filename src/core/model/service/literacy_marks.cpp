/*
 * Holds the tables that read stored test results back: a Pending entry contains one Mark, which is
 * read through its own table. Every field in both is required, so an entry that lacks a key is
 * refused and not filled with a default. A further required field would therefore refuse entries
 * stored without it.
 */
#include "core/model/service/literacy_marks.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& Mark::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Mark::seq>("seq"),         wire::required<&Mark::hanzi>("hanzi"),
      wire::required<&Mark::correct>("correct"), wire::required<&Mark::ms>("ms"),
      wire::required<&Mark::attempt>("attempt"), wire::required<&Mark::flipped>("flipped"),
      wire::required<&Mark::at>("at"),
  };
  static constexpr wire::Schema schema{"struct Mark", fields};
  return schema;
}

const wire::Schema& Pending::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Pending::tenant>("tenant"),
      wire::required<&Pending::student>("student"),
      wire::required<&Pending::started_at>("startedAt"),
      wire::required<&Pending::shuffled>("shuffled"),
      wire::required<&Pending::mark>("mark"),
  };
  static constexpr wire::Schema schema{"struct Pending", fields};
  return schema;
}

}  // namespace model::service
