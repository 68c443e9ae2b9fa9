#pragma once
// The teacher's local recording of the class: a pass every 500 ms inside the view's window that
// starts, follows and stops the recorder, and the stop that closes the record and hands the
// folder to the pending upload. UI thread only.
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room::recording {

// One pass: the network note, then a start when the class wants one, the crop kept on the board
// while it runs, or the stop when the class no longer wants it.
void tick(RoomView& view, gui::Window& window, RoomView::Cx& cx);
// Stops a running recording, writes its "endedAt" and starts the pending upload; nothing when
// none runs. Needs no context: the view's release calls it too.
void stop(RoomView& view);

}  // namespace room::recording
