/*
 * Takes the student out of the class and brings them back, then proves that the new room view
 * shows the same board as the teacher's. One shared Run carries the handles, and its body() drives
 * the steps in order: leave and join, swap the new view into the pair, link the rooms, compare
 * placements, show the room, poll until it has rendered. The deck check comes last, because it
 * reads courseware from a board that has finished loading. A step that fails stops the rest, so
 * the success lines are written only after what they claim has been checked.
 */
#include "desktop/product/check/rejoin_check.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/courseware_shots.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/room_steps.hpp"
#include "desktop/product/check/shot_reporters.hpp"
#include "desktop/product/check/student_room_steps.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using base::json::Json;
using check_support::fail;

// With a 50 ms pause before each look, 200 tries give the board about 10 seconds, plus drawing
// time, to render.
constexpr int kRenderTries = 200;
constexpr int kShotRedraws = 40;

struct Done {};

using check_support::ok;

using check_support::write_result;

// Members compared by name, not by the order they came in.
std::string unordered_text(const Json& value) {
  // Parsing again into nlohmann::json sorts the members, as its objects are ordered by key:
  // {"steps":[],"page":3} comes out as {"page":3,"steps":[]}.
  return nlohmann::json::parse(base::json::dump(value)).dump();
}

RejoinedDeck read_deck(const cloud_scene::CloudScene& board) {
  RejoinedDeck deck;
  for (const auto& [id, control] : board.courseware.controls)
    deck.states.emplace_back(id, base::json::member_or_null(control.record, "state"));
  // Sorted by id, so the "first" state is the one with the lowest id, whatever order the controls
  // are kept in.
  std::ranges::sort(deck.states, {}, &std::pair<base::Uuid, Json>::first);
  const auto rows = board.courseware_revisions();
  if (!rows.empty()) {
    deck.applied_hash = rows.front().shown;
    deck.shared_hash = rows.front().hash;
  }
  return deck;
}

// Holds `app`, `waits`, `pair` and `restored` by reference, so the caller must keep all four alive
// until the task has finished.
struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  RoomPair& pair;
  bool pptx;
  std::optional<std::string> shot_dir;
  bool& restored;

  gui::Entity<ClassView> rejoin() {
    const StudentJoin join = ok(student_join(app, window, root));
    // `pair.student` is still the old view here; body() replaces it only once this method has
    // returned the new one.
    ok(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
      a.update(pair.student, [](ClassView& v, ClassView::Cx& cx) { v.leave_room(cx); });
      return Done{};
    }));
    // Signs in on this thread: a sign-in beside the window's own on a pool thread is unsafe.
    auto joined = join_as_student(join.studio, join.lesson, join.device);
    return ok(
        open_student_room(app, window, std::move(joined), join.course, root, kRejoinedRoomTitle));
  }

  // A rejoined board that kept its first object where it was before the teacher moved it.
  void show_old_placement() {
    ok(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
      a.update(a.read(pair.student).live_document,
               [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
                 const auto listed = s.replica.listed_objects();
                 if (listed.empty()) return;
                 auto placement = listed.front().placement;
                 // A shift of 40 is enough, since the placements are compared exactly: a teacher's
                 // x of 100 against 60 here must end the check.
                 placement.x -= 40;
                 s.replica.local_placements[listed.front().id] = placement;
                 s.replica.objects.at(listed.front().id).placement = placement;
                 cx.notify();
               });
      return Done{};
    }));
  }

  // One poll of the new room: draws first, as drawing is what makes the pages and pictures load,
  // then asks whether the courseware revision has settled and the materials are there. False only
  // means "not yet"; an error means the window could not be updated.
  std::expected<bool, std::string> rendered() {
    return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
      w.draw(a);
      const bool settled = a.update(pair.student, [](ClassView& v, ClassView::Cx& cx) {
        return v.board_revision_settled(cx);
      });
      const auto& board = a.read(a.read(pair.student).live_document);
      return settled && board.board_materials_loaded(a.read(board.board));
    });
  }

  gui::Task<void> deck_on_third_page() {
    const RejoinedDeck deck =
        ok(in_update<RejoinedDeck>(app, window, [&](gui::Window&, gui::App& a) {
          return read_deck(a.read(a.read(pair.student).live_document));
        }));
    // Compared as text, so an extra member or a step left over in the deck's data fails as surely
    // as a wrong page.
    check_support::require_equal(first_deck_data_text(deck), std::string(kThirdPageData),
                                 "rejoined deck did not restore page 3");
    check_support::require(deck_shows_shared_state(deck), "rejoined deck shows another state");
    if (shot_dir) {
      auto shot =
          courseware_shot(app, window, root, waits, pair.student,
                          shot_path(*shot_dir, "pptx-student-rejoined-page3"), kShotRedraws);
      co_await shot;
    }
    write_result(kPptxRejoinLine, waits);
  }

  gui::Task<void> body() {
    auto rejoined = rejoin();
    // Without this, a join that handed back the old view would pass the placement check trivially,
    // and the line's new_entity=true would be untrue.
    check_support::require(rejoined != pair.student, "the rejoin reused the old room view");
    // `pair` belongs to the caller, so its later steps work with the new view too.
    pair.student = std::move(rejoined);
    ok(link_rooms(app, window, pair.teacher, pair.student));
    if (PELU_FAULT("rejoin-shows-old-placement")) show_old_placement();
    // Right after the link, without waiting: the first state must already hold the placement.
    ok(assert_rejoined_placement(app, window, pair.teacher, pair.student));
    // Only a room in the window is drawn, and its pages and pictures load as it is drawn; the
    // window still shows the student's old room, which also lets that one go.
    ok(show_room(app, window, root, pair.student));
    // The pause comes before the look, so the failure falls after 200 pauses and 200 looks, not on
    // the first slow frame.
    for (int i = 0;; ++i) {
      if (i == kRenderTries) fail("rejoined page was not rendered");
      co_await waits.pause(50ms);
      if (ok(rendered())) break;
    }
    if (pptx) co_await app.foreground().spawn([this] { return deck_on_third_page(); });
    write_result(kRejoinLine, waits);
    restored = true;
  }
};

}  // namespace

std::string first_deck_data_text(const RejoinedDeck& deck) {
  // The same text comes out when a state exists but has no "data", so both cases fail against the
  // third page.
  if (deck.states.empty()) return "null";
  return unordered_text(base::json::member_or_null(deck.states.front().second, "data"));
}

bool deck_shows_shared_state(const RejoinedDeck& deck) {
  // Two missing hashes do not count as equal: a deck that has applied nothing is not in the shared
  // state.
  return deck.applied_hash && deck.shared_hash && *deck.applied_hash == *deck.shared_hash;
}

gui::Task<void> run_rejoin_check(gui::App& app, gui::AnyWindowHandle window,
                                 gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                 RoomPair& pair, bool pptx, std::optional<std::string> shot_dir,
                                 bool& restored) {
  // body() is a coroutine that reaches everything through `this`, so the Run lives on the heap and
  // the spawned lambda shares its ownership after this function returns.
  auto run = std::make_shared<Run>(
      Run{app, window, std::move(root), waits, pair, pptx, std::move(shot_dir), restored});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
