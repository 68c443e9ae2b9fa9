/*
 * Maps lesson stages, item sources and plan items to and from JSON. Reading is driven by the
 * tables that the schema and tagged functions return; writing is done by hand in the serialize
 * functions, so a key or tag word changed in one must be changed in the other. Item builds on the
 * rest: its serialize calls Source::serialize and as_str.
 */
#include "core/model/preparation.hpp"

namespace model::preparation {

using wire::FieldDesc;

namespace {
// The order follows the enumerators of LessonStage, because word() uses the enumerator's value as
// index: teach is 2 and gives "teach".
constexpr std::string_view kStageWords[] = {"warmup", "review", "teach", "wrapup"};
constexpr wire::EnumWords kLessonStage{"enum LessonStage", kStageWords};
}  // namespace

// The argument only selects this overload by its type; its value is ignored.
const wire::EnumWords& enum_words(LessonStage) {
  return kLessonStage;
}

// The stage must be one of the declared enumerators, as it indexes the table directly. The view
// points at static text and stays valid.
std::string_view word(LessonStage stage) {
  return kStageWords[static_cast<std::size_t>(stage)];
}

base::json::Json as_str(LessonStage stage) {
  return std::string(word(stage));
}

const wire::Schema& Stage::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Stage::kind>("kind"),
      wire::required<&Stage::minutes>("minutes"),
      wire::optional<&Stage::goal>("goal"),
  };
  static constexpr wire::Schema schema{"struct Stage", fields};
  return schema;
}

base::json::Json Stage::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["kind"] = as_str(kind);
  out["minutes"] = minutes;
  // An absent goal leaves the key out instead of writing null.
  if (goal) out["goal"] = *goal;
  return out;
}

const wire::Schema& Source::Upload::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Upload::asset_id>("assetId"),
      wire::required<&Upload::upload_id>("uploadId"),
  };
  static constexpr wire::Schema schema{"struct variant Source::Upload", fields};
  return schema;
}

const wire::Schema& Source::AssetVersion::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&AssetVersion::asset_id>("assetId"),
      wire::required<&AssetVersion::asset_version_id>("assetVersionId"),
      wire::required<&AssetVersion::manifest_id>("manifestId"),
  };
  static constexpr wire::Schema schema{"struct variant Source::AssetVersion", fields};
  return schema;
}

const wire::Tagged& Source::tagged() {
  static constexpr wire::TaggedVariant variants[] = {
      wire::tagged_variant<Source, Upload>("upload"),
      wire::tagged_variant<Source, AssetVersion>("asset_version"),
  };
  static constexpr wire::Tagged tagged{"internally tagged enum Source", "kind", variants};
  return tagged;
}

base::json::Json Source::serialize() const {
  base::json::Json out = base::json::Json::object();
  if (const auto* upload = std::get_if<Upload>(&value)) {
    out["kind"] = "upload";
    out["assetId"] = upload->asset_id;
    out["uploadId"] = upload->upload_id;
  } else {
    // Whatever is not an Upload is taken as an AssetVersion; with a third alternative std::get
    // would throw here.
    const auto& version = std::get<AssetVersion>(value);
    out["kind"] = "asset_version";
    out["assetId"] = version.asset_id;
    out["assetVersionId"] = version.asset_version_id;
    out["manifestId"] = version.manifest_id;
  }
  return out;
}

const wire::Schema& Item::schema() {
  // The stage may be missing in the input, yet it is no std::optional, so serialize writes it in
  // any case.
  static constexpr FieldDesc fields[] = {
      wire::required<&Item::id>("id"),
      wire::required<&Item::label>("label"),
      wire::required<&Item::source>("source"),
      wire::defaulted<&Item::stage>("stage"),
      wire::optional<&Item::teacher_note>("teacherNote"),
      wire::optional<&Item::section>("section"),
      wire::optional<&Item::start_page_id>("startPageId"),
      wire::optional<&Item::start_position_ms>("startPositionMs"),
  };
  static constexpr wire::Schema schema{"struct Item", fields};
  return schema;
}

base::json::Json Item::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["id"] = id;
  out["label"] = label;
  out["source"] = source.serialize();
  out["stage"] = as_str(stage);
  // Presence decides, not content: an empty note or a start position of 0 is still written.
  if (teacher_note) out["teacherNote"] = *teacher_note;
  if (section) out["section"] = *section;
  if (start_page_id) out["startPageId"] = *start_page_id;
  if (start_position_ms) out["startPositionMs"] = *start_position_ms;
  return out;
}

}  // namespace model::preparation
