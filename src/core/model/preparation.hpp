#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/json.hpp"
#include "core/model/wire/front_end.hpp"

// A teacher's plan of one lesson: its stages and the items to show, as the asset service keeps
// them and as a save sends them back.
namespace model::preparation {

enum class LessonStage { warmup, review, teach, wrapup };
const wire::EnumWords& enum_words(LessonStage);
std::string_view word(LessonStage stage);
// The stage's word as a JSON string value.
base::json::Json as_str(LessonStage stage);

struct Stage : wire::Readable<Stage> {
  LessonStage kind = LessonStage::warmup;
  std::uint32_t minutes = 0;
  std::optional<std::string> goal;

  static const wire::Schema& schema();
  bool operator==(const Stage&) const = default;
  // "kind", "minutes", then "goal" only when present.
  base::json::Json serialize() const;
};

// Where an item's material comes from, tagged by "kind". Ids are plain text.
struct Source : wire::Readable<Source> {
  struct Upload {
    std::string asset_id;
    std::string upload_id;
    static const wire::Schema& schema();
    bool operator==(const Upload&) const = default;
  };
  struct AssetVersion {
    std::string asset_id;
    std::string asset_version_id;
    std::string manifest_id;
    static const wire::Schema& schema();
    bool operator==(const AssetVersion&) const = default;
  };
  std::variant<Upload, AssetVersion> value;

  static const wire::Tagged& tagged();
  bool operator==(const Source&) const = default;
  // The tag first, then the variant's fields.
  base::json::Json serialize() const;
};

struct Item : wire::Readable<Item> {
  std::string id;
  std::string label;
  Source source;
  LessonStage stage = LessonStage::teach;
  std::optional<std::string> teacher_note;
  std::optional<std::string> section;
  std::optional<std::string> start_page_id;
  std::optional<std::uint64_t> start_position_ms;

  static const wire::Schema& schema();
  bool operator==(const Item&) const = default;
  // "id", "label", "source", "stage", then the optional fields that are present.
  base::json::Json serialize() const;
};

}  // namespace model::preparation
