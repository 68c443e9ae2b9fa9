/*
 * Drives a live class and judges it from outside: it passes numbered actions to the open room,
 * tells whether the teacher's class has started properly, and compares the boards of two rooms.
 * State is read from each room's live document inside an update of the window. Two kinds of bad
 * outcome are kept apart: an error is returned when the window or class cannot be reached, while a
 * broken expectation ends the check through `fail`.
 */
#include "desktop/product/check/room_steps.hpp"

#include <fmt/format.h>

#include <optional>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/room_checks/room_action.hpp"

namespace product::check {

namespace {

using model::preparation::LessonStage;

// The value of an update that has nothing to answer.
struct Done {};

std::string placement_text(const model::board::Placement& p) {
  return fmt::format("Placement {{ x: {}, y: {}, width: {}, height: {}, z_index: {} }}", p.x, p.y,
                     p.width, p.height, p.z_index);
}

model::board::Placement first_placement(const gui::App& app, const Room& room) {
  const auto listed = app.read(app.read(room).live_document).replica.listed_objects();
  // Calling front() on an empty list would be undefined, so a board without objects ends the check
  // here.
  if (listed.empty()) check_support::fail("index out of bounds: the len is 0 but the index is 0");
  return listed.front().placement;
}

}  // namespace

// The board keeps the pinned version's content, not its id: once it has loaded, the version is
// the course's newest preparation, the one the class pins by itself.
std::optional<std::string> pinned_preparation(const cloud_scene::CloudScene& board) {
  // Three answers: none when the lesson pins neither items nor stages, an empty string when
  // something is pinned but no preparation is listed, otherwise the newest preparation. Only the
  // last can count as ready in teacher_stages_ready.
  if (board.lesson.pinned_items.empty() && board.lesson.pinned_stages.empty()) return std::nullopt;
  return cloud_scene::newest_preparation(board.lesson.preparations).value_or(std::string());
}

std::expected<void, std::string> run_room_action(gui::App& app, gui::AnyWindowHandle window,
                                                 const gui::Entity<ProductRoot>& root,
                                                 std::uint64_t code) {
  const auto room = app.read(root).classroom;
  // With no class open there is nothing to act on, and the caller gets an error instead of a
  // dereferenced empty handle.
  if (!room) return std::unexpected(std::string(check_support::kNoneUnwrapped));
  return room_checks::run_room_action(app, window, *room, code);
}

std::expected<bool, std::string> teacher_stages_ready(gui::App& app, gui::AnyWindowHandle window,
                                                      const Room& teacher) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    w.draw(a);
    const cloud_scene::CloudScene& board = a.read(a.read(teacher).live_document);
    const auto pinned = pinned_preparation(board);
    // Ends the check instead of answering false, which a caller could take for "not ready yet" and
    // go on waiting.
    if (!board.lesson.stage_tracking) check_support::fail("the teacher's class keeps no steps");
    // Not pinned yet is not ready: the class pins its newest preparation by itself.
    return pinned && board.lesson.stage_since.has_value() &&
           board.lesson.stage == LessonStage::warmup && !pinned->empty() &&
           !board.lesson.preparation_busy;
  });
}

std::expected<void, std::string> assert_rejoined_placement(gui::App& app,
                                                           gui::AnyWindowHandle window,
                                                           const Room& teacher,
                                                           const Room& rejoined) {
  auto done = in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    // Both placements are read in the same update, so no change can land on one board between the
    // two reads.
    const model::board::Placement left = first_placement(a, teacher);
    const model::board::Placement right = first_placement(a, rejoined);
    if (!(left == right))
      check_support::fail(fmt::format(
          "assertion `left == right` failed: rejoined board did not restore saved placement\n"
          "  left: {}\n right: {}",
          placement_text(left), placement_text(right)));
    return Done{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace product::check
