/*
 * Makes text edits on the teacher's board and checks what reaches the student's. Run applies the
 * operations one at a time and waits for both boards to settle with equal texts before the next.
 * It then inserts an oversized text, waits until the room tells of the failed save, discards the
 * text and requires that the student's board lacks it. The polls answer with an expected: false
 * means look again after a pause, an error stops the check at once.
 */
#include "desktop/product/check/text_scene_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom/status.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/room_views.hpp"
#include "desktop/room_checks/text_sync_check.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
namespace text_check = room_checks::text_check;

constexpr gui::Duration kPoll = 50ms;
// Counts pauses, not looks: 300 pauses of 50 ms allow at least 15 s and 301 looks before an
// operation fails. The 200 below allow 10 s in the same way.
constexpr int kSyncTries = 300;
constexpr int kRefusalTries = 200;

using check_support::ok;

void result(check_support::Waits& waits, std::string_view line) {
  check_support::write_result(line, waits);
}

// Both rooms drawn, the student's left shown; both boards settled and their texts equal.
std::expected<bool, std::string> peer_texts_match(gui::App& app, gui::AnyWindowHandle window,
                                                  const gui::Entity<ProductRoot>& root,
                                                  const RoomPair& pair) {
  if (auto shown = show_and_draw(app, window, root, pair.teacher); !shown)
    return std::unexpected(shown.error());
  if (auto shown = show_and_draw(app, window, root, pair.student); !shown)
    return std::unexpected(shown.error());
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    auto settled = [&](const gui::Entity<ClassView>& room) {
      return check_support::thrown_again(a.update(room, [](ClassView& v, ClassView::Cx& cx) {
        return check_support::caught([&] { return v.board_revision_settled(cx); });
      }));
    };
    // An unsettled board makes this look inconclusive even when the texts already agree, so the
    // caller tries again.
    if (!settled(pair.teacher) || !settled(pair.student)) return false;
    return text_check::room_text_items(a.read(pair.teacher), a) ==
           text_check::room_text_items(a.read(pair.student), a);
  });
}

std::expected<bool, std::string> save_failure_shown(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ProductRoot>& root,
                                                    const gui::Entity<ClassView>& teacher) {
  if (auto shown = show_and_draw(app, window, root, teacher); !shown)
    return std::unexpected(shown.error());
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    const auto& view = a.read(a.read(teacher).classroom);
    // A board without cloud state has no problem text to read, so it counts as no failure shown
    // yet and is polled again.
    if (!view.cloud || !view.cloud->state) return false;
    return text_check::tells_save_failure(classroom::sync_problem_text(view.cloud->state(a)));
  });
}

// Reads the student's items as they stand, with no draw or wait, so it belongs after the refusal
// and the discard.
std::expected<bool, std::string> peer_lacks_text(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<ClassView>& student,
                                                 const scene::Id& refused) {
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    return text_check::lacks_text(text_check::room_text_items(a.read(student), a), refused);
  });
}

struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  RoomPair pair;

  gui::Task<void> synced(std::uint32_t op) {
    for (int i = 0;; ++i) {
      if (ok(peer_texts_match(app, window, root, pair))) co_return;
      if (i == kSyncTries) fail(fmt::format("text operation {} did not sync", op));
      co_await waits.pause(kPoll);
    }
  }

  gui::Task<void> refused() {
    for (int i = 0;; ++i) {
      if (ok(save_failure_shown(app, window, root, pair.teacher))) co_return;
      if (i == kRefusalTries) fail("the room did not refuse an oversized text");
      co_await waits.pause(kPoll);
    }
  }

  gui::Task<void> body() {
    // One slot is handed to each operation in turn, so it is declared outside the loop and lives
    // until the last one.
    text_check::TextSlot slot;
    for (std::uint32_t op = 0; op < text_check::kTextOperations; ++op) {
      ok(text_check::apply_text_operation(app, window, pair.teacher, op, slot));
      co_await app.foreground().spawn([this, op] { return synced(op); });
      // fmt::runtime moves the format check to run time, so a malformed kSyncStepLine would throw
      // here instead of failing to compile.
      result(waits, fmt::format(fmt::runtime(text_check::kSyncStepLine), op));
    }
    result(waits, text_check::kSyncLine);

    // Comes after the sync line, because the refused text leaves the teacher's room with a failed
    // save until the discard below.
    const scene::Id id = ok(text_check::insert_oversized_text(app, window, pair.teacher));
    co_await app.foreground().spawn([this] { return refused(); });
    ok(text_check::leave_asks_then_discard(app, window, pair.teacher, id));
    check_support::require(ok(peer_lacks_text(app, window, pair.student, id)),
                           "the student's board showed the refused text");
    result(waits, text_check::kRefusedLine);
  }
};

}  // namespace

bool text_scene_selected() {
  // Presence alone counts: the variable set to an empty string or to 0 still selects the scene.
  return std::getenv("WEXA_TEXT_SCENE_TEST") != nullptr;
}

gui::Task<void> run_text_scene_checks(gui::App& app, gui::AnyWindowHandle window,
                                      gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                      const RoomPair& pair) {
  // The pair is copied into the Run, so the caller's may go away while the task runs; app and
  // waits are references and must stay.
  auto run = std::make_shared<Run>(Run{app, window, std::move(root), waits, pair});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
