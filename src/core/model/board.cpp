/*
 * Maps the board scene between JSON and its records: static tables drive the reading, and the
 * serialize methods write placements and sources back under the same keys. A Snapshot holds two
 * lists of Material, and a Material nests a Placement and perhaps a Playback. The source is
 * different, since its keys lie flat in the material object; a separate hook fills it through the
 * untagged variant tables.
 */
#include "core/model/board.hpp"

namespace model::board {

using wire::FieldDesc;

const wire::Schema& Placement::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Placement::x>("x"),
      wire::required<&Placement::y>("y"),
      wire::required<&Placement::width>("width"),
      wire::required<&Placement::height>("height"),
      wire::required<&Placement::z_index>("zIndex"),
  };
  static constexpr wire::Schema schema{"struct Placement", fields};
  return schema;
}

// The keys must stay the same as in the schema above, or a written placement no longer reads back.
// The four coordinates go through f32_value, while the z index is written as an integer.
base::json::Json Placement::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["x"] = base::json::f32_value(x);
  out["y"] = base::json::f32_value(y);
  out["width"] = base::json::f32_value(width);
  out["height"] = base::json::f32_value(height);
  out["zIndex"] = z_index;
  return out;
}

const wire::Schema& Playback::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Playback::playing>("playing"),
      wire::required<&Playback::position_ms>("positionMs"),
      wire::required<&Playback::anchor_at>("anchorAt"),
      wire::required<&Playback::duration_ms>("durationMs"),
  };
  static constexpr wire::Schema schema{"struct Playback", fields};
  return schema;
}

const wire::Schema& Source::File::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&File::asset_version_id>("assetVersionId"),
      wire::required<&File::manifest_id>("manifestId"),
      wire::required<&File::source_preparation_snapshot_id>("sourcePreparationSnapshotId"),
      wire::required<&File::source_item_id>("sourceItemId"),
  };
  static constexpr wire::Schema schema{"struct variant Source::File", fields, nullptr, true};
  return schema;
}

const wire::Schema& Source::Live::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Live::participant_id>("participantId"),
  };
  static constexpr wire::Schema schema{"struct variant Source::Live", fields, nullptr, true};
  return schema;
}

// The order of this table decides when both variants would read: an object with all four file ids
// and a participantId becomes a File.
const wire::Untagged& Source::untagged() {
  static constexpr wire::UntaggedVariant variants[] = {
      wire::untagged_variant<Source, File>(),
      wire::untagged_variant<Source, Live>(),
  };
  static constexpr wire::Untagged untagged{"untagged enum Source", variants};
  return untagged;
}

base::json::Json Source::serialize() const {
  base::json::Json out = base::json::Json::object();
  // With two alternatives in the variant, a value that is not a File holds a Live, so the std::get
  // below finds its type.
  if (const auto* file = std::get_if<File>(&value)) {
    out["assetVersionId"] = file->asset_version_id.to_string();
    out["manifestId"] = file->manifest_id.to_string();
    out["sourcePreparationSnapshotId"] = file->source_preparation_snapshot_id.to_string();
    out["sourceItemId"] = file->source_item_id.to_string();
  } else {
    out["participantId"] = std::get<Live>(value).participant_id.to_string();
  }
  return out;
}

namespace {

// The cast is unchecked, so record must point to a Material. That holds as long as kMaterialSource
// is used by no schema but Material's.
void read_material_source(std::string_view kept, int depth, void* record) {
  wire::read_untagged(kept, depth, Source::untagged(), &static_cast<Material*>(record)->source);
}

// The first four keys belong to File and the last to Live. They repeat the spelling in those two
// schemas, so a key that is renamed or added there has to change here too.
constexpr std::string_view kSourceKeys[] = {
    "assetVersionId", "manifestId", "sourcePreparationSnapshotId", "sourceItemId", "participantId"};
constexpr wire::Embedded kMaterialSource{kSourceKeys, &read_material_source};

}  // namespace

// The source member has no entry among the fields, because no single key holds it; the schema
// reaches it through kMaterialSource.
const wire::Schema& Material::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Material::id>("id"),
      wire::required<&Material::placement>("placement"),
      wire::required<&Material::scene_revision>("sceneRevision"),
      wire::optional<&Material::page_id>("pageId"),
      wire::optional<&Material::playback>("playback"),
      wire::optional<&Material::label>("label"),
      wire::optional<&Material::minimized>("minimized"),
  };
  static constexpr wire::Schema schema{"struct Material", fields, &kMaterialSource, true};
  return schema;
}

std::expected<Material, wire::ReadError> Material::visit_map(const base::json::Json& value) {
  return wire::from_value<Material>(value);
}

// Both lists hold Material records, so a change to Material's schema affects live videos as well
// as materials.
const wire::Schema& Snapshot::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Snapshot::revision>("revision"),
      wire::required<&Snapshot::materials>("materials"),
      wire::required<&Snapshot::live_videos>("liveVideos"),
  };
  static constexpr wire::Schema schema{"struct Snapshot", fields};
  return schema;
}

}  // namespace model::board
