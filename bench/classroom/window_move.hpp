#pragma once
// A teacher and a student room view in one class of the local classroom service, a picture of the
// lesson's preparation on both boards: the time from the teacher's release of a title drag until
// the student's window has drawn the picture at its new frame, over `moves` drags.
#include <optional>
#include <vector>

namespace bench::classroom {

struct WindowMoveTimes {
  double insert_seen_ms = 0;    // the insert until the student's board shows it: the peer
  std::vector<double> move_ms;  // one per drag
};

// Nothing when the class could not be set up or a move never arrived.
std::optional<WindowMoveTimes> window_move_times(int moves);

}  // namespace bench::classroom
