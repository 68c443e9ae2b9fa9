#pragma once
// One web courseware instance as the courseware status and the rejoin checks compare it: its
// shared hash and revision, the value it shows and the student who may operate it.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"

namespace cloud_scene::courseware {

struct InstanceRow {
  base::Uuid id;
  std::optional<std::string> shown;
  std::string hash;            // empty when the shared state's "hash" is no text
  std::uint64_t revision = 0;  // 0 when "revision" is no decimal text
  std::optional<std::string> editing_student;
  bool operator==(const InstanceRow&) const = default;
};

// `shared` is the instance's shared state {"revision", "hash", "state"}; `participants` the
// class's participant list.
InstanceRow instance_row(const base::Uuid& id, const base::json::Json& shared,
                         std::optional<std::string> shown, const base::json::Json& participants);

}  // namespace cloud_scene::courseware
