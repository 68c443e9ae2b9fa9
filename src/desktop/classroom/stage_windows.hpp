#pragma once
// Call pictures put on the board as large windows: the picture or "等待视频…", the name tag,
// the corner grips and the action bar ("收回画面" and the teacher's buttons for a student). A
// locked window (a student's in a class) has no grips, no move and no recall.
#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/call_session/media_session.hpp"
#include "desktop/classroom/camera_tiles.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace classroom {

// The bar's top relative to its window: under it when it fits above the board's bottom, else
// above it when there is room, else inside its bottom.
float stage_bar_top(float board_height, float y, float height);
// The call picture a video window record shows: the board's own records name it {"roomKey",
// "userId"}, the shared document's [room key, user id].
std::optional<call_session::FrameKey> stage_feed(const scene::SceneWindow& record);
// "window:{id}".
std::string stage_hover_key(const scene::Id& id);

// The four grips of a window, top-left, top-right, bottom-right, bottom-left.
std::vector<gui::AnyElement> corner_grips(const scene::Id& window, TileCx& cx);

// One element per video window record of the board, in record order.
std::vector<gui::AnyElement> stage_windows(const scene::Board& board,
                                           const call_session::MediaSession& media,
                                           const TileInputs& in, TileCx& cx);

}  // namespace classroom
