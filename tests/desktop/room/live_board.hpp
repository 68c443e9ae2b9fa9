#pragma once
// What the live-room cases read from and do to a side's board.
#include <algorithm>

#include "room_class.hpp"

namespace room::testing {

inline const scene::Board& shown_board(const gui::App& app, const Side& s) {
  return app.read(app.read(app.read(s.view).classroom).board);
}
// The side's board shows a live stroke with this id.
inline bool previews(const gui::App& app, const Side& s, const scene::Id& id) {
  const auto& list = shown_board(app, s).previews().strokes;
  return std::ranges::any_of(list, [&](const auto& p) { return p.id == id; });
}
// A pen stroke begun on the board and moved once, still in progress: its id.
inline scene::Id pen_down(gui::App& app, const gui::Entity<scene::Board>& board, scene::Vec2 at,
                          scene::Vec2 to) {
  scene::Id id;
  board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(at.x, at.y);
    b.model.pointer_move(to.x, to.y);
    id = std::get<scene::gesture::Ink>(b.model.gesture).id;
  });
  return id;
}
inline bool committed(const gui::App& app, const Side& s, const scene::Id& id) {
  return shown_board(app, s).model.doc.get(id) != nullptr;
}

}  // namespace room::testing
