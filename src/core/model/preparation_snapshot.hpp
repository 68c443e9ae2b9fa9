#pragma once
#include <vector>

#include "core/base/uuid.hpp"
#include "core/model/preparation.hpp"
#include "core/model/wire/front_end.hpp"

// The published form of a lesson preparation that a class works from.
namespace model::preparation_snapshot {

// A prepared material bound to a processed asset version; its ids are UUIDs, checked in form.
struct Item : wire::Readable<Item> {
  base::Uuid id;
  base::Uuid asset_version_id;
  base::Uuid manifest_id;
  std::string label;
  preparation::LessonStage stage = preparation::LessonStage::teach;

  static const wire::Schema& schema();
  bool operator==(const Item&) const = default;
};

struct Snapshot : wire::Readable<Snapshot> {
  std::vector<preparation::Stage> stages;  // empty when the answer has none
  std::vector<Item> items;

  static const wire::Schema& schema();
  bool operator==(const Snapshot&) const = default;
};

}  // namespace model::preparation_snapshot
