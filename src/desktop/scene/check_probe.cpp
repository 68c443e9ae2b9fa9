// Whether the board has drawn what it holds, as the settled checks read it, and what the checks
// drive on a board.
#include "desktop/scene/check_probe.hpp"

#include <algorithm>

#include "desktop/native/wexa.h"

namespace scene {

bool CheckProbe::ink_object_ready(const Board& board, const Id& id) {
  const ink_tiles::InkCache& ink = board.ink_cache();
  return ink.tessellations.contains(id) || ink.meshes.contains(id) || ink.tiled_ids.contains(id) ||
         ink.released.contains(id);
}

bool CheckProbe::all_ink_ready(const Board& board) {
  const ink_tiles::InkCache& ink = board.ink_cache();
  const SceneModel& model = board.model;
  const ink_tiles::ReadinessStamp stamp{model.doc.objects.cursor(), model.doc.objects.version(),
                                        ink.tessellations.size(),   ink.meshes.size(),
                                        ink.tiled_ids.id_count(),   ink.readiness_drops,
                                        ink.tiled_ids.losses()};
  if (ink.all_ready && ink.all_ready->stamp == stamp) return ink.all_ready->ready;
  const bool ready = std::ranges::all_of(model.doc.objects, [&](const SceneObject& object) {
    return !object.as<InkContent>() || ink_object_ready(board, object.id);
  });
  ink.all_ready = ink_tiles::InkCache::AllReady{stamp, ready};
  return ready;
}

// One page left without a window by the page limit waits, shown by its placeholder, until a
// window closes.
bool CheckProbe::web_pages_ready(const Board& board) {
  const embedded::Media& media = board.embedded();
  const bool full = media.page_hosts.size() >= kMaxPageHosts;
  for (const SceneObject* object : EmbeddedMedia::wanted_pages(board)) {
    const auto host = media.page_hosts.find(object->id);
    if (host == media.page_hosts.end()) {
      if (full) continue;
      return false;
    }
    const native::WebStatus& status = host->second.status;
    if (!status.ready || !status.error.empty() || !host->second.snapshot) return false;
  }
  return true;
}

std::optional<std::vector<const SceneObject*>> CheckProbe::drawn_objects(const Board& board) {
  const VisibleLayout& layout = board.painter().last_layout();
  const SceneModel& model = board.model;
  // The layout borrows the document's objects: only a layout of the current document and view
  // may be read.
  if (!layout.source || !(*layout.source == VisibleLayout::Source::of(model.doc, model.pan,
                                                                      model.zoom, board.bounds)))
    return std::nullopt;
  std::vector<const SceneObject*> drawn;
  drawn.reserve(layout.visible.size());
  for (const VisibleObject& v : layout.visible) drawn.push_back(v.object);
  return drawn;
}

void CheckProbe::park_pages(const Board& board) {
  for (const auto& [id, host] : board.embedded().page_hosts)
    wexa_web_place(host.handle(), 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void CheckProbe::click_page_element(const Board& board, const Id& id, std::uint32_t n) {
  const embedded::Media& media = board.embedded();
  auto host = media.page_hosts.find(id);
  if (host != media.page_hosts.end() && host->second.page)
    wexa_web_click_element(host->second.handle(), n);
}

void CheckProbe::set_pointer_marker(Board& board, std::optional<Vec2> at, Board::Cx& cx) {
  board.input_.pointer_override = at;
  board.input_.pointer = at;
  cx.notify();
}

}  // namespace scene
