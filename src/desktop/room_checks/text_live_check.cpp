/*
 * Plays a fixed script of nine steps on one text box across two processes: the teacher's side
 * performs each step once through its board and editor, and the student's side polls its own board
 * until the step shows there. Marker files keep the two in turn: the student writes a step's file
 * once the step holds, and the teacher waits for it before acting again. Board work runs inside
 * in_window, which carries check failures out of the window update. The id kept at the commit and
 * the origin taken at the first move poll tie later steps to earlier ones.
 */
#include "desktop/room_checks/text_live_check.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/room_checks/window_step.hpp"
#include "desktop/scene/board.hpp"

namespace room_checks::text_live_check {

namespace {

using namespace std::chrono_literals;
using text_check::LiveText;
using text_check::MarkedBytes;
using workspace::input::TextInput;

constexpr auto kPoll = 50ms;
// Shorter than the peer limit, so a student that does not see a step fails first, with a sentence
// of what it saw, and the general barrier failure comes later.
constexpr std::chrono::seconds kSeenLimit{15};
constexpr std::chrono::seconds kPeerLimit{20};
// Where the teacher opens and reopens the box, and where it grabs the move band: view pixels.
constexpr float kPressX = 220;
constexpr float kPressY = 240;
// The drag's starting point in view pixels; the end point is worked out from it in
// teacher_move_step.
constexpr float kBandX = 400;
constexpr float kBandY = 300;
constexpr std::uint8_t kMoveBand = 0;

// One update of the room's window: a failure inside ends the check with its own sentence, a
// window that is gone comes back as the error.
template <class R, class F>
std::expected<R, std::string> in_window(gui::App& app, gui::AnyWindowHandle window, F f) {
  std::optional<R> answer;
  // The failure is parked here so that it does not unwind through update_window; it is thrown
  // again once the update has returned.
  std::optional<check_support::CheckFailure> failure;
  const auto found = app.update_window(window, [&](gui::Window& w, gui::App& a) {
    try {
      answer.emplace(f(w, a));
    } catch (check_support::CheckFailure& failed) {
      failure = std::move(failed);
    }
  });
  if (!found) return std::unexpected(std::string("window not found"));
  if (failure) throw std::move(*failure);
  // Filled at this point: the window was found, and f either returned a value or left a failure
  // that was thrown above.
  return std::move(*answer);
}

gui::Entity<scene::Board> board_of(const room::RoomView& view, const gui::App& app) {
  return app.read(view.classroom).board;
}

// Null for an object with other content, which the callers use as their test for text.
const scene::TextContent* text_of(const scene::SceneObject& object) {
  return object.as<scene::TextContent>();
}

// Steps that need the open editor act on its input, after the board's own update.
void edit_input(gui::App& app, gui::Window& window, const gui::Entity<scene::Board>& board,
                const std::function<void(TextInput&, gui::Window&, TextInput::Cx&)>& edit) {
  // Fails the check when no editor is open, so a step cannot pass over a missing box in silence.
  const scene::Board& b = app.read(board);
  const auto& editor = check_support::unwrap(b.texts().editor());
  editor.input.update(app, [&](TextInput& input, TextInput::Cx& cx) { edit(input, window, cx); });
}

// The picture is an extra: without a shot folder nothing is captured, and a failed capture or save
// leaves the step's verdict as it is.
void save_composition_shot(gui::Window& window) {
  const auto folder = check_support::shot_folder();
  if (!folder) return;
  const auto capture = native::capture_window_image(window);
  if (capture) (void)check_support::save_png(capture->image, *folder + "/text-live-student.png");
}

}  // namespace

// Both sides build the name here, the student to write the file and the teacher to look for it.
// Step numbers run on from typing to moving, so step 7 gives text-7-student and no two steps share
// a file.
std::string step_file(std::uint32_t step) {
  return fmt::format("text-{}-student", step);
}

void require_call_up(const base::json::Json& status, const char* message) {
  check_support::require_equal(call_session::unsigned_key(status, "phase").value_or(0),
                               std::uint64_t{2}, message);
}

TextLiveExpectation observed(std::span<const LiveTextPreview> previews,
                             std::span<const scene::SceneObject> objects) {
  TextLiveExpectation seen;
  // Only the front preview is looked at; when it holds no text, the live part stays empty.
  if (!previews.empty())
    if (const auto* text = text_of(previews.front().object)) {
      std::optional<MarkedBytes> marked;
      if (const auto& c = previews.front().composing) marked = MarkedBytes{c->start, c->end};
      seen.live = LiveText{text->text, marked};
    }
  for (const auto& object : objects)
    if (const auto* text = text_of(object)) {
      seen.saved = text->text;
      break;
    }
  return seen;
}

// The comparison with the script comes first and covers text, marked range and absence; the checks
// after it add what the script cannot express.
bool typing_step_holds(std::uint32_t step, std::span<const LiveTextPreview> previews,
                       std::span<const scene::SceneObject> objects, std::uint64_t text_paints) {
  if (observed(previews, objects) != text_check::sample_phrase(step)) return false;
  // With no previews, as steps 4 and 6 expect, this loop has nothing to reject.
  for (const auto& preview : previews)
    if (preview.author != kTeacherLabel) return false;
  // Step 1 is the first with characters to show, so having the preview in the data is not enough
  // here: the board must also have counted a live paint.
  if (step == 1 && text_paints == 0) return false;
  // The texts alone would also match if the rewrite were typed into a second box beside the saved
  // one; comparing ids rules that out.
  if (step == 5) {
    const scene::SceneObject* saved = nullptr;
    for (const auto& object : objects)
      if (text_of(object)) {
        saved = &object;
        break;
      }
    // The emptiness tests guard the front() call and the pointer before they are used.
    if (!saved || previews.empty() || previews.front().object.id != saved->id) return false;
  }
  return true;
}

std::optional<PlacedText> first_saved_text(std::span<const scene::SceneObject> objects) {
  for (const auto& object : objects)
    if (const auto* text = text_of(object)) return PlacedText{text->text, object.frame.position};
  return std::nullopt;
}

// Looks at the front preview alone, as observed does, so the typing and move steps judge the same
// box.
std::optional<PlacedText> first_live_text(std::span<const LiveTextPreview> previews) {
  if (previews.empty()) return std::nullopt;
  const auto* text = text_of(previews.front().object);
  if (!text) return std::nullopt;
  return PlacedText{text->text, previews.front().object.frame.position};
}

// The difference must stay below half a unit on each axis: for a target x of 320, 320.4 passes and
// 320.5 does not. A NaN coordinate fails.
bool at_target(scene::Vec2 at, scene::Vec2 target) {
  return std::fabs(at.x - target.x) < 0.5f && std::fabs(at.y - target.y) < 0.5f;
}

// For a box saved at (200, 200) and an offset of (120, 60) the target is (320, 260). Step 7 needs
// the preview there while the saved box is still away from it, which proves the move showed before
// it was saved. Step 8 looks at the saved box alone and ignores any preview.
bool move_step_holds(std::uint32_t step, const std::optional<PlacedText>& saved,
                     const std::optional<PlacedText>& live, scene::Vec2 target) {
  constexpr const char* kRewritten = "改一下";
  const bool saved_right = saved && saved->text == kRewritten;
  if (step == kLastMoveStep) return saved_right && at_target(saved->at, target);
  return live && live->text == kRewritten && at_target(live->at, target) && saved_right &&
         !at_target(saved->at, target);
}

std::string placed_debug(const std::optional<PlacedText>& placed) {
  if (!placed) return "none";
  return fmt::format("{:?} at ({}, {})", placed->text, placed->at.x, placed->at.y);
}

// Each case makes the change that sample_phrase describes under the same number, so the two
// switches must be altered together. Steps 1 to 4 work on the editor opened at step 0, and step 6
// on the one reopened at step 5.
std::expected<void, std::string> teacher_step(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room, std::uint32_t step,
                                              std::optional<scene::Id>& kept) {
  auto done = in_window<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    const auto board = board_of(a.read(room), a);
    switch (step) {
      case 0:
        board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
          b.model.set_tool(scene::Tool::Text);
          // No id is passed, unlike at step 5, where the kept id reopens the committed box.
          b.texts().tool_press(b, kPressX, kPressY, std::nullopt, w, cx);
          cx.notify();
        });
        break;
      case 1:
        edit_input(a, w, board,
                   [](TextInput& t, gui::Window&, TextInput::Cx& cx) { t.set_text("你好", cx); });
        break;
      case 2:
        edit_input(a, w, board, [](TextInput& t, gui::Window& win, TextInput::Cx& cx) {
          // The range counts UTF-16 units, not bytes: the three letters are three units, so 3..3
          // is the empty range at their end. The student sees the composition as bytes 6..9.
          t.replace_and_mark_text_in_range(std::nullopt, "shi", gui::Utf16Range{3, 3}, win, cx);
        });
        break;
      case 3:
        edit_input(a, w, board, [](TextInput& t, gui::Window& win, TextInput::Cx& cx) {
          // The committed characters take the place of the composition: the student must then see
          // 你好世界, with no letters left and no marked range.
          t.replace_text_in_range(std::nullopt, "世界", win, cx);
        });
        break;
      case 4:
      case 6:
        board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
          // Checked before finish, so that a step without an open editor fails here and not later
          // as a wait for the student.
          check_support::unwrap(b.texts().editor());
          b.texts().finish(b, cx);
          // Taken after finish and only at step 4; steps 5 and 7 need this id to open the same box
          // again.
          if (step == 4) kept = b.model.picked;
          cx.notify();
        });
        break;
      case 5:
        board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
          b.texts().tool_press(b, kPressX, kPressY, check_support::unwrap(kept), w, cx);
          cx.notify();
        });
        // Runs after the board update above has returned, because it looks up the editor which
        // that press opened.
        edit_input(a, w, board,
                   [](TextInput& t, gui::Window&, TextInput::Cx& cx) { t.set_text("改一下", cx); });
        break;
      default:
        break;
    }
    // in_window needs a value to hand back, and the callers only tell success from error.
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// Step 7 reopens the kept box and drags it but leaves the editor open, so the new place is only
// live; step 8 finishes the edit, which saves it.
std::expected<void, std::string> teacher_move_step(gui::App& app, gui::AnyWindowHandle window,
                                                   const Room& room, std::uint32_t step,
                                                   const std::optional<scene::Id>& kept) {
  auto done = in_window<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    const auto board = board_of(a.read(room), a);
    board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
      if (step == kLastMoveStep) {
        check_support::unwrap(b.texts().editor());
        b.texts().finish(b, cx);
      } else {
        b.texts().tool_press(b, kPressX, kPressY, check_support::unwrap(kept), w, cx);
        check_support::unwrap(b.texts().editor());
        b.texts().start_band_drag(b, false, kMoveBand, kBandX, kBandY, cx);
        // The offset is in board units and the drag in view pixels, so it is scaled by the zoom:
        // at zoom 2 the drag runs from (400, 300) to (640, 420). The student's target therefore
        // does not depend on the teacher's zoom.
        const float zoom = b.model.zoom;
        const gui::Point to{kBandX + kMoveOffset.x * zoom, kBandY + kMoveOffset.y * zoom};
        (void)b.texts().drag_band(b, {to, gui::MouseButton::Left, {}}, cx);
        (void)b.texts().release(b, {to, gui::MouseButton::Left, {}, 1}, w, cx);
      }
      cx.notify();
    });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<bool, std::string> text_step(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room, bool teacher,
                                           const std::filesystem::path& folder, std::uint32_t step,
                                           gui::TimePoint started) {
  return in_window<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    // Comes before the board is read, so that the paint count used below can include this frame.
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    // Tested at each poll on both sides, so a dropped call ends the check at once and is not
    // reported as a missing text.
    require_call_up(a.read(view.media).status, "typing stopped RTC");
    // The teacher judges nothing on its own board; its time limit is the one in run.
    if (teacher) return check_support::file_present(folder / step_file(step));
    const scene::Board& b = a.read(board_of(view, a));
    const auto& previews = b.previews().texts;
    const auto& objects = b.model.doc.objects.items();
    const bool holds = typing_step_holds(step, previews, objects, b.counts().live_paints);
    // Polling of a step ends once it holds, so this is taken once, while the composition is still
    // on the board.
    if (holds && step == 2) save_composition_shot(w);
    // Tested whether or not the step holds, so a step first seen after the limit still fails.
    if (check_support::limit_reached(started, a.foreground().now(), kSeenLimit))
      check_support::fail(fmt::format("text live step {}: saw {}, expected {}", step,
                                      text_check::debug_text(observed(previews, objects)),
                                      text_check::debug_text(text_check::sample_phrase(step))));
    return holds;
  });
}

std::expected<bool, std::string> move_step(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room, bool teacher,
                                           const std::filesystem::path& folder, std::uint32_t step,
                                           std::optional<scene::Vec2>& origin, scene::Vec2 offset,
                                           gui::TimePoint started) {
  return in_window<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    require_call_up(a.read(view.media).status, "moving the box stopped RTC");
    if (teacher) return check_support::file_present(folder / step_file(step));
    const scene::Board& b = a.read(board_of(view, a));
    const auto saved = first_saved_text(b.model.doc.objects.items());
    // Set at the first poll of step 7 and then left alone. The teacher saves the move only after
    // the student's file for step 7 exists, so this is the place before the move. Reading it again
    // at step 8 would add the offset to the moved box and set a target it never reaches.
    if (!origin) origin = saved ? saved->at : scene::Vec2{0, 0};
    const scene::Vec2 target{origin->x + offset.x, origin->y + offset.y};
    const auto live = first_live_text(b.previews().texts);
    const bool holds = move_step_holds(step, saved, live, target);
    if (check_support::limit_reached(started, a.foreground().now(), kSeenLimit))
      check_support::fail(fmt::format("text move step {}: saw {} and {}, wanted ({}, {})", step,
                                      placed_debug(saved), placed_debug(live), target.x, target.y));
    return holds;
  });
}

// The task holds app and waits by reference, so both must outlive it; room and role are moved into
// it.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn(
      [&app, &waits, window, room = std::move(room), role = std::move(role)]() -> gui::Task<void> {
        // Any other role text takes the student's part.
        const bool teacher = role == "teacher";
        const std::filesystem::path folder = check_support::barrier_folder();
        // Both outlive the single step: kept serves the teacher's side, origin the student's.
        std::optional<scene::Id> kept;
        std::optional<scene::Vec2> origin;
        for (std::uint32_t step = 0; step <= kLastMoveStep; ++step) {
          // Steps 0 to 6 type and steps 7 and 8 move; the action and the poll must choose by the
          // same flag.
          const bool moving = step > kLastTypingStep;
          if (teacher)
            step_answer(moving ? teacher_move_step(app, window, room, step, kept)
                               : teacher_step(app, window, room, step, kept));
          // Taken after the teacher's action and anew for each step, so time spent on one step
          // does not shorten the next.
          const gui::TimePoint started = app.foreground().now();
          for (;;) {
            co_await waits.pause(kPoll);
            const bool done =
                step_answer(moving ? move_step(app, window, room, teacher, folder, step, origin,
                                               kMoveOffset, started)
                                   : text_step(app, window, room, teacher, folder, step, started));
            if (done) break;
            // In effect the teacher's limit, since the student's own poll fails five seconds
            // earlier.
            if (check_support::limit_reached(started, app.foreground().now(), kPeerLimit))
              check_support::fail(
                  fmt::format("text {} step {} peer barrier", moving ? "move" : "live", step));
          }
          // Written only once the step holds. This releases the teacher to change the box again,
          // so it must not come before the student's last look at the step.
          if (!teacher) check_support::write_marker(folder / step_file(step), "ok");
          check_support::write_line(fmt::format("TEXT_LIVE_STEP_OK {}", step),
                                    check_support::Stream::standard_output);
        }
        // Reached only when all nine steps have ended on this side, since a failed check leaves
        // the loop by an exception.
        check_support::write_line(kTextLiveLine, check_support::Stream::standard_output);
      });
}

}  // namespace room_checks::text_live_check
