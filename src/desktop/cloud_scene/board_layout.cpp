/*
 * Compares the board's document with the replica's listing and reports the differences as edits.
 * Frames are collected for the ids in shared_ids, the selected object is tested for a raise, and
 * then each listed object is matched with its frame to give a deletion, a new placement or
 * nothing. Nothing is written back here: the caller gets the edits, and the input is only read.
 */
#include "desktop/cloud_scene/board_layout.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace cloud_scene {

namespace {

struct LayoutFrame {
  scene::Rect frame;
  std::size_t order = 0;
};

// The comparison is exact, with no tolerance, so the smallest difference in position or size
// counts as a move.
bool same_frame(const scene::Rect& f, const model::board::Placement& p) {
  return f.position.x == p.x && f.position.y == p.y && f.size.x == p.width && f.size.y == p.height;
}

}  // namespace

bool lists_unhanded(const LayoutInput& input) {
  return std::ranges::any_of(input.listed,
                             [&](const auto& e) { return !input.shared_ids.contains(e.id); });
}

LayoutEdits layout_edits(const LayoutInput& input) {
  std::unordered_map<base::Uuid, LayoutFrame> frames;
  // The order number runs on from the windows into the objects, so each object ranks above the
  // windows, and later entries above earlier ones.
  std::size_t order = 0;
  for (const scene::SceneWindow& w : input.doc.windows)
    if (input.shared_ids.contains(w.id)) frames.emplace(w.id, LayoutFrame{w.frame, order++});
  for (const scene::SceneObject& o : input.doc.objects)
    if (input.shared_ids.contains(o.id)) frames.emplace(o.id, LayoutFrame{o.frame, order++});

  // The listing is searched from its end, so this is the last entry that is not live; live entries
  // never count as the top.
  const auto top = std::ranges::find_if(input.listed.rbegin(), input.listed.rend(),
                                        [](const auto& e) { return !e.live; });
  std::optional<base::Uuid> raised;
  // The rank test below only holds when there are as many frames as listed entries: with three of
  // each, the selected one must have order 2 to count as raised. If it already is the listing's
  // top, no raise is reported.
  if (input.selected && top != input.listed.rend() && top->id != *input.selected &&
      !frames.empty() && frames.size() == input.listed.size()) {
    const auto s = frames.find(*input.selected);
    if (s != frames.end() && s->second.order == input.listed.size() - 1) raised = *input.selected;
  }
  // Starting at 0 means that a listing with only negative z indexes still raises to 1.
  std::int64_t highest = 0;
  for (const auto& e : input.listed) highest = std::max<std::int64_t>(highest, e.placement.z_index);
  // The sum is made in 64 bits and then capped, so a highest index at the 32-bit limit does not
  // overflow. With indexes 1, 2 and 5 the raised object gets 6 and the others keep theirs.
  const auto new_z = static_cast<std::int32_t>(
      std::min<std::int64_t>(highest + 1, std::numeric_limits<std::int32_t>::max()));

  LayoutEdits edits;
  for (const auto& e : input.listed) {
    const auto f = frames.find(e.id);
    if (f == frames.end()) {
      // Only what the board was handed and no longer holds is a deletion; a material the board
      // has not been given yet stays the class's.
      const bool on_board =
          input.doc.get(e.id) != nullptr ||
          std::ranges::any_of(input.doc.windows, [&](const auto& w) { return w.id == e.id; });
      if (input.shared_ids.contains(e.id) && !on_board)
        edits.track.emplace_back(e.id, std::nullopt);
      continue;
    }
    const std::int32_t z = raised && *raised == e.id ? new_z : e.placement.z_index;
    const bool same = same_frame(f->second.frame, e.placement);
    if (same && z == e.placement.z_index) continue;
    // A raise without a move is tracked below but not listed here.
    if (!same) edits.moved.push_back(e.id);
    model::board::Placement p = e.placement;
    p.x = f->second.frame.position.x;
    p.y = f->second.frame.position.y;
    p.width = f->second.frame.size.x;
    p.height = f->second.frame.size.y;
    p.z_index = z;
    edits.track.emplace_back(e.id, p);
  }
  return edits;
}

}  // namespace cloud_scene
