#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/model/wire/front_end.hpp"

// The board's materials and live videos as the shared board view reads them from the scene.
namespace model::board {

struct Placement : wire::Readable<Placement> {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::int32_t z_index = 0;

  static const wire::Schema& schema();
  bool operator==(const Placement&) const = default;
  // Floats widened exactly to doubles (0.1f as 0.10000000149011612); not finite as null.
  base::json::Json serialize() const;
};

struct Playback : wire::Readable<Playback> {
  bool playing = false;
  std::uint64_t position_ms = 0;
  std::string anchor_at;  // the time positionMs refers to, as text
  std::uint64_t duration_ms = 0;

  static const wire::Schema& schema();
  bool operator==(const Playback&) const = default;
};

// Where a material comes from. Its keys stand in the material object itself, and the variant is
// told only by which keys read: File first, then Live.
struct Source {
  struct File {
    base::Uuid asset_version_id;
    base::Uuid manifest_id;
    base::Uuid source_preparation_snapshot_id;
    base::Uuid source_item_id;
    static const wire::Schema& schema();
    bool operator==(const File&) const = default;
  };
  struct Live {
    base::Uuid participant_id;
    static const wire::Schema& schema();
    bool operator==(const Live&) const = default;
  };
  std::variant<File, Live> value;

  static const wire::Untagged& untagged();
  bool operator==(const Source&) const = default;
  // The variant's keys only, no tag.
  base::json::Json serialize() const;
};

struct Material {
  base::Uuid id;
  Placement placement;
  std::string scene_revision;
  std::optional<base::Uuid> page_id;
  std::optional<Playback> playback;
  std::optional<std::string> label;
  std::optional<std::string> minimized;  // present while the material is minimized
  Source source;

  static const wire::Schema& schema();
  bool operator==(const Material&) const = default;
  // One material object (the array form is refused).
  static std::expected<Material, wire::ReadError> visit_map(const base::json::Json& value);
};

// The board scene: its revision and two lists of the same record.
struct Snapshot : wire::Readable<Snapshot> {
  std::string revision;
  std::vector<Material> materials;
  std::vector<Material> live_videos;

  static const wire::Schema& schema();
  bool operator==(const Snapshot&) const = default;
};

}  // namespace model::board
