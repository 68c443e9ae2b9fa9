/*
 * Describes to the wire reader how a published lesson snapshot and its items are laid out in JSON.
 */
#include "core/model/preparation_snapshot.hpp"

namespace model::preparation_snapshot {

using wire::FieldDesc;

const wire::Schema& Item::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Item::id>("id"),
      wire::required<&Item::asset_version_id>("assetVersionId"),
      wire::required<&Item::manifest_id>("manifestId"),
      wire::required<&Item::label>("label"),
      wire::defaulted<&Item::stage>("stage"),
  };
  static constexpr wire::Schema schema{"struct Item", fields};
  return schema;
}

const wire::Schema& Snapshot::schema() {
  // An object with only "items": [] reads, since stages may be left out; without items it is
  // refused.
  static constexpr FieldDesc fields[] = {
      wire::defaulted<&Snapshot::stages>("stages"),
      wire::required<&Snapshot::items>("items"),
  };
  static constexpr wire::Schema schema{"struct Snapshot", fields};
  return schema;
}

}  // namespace model::preparation_snapshot
