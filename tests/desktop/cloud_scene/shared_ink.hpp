#pragma once
// Two shared board views joined with writing on the board allowed for both, and the shared
// ink's pending work made and inspected as the board's capture makes it.
#include <atomic>
#include <thread>

#include "core/control/scene/objects.hpp"
#include "ink_records.hpp"
#include "shared_class.hpp"

namespace cloud_scene::testing {

using ink::PendingChange;
using ink::Placement;

class SharedInk : public SharedClass {
 protected:
  explicit SharedInk(bool over_relay = false) : SharedClass(over_relay) {}

  // Pending work made as the board's capture makes it, flushed at once.
  Uuid draw(Side& side, float x, float y) {
    const Uuid id = Uuid::new_v4();
    const Placement p{{}, x, y, 40, 30, 0};
    change(side, [&](InkSync& ink) {
      ink.pending[id] = ink::testing::stroke_with(id, 5, p);
      ink.changes[id] = PendingChange::move(p);
    });
    return id;
  }
  void change(Side& side, const std::function<void(InkSync&)>& edit) {
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      edit(s.ink);
      s.flush_ink_uploads(cx);
    });
  }
  // The stroke on the side's board at that frame with its five points.
  bool shows(const Side& side, const Uuid& id, float y) {
    const auto* o = app.read(side.board).model.doc.get(id);
    if (o == nullptr) return false;
    const auto* ink = o->as<scene::InkContent>();
    return ink && ink->points && ink->points->size() == 5 && o->frame.position.y == y;
  }
  // Nothing of the side's own strokes waits, whether or not its last answer came.
  bool settled(const Side& side) {
    const InkSync& ink = app.read(side.scene).ink;
    return ink.pending.empty() && ink.changes.empty() && ink.failure.empty();
  }
  // Submissions of another window of the teacher, which wait for their receipts: run on their
  // own thread while both rooms are pumped, as the rooms' view would.
  void from_other_window(const std::function<void()>& submissions) {
    std::atomic<bool> answered{false};
    std::thread other([&] {
      submissions();
      answered = true;
    });
    while (!answered.load()) {
      checks::pump({*teach.room, *learn.room, teach.end, learn.end});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    other.join();
  }
  bool idle(const Side& side) {
    const InkSync& ink = app.read(side.scene).ink;
    // The kept count of read strokes against a walk, at every look over the real flows.
    EXPECT_EQ(ink.confirmed_read(), ink::testing::confirmed_read_by_walk(ink));
    return ink.pending.empty() && ink.changes.empty() && !ink.active && !ink.retry_job &&
           ink.failure.empty();
  }
  std::size_t board_ink(const Side& side) {
    std::size_t count = 0;
    for (const auto& o : app.read(side.board).model.doc.objects)
      if (o.as<scene::InkContent>()) ++count;
    return count;
  }
  std::string debug(const Side& side) {
    std::string line;
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      line = s.ink_debug_line(cx) + " status=" + base::json::dump(s.ink.status_json());
    });
    return line;
  }
  // Both joined, the student synced with the teacher's document (which it is once a first commit
  // of the teacher reached it: the teacher's first stroke) and then let write: a student joins
  // without the board.
  bool joined() {
    if (!until([&] {
          return app.read(teach.scene).ink.enabled && learn.room->state().participant.is_object();
        }))
      return false;
    if (app.read(learn.scene).ink.enabled) {
      ADD_FAILURE() << "the student could write before the teacher let it";
      return false;
    }
    warm = draw(teach, 600, 600);
    if (!until([&] { return app.read(learn.scene).ink.confirmed().contains(warm); })) return false;
    // The teacher lets the student write on the board.
    return grant_student(false, [&] { return app.read(learn.scene).ink.enabled; });
  }
  Uuid warm;
};

}  // namespace cloud_scene::testing
