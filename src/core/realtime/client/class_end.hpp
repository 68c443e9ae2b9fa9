#pragma once
// How far the end of the class has got on this client: a teacher's end committed, then
// confirmed to a peer that holds it, then done, when the state no longer reads "ending". A
// student is done once the teacher's confirmation came.
#include <cstdint>

namespace realtime::client {

struct ClassEnd {
  enum class Stage { None, Committed, Confirmed, Done };
  Stage stage = Stage::None;
  std::int64_t noted_at = 0;  // monotonic ms of the commit or of the last confirmation

  void note(Stage next, std::int64_t at) {
    stage = next;
    noted_at = at;
  }
  bool done() const { return stage == Stage::Done; }
};

}  // namespace realtime::client
