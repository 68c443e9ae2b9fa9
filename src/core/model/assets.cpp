/*
 * Describes how the asset records are read from JSON, as constant tables that pair each member
 * with its key. The schema methods return references to static tables, which stay valid for the
 * whole program.
 */
#include "core/model/assets.hpp"

namespace model::assets {

using wire::FieldDesc;

const wire::Schema& Asset::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Asset::id>("id"),
      wire::required<&Asset::name>("name"),
      wire::required<&Asset::kind>("kind"),
      wire::optional<&Asset::current_version_id>("currentVersionId"),
      wire::defaulted<&Asset::created_at>("createdAt"),
      wire::defaulted<&Asset::revision>("revision"),
  };
  static constexpr wire::Schema schema{"struct Asset", fields};
  return schema;
}

// A missing failure code or message stays distinct from an empty one, because both members are
// std::optional; the plain strings of Asset cannot tell the two apart.
const wire::Schema& Upload::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Upload::id>("id"),
      wire::required<&Upload::state>("state"),
      wire::required<&Upload::revision>("revision"),
      wire::optional<&Upload::failure_code>("failureCode"),
      wire::optional_trailing<&Upload::failure_message>("failureMessage"),
  };
  static constexpr wire::Schema schema{"struct Upload", fields};
  return schema;
}

}  // namespace model::assets
