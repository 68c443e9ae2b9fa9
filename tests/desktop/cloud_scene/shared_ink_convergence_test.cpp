// The class's ink over a loopback pair that loses, reorders and duplicates what it carries, from
// one seed, and over the UDP relay: strokes drawn, moved, removed and cut on both boards, both
// clients dropped twice; at the end both boards hold the document's ink, no stroke lost or
// doubled, nothing pending. PELU_CONVERGENCE_OPS sets the length (400 by default),
// PELU_CONVERGENCE_SEED the seed.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "core/transport/loopback/loopback.hpp"
#include "shared_ink.hpp"

namespace cloud_scene::testing {
namespace {

using transport::loopback::FaultPlan;
using transport::loopback::Faults;
using transport::loopback::LoopbackTransport;

int env_or(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

// One stroke as a holder sees it: where it lies and its points.
struct Held {
  float x = 0, y = 0;
  std::vector<std::pair<float, float>> points;
  bool operator==(const Held&) const = default;
};
using Ink = std::map<std::string, Held>;

std::string describe(const Ink& ink) {
  std::string out;
  for (const auto& [id, held] : ink)
    out += id.substr(0, 8) + "@" + std::to_string(held.x) + "," + std::to_string(held.y) + "/" +
           std::to_string(held.points.size()) + " ";
  return out;
}

class SharedInkConvergence : public SharedInk, public ::testing::WithParamInterface<bool> {
 protected:
  SharedInkConvergence() : SharedInk(GetParam()) { rooms_on_turn_clock(); }

  Ink board(const Side& side) {
    Ink out;
    for (const auto& o : app.read(side.board).model.doc.objects) {
      const auto* ink = o.as<scene::InkContent>();
      if (!ink) continue;
      Held& held = out[o.id.to_string()];
      held.x = o.frame.position.x;
      held.y = o.frame.position.y;
      if (ink->points)
        for (const auto& p : *ink->points) held.points.emplace_back(p.x, p.y);
    }
    return out;
  }
  // The teacher's shared document: its heads' places and the points it keeps for them.
  Ink document() {
    const auto handle = *teach.room->handle();
    auto scene = control::scene::read_scene(handle);
    EXPECT_TRUE(scene) << scene.error();
    Ink out;
    if (!scene) return out;
    for (const Json& head : member(*scene, "ink")) {
      const std::string id = member(head, "id");
      Held& held = out[id];
      held.x = member(member(head, "placement"), "x").get<float>();
      held.y = member(member(head, "placement"), "y").get<float>();
      auto stroke = control::scene::read_ink(handle, *Uuid::parse(id));
      if (!stroke) continue;
      const Json& points = member(*stroke, "points");
      if (points.is_array())
        for (const Json& p : points)
          held.points.emplace_back(member(p, "x").get<float>(), member(p, "y").get<float>());
    }
    return out;
  }

  void on_board(Side& side, const std::function<void(scene::Board&)>& edit) {
    side.board.update(app, [&](scene::Board& b, scene::Board::Cx&) { edit(b); });
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  }
  // The ink objects the side may change: the teacher any, the student its own.
  std::vector<scene::Id> writable(const Side& side) {
    std::vector<scene::Id> out;
    const scene::Board& b = app.read(side.board);
    for (const auto& o : b.model.doc.objects)
      if (o.as<scene::InkContent>() && o.as<scene::InkContent>()->points && !b.is_locked(o.id))
        out.push_back(o.id);
    return out;
  }

  void pen(Side& side, float x, float y) {
    on_board(side, [&](scene::Board& b) {
      b.model.set_tool(scene::Tool::Pen);
      b.model.pointer_down(x, y);
      for (int i = 1; i <= 12; ++i) b.model.pointer_move(x + 8.0f * i, y + (i % 2 ? 3.0f : -3.0f));
      b.model.finish_gesture();
    });
  }
  void move(Side& side, const scene::Id& id, float dx, float dy) {
    on_board(side, [&](scene::Board& b) {
      scene::SceneObject o = *b.model.doc.get(id);
      o.frame.position.x += dx;
      o.frame.position.y += dy;
      b.model.doc.replace_object(o);
    });
  }
  void remove(Side& side, const scene::Id& id) {
    on_board(side, [&](scene::Board& b) { b.model.doc.remove_object(id); });
  }
  // An eraser pass down through the middle of the stroke: two pieces, or none of a short one.
  void cut(Side& side, const scene::Id& id) {
    on_board(side, [&](scene::Board& b) {
      const scene::Rect frame = b.model.doc.get(id)->frame;
      const float x = frame.position.x + frame.size.x / 2;
      const scene::Erasable only = [id](const scene::Id& other) { return other == id; };
      b.model.set_tool(scene::Tool::Eraser);
      b.model.pointer_down(x, frame.position.y - 10);
      b.model.erase_to(x, frame.position.y - 10, only);
      b.model.erase_to(x, frame.position.y + frame.size.y + 10, only);
      b.model.finish_gesture();
    });
  }

  // One random step of a side: a new stroke, or a move, removal or cut of one it may change.
  void step(Side& side, std::mt19937_64& random) {
    std::uniform_real_distribution<float> at(20, 780);
    const std::vector<scene::Id> mine = writable(side);
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (mine.empty() || kind < 4) {
      pen(side, at(random), at(random) * 0.75f);
      return;
    }
    const scene::Id id =
        mine[std::uniform_int_distribution<std::size_t>(0, mine.size() - 1)(random)];
    if (kind < 7)
      move(side, id, at(random) / 20 - 20, at(random) / 20 - 20);
    else if (kind < 8)
      remove(side, id);
    else
      cut(side, id);
  }
};

TEST_P(SharedInkConvergence, BothBoardsHoldTheDocumentsInkAfterALossyLinkAndRejoins) {
  ASSERT_TRUE(joined());
  const Faults faults{static_cast<std::uint64_t>(env_or("PELU_CONVERGENCE_SEED", 55)), 0.1, 0.1,
                      0.1};
  const int operations = env_or("PELU_CONVERGENCE_OPS", 400);
  // The relay carries what it is given; the loopback pair loses, reorders and duplicates.
  FaultPlan* link = GetParam() ? nullptr : &dynamic_cast<LoopbackTransport&>(*ends.first).faults();
  if (link) link->set(faults);
  const auto plan = [&] {
    if (!link) return "seed " + std::to_string(faults.seed) + " over the relay";
    const auto n = link->counts();
    return "seed " + std::to_string(faults.seed) + " drop/reorder/duplicate 0.1, " +
           std::to_string(n.sent) + " sent, " + std::to_string(n.dropped) + " dropped, " +
           std::to_string(n.reordered) + " reordered, " + std::to_string(n.duplicated) +
           " duplicated";
  };
  std::mt19937_64 random(faults.seed);
  int retries = 0;
  std::set<std::string> failures;
  // A standing failure that keeps its job is the panel's to retry, as a user would.
  const auto retry_standing = [&](Side& side) {
    const InkSync& ink = app.read(side.scene).ink;
    if (ink.failure.empty() || ink.active) return;
    ++retries;
    failures.insert(ink.failure);
    side.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { s.retry_ink(cx); });
  };
  // Each client is dropped twice, at a third and two thirds of the run.
  const std::set<int> drops{operations / 3, 2 * operations / 3};
  for (int op = 0; op < operations; ++op) {
    Side& side = std::bernoulli_distribution(0.5)(random) ? teach : learn;
    step(side, random);
    if (drops.contains(op)) {
      for (Side* dropped : {&teach, &learn}) {
        const auto before = dropped->room->state().connectionId;
        ASSERT_TRUE(cut_while(
            *dropped, [&] { step(*dropped, random); },
            [&] { return dropped->room->state().connectionId != before; }))
            << plan();
      }
    }
    for (int i = std::uniform_int_distribution<int>(0, 2)(random); i > 0; --i) turn();
    retry_standing(teach);
    retry_standing(learn);
  }
  // Both idle and every board the document's ink. Waited for long enough that a student's
  // proposal lost twice is sent again (every 8 s of the rooms' clock).
  const auto same_ink = [&] {
    retry_standing(teach);
    retry_standing(learn);
    if (!idle(teach) || !idle(learn)) return false;
    const Ink held = document();
    // Counted apart from the maps: an id held twice on a board is a doubled stroke.
    return board(teach) == held && board(learn) == held && board_ink(teach) == held.size() &&
           board_ink(learn) == held.size();
  };
  bool converged = false;
  for (int i = 0; i < 1200 && !converged; ++i) {
    turn();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    converged = same_ink();
  }
  const Ink held = document();
  ASSERT_TRUE(converged) << plan() << "\nretries " << retries << " after "
                         << ::testing::PrintToString(failures) << "\nsync notices \""
                         << teach.room->state().sync_notice << "\" \""
                         << learn.room->state().sync_notice << "\", revisions "
                         << teach.room->state().revision << " " << learn.room->state().revision
                         << "\nteacher " << debug(teach) << "\nstudent " << debug(learn)
                         << "\ndocument " << describe(held) << "\nteacher's board "
                         << describe(board(teach)) << "\nstudent's board "
                         << describe(board(learn));
  // Every stroke with its points, each once: the document's ids are unique by its map.
  EXPECT_GT(held.size(), 10u) << plan();
  for (const auto& [id, stroke] : held) EXPECT_GE(stroke.points.size(), 2u) << id;
  if (link) {
    const auto n = link->counts();
    EXPECT_GT(n.dropped, 0u);
    EXPECT_GT(n.reordered, 0u);
    EXPECT_GT(n.duplicated, 0u);
  }
  std::printf("%s, retries %d, strokes %zu\n", plan().c_str(), retries, held.size());
}

INSTANTIATE_TEST_SUITE_P(Paths, SharedInkConvergence, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Relay" : "Loopback";
                         });

}  // namespace
}  // namespace cloud_scene::testing
