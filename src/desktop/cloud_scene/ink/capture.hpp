#pragma once
// The board's ink objects against the shared ink after a board change: every difference becomes
// local pending work (a pending stroke, a move or a removal). Sends nothing; UI thread only.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/scene/document.hpp"
#include "desktop/cloud_scene/ink/sync.hpp"

namespace cloud_scene::ink {

using CutOrigins = std::unordered_map<scene::Id, scene::PieceSource, scene::IdHash>;

struct CaptureInput {
  const scene::ObjectList& board_objects;  // in drawing order
  std::optional<Uuid> selected;
  const CutOrigins& cut_origins;
  bool teacher = false;
  // The parent is among the scene replica's listed objects.
  std::function<bool(const Uuid& parent)> parent_listed;
  // The page ids of a parent's page list, when it has one.
  std::function<std::optional<std::vector<Uuid>>(const Uuid& parent)> page_ids;
  std::function<void(std::string_view event, Json fields)> record;
};

// Whether this participant may record changes of a stroke: the teacher, or its author.
bool writable(const InkSync& ink, const Uuid& id, bool teacher);
// Records the board's ink edits into `pending` and `changes`; the caller projects afterwards.
void capture(InkSync& ink, const CaptureInput& input);

}  // namespace cloud_scene::ink
