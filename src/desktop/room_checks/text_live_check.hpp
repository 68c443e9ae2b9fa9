#pragma once
// The live text scenario of the two-process media check: the teacher types a box on the shared
// board in small steps (typing, an input-method composition, the commit, a rewrite, a move) and
// the student proves after each one that its board showed the box live, before it was saved,
// with the teacher's label, and then the saved box at its place. The call stays up throughout.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/base/json.hpp"
#include "core/scene/object.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/text_check.hpp"
#include "desktop/scene/live/previews.hpp"

namespace room_checks::text_live_check {

using Room = gui::Entity<room::RoomView>;
using scene::live::LiveTextPreview;
using text_check::TextLiveExpectation;

inline constexpr std::uint32_t kLastTypingStep = 6;
inline constexpr std::uint32_t kLastMoveStep = 8;
inline constexpr scene::Vec2 kMoveOffset{120, 60};
inline constexpr const char* kTeacherLabel = "老师";
inline constexpr const char* kTextLiveLine =
    "CLASSROOM_TEXT_LIVE_OK typing=true composition=true commit=true edit=true move_live=true "
    "move_saved=true";

// The barrier file the student writes once it has seen the step.
std::string step_file(std::uint32_t step);

// The call is connected ("phase" the unsigned integer 2); the equality assertion with `message`
// and the phase found (0 when missing or not an unsigned integer) otherwise.
void require_call_up(const base::json::Json& status, const char* message);

// What a board shows of the box: the first preview holding text (its text and marked range) and
// the first saved text object in the board's order.
TextLiveExpectation observed(std::span<const LiveTextPreview> previews,
                             std::span<const scene::SceneObject> objects);
// The student's verdict on a typing step, the screenshot left aside: the observation equals the
// step's expectation, every preview is the teacher's, step 1 was painted (`text_paints` above 0)
// and step 5 edits the saved box itself (the first preview has the saved text's id).
bool typing_step_holds(std::uint32_t step, std::span<const LiveTextPreview> previews,
                       std::span<const scene::SceneObject> objects, std::uint64_t text_paints);

struct PlacedText {
  std::string text;
  scene::Vec2 at;
  friend bool operator==(const PlacedText&, const PlacedText&) = default;
};
std::optional<PlacedText> first_saved_text(std::span<const scene::SceneObject> objects);
std::optional<PlacedText> first_live_text(std::span<const LiveTextPreview> previews);
// Within 0.5 board units on both axes, strictly.
bool at_target(scene::Vec2 at, scene::Vec2 target);
// Step 7: the preview is at the target while the saved box is not yet; step 8: the saved box is.
bool move_step_holds(std::uint32_t step, const std::optional<PlacedText>& saved,
                     const std::optional<PlacedText>& live, scene::Vec2 target);
std::string placed_debug(const std::optional<PlacedText>& placed);

// The teacher's action of a step, in one update of the room's board; `kept` is the id of the
// committed box (set at step 4). A step that needs the open editor fails without one.
std::expected<void, std::string> teacher_step(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room, std::uint32_t step,
                                              std::optional<scene::Id>& kept);
std::expected<void, std::string> teacher_move_step(gui::App& app, gui::AnyWindowHandle window,
                                                   const Room& room, std::uint32_t step,
                                                   const std::optional<scene::Id>& kept);

// One poll of a step, after a forced frame: the teacher's side is done once the student's file
// exists; the student's once its board shows the step, and it fails 15 s after `started`.
std::expected<bool, std::string> text_step(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room, bool teacher,
                                           const std::filesystem::path& folder, std::uint32_t step,
                                           gui::TimePoint started);
// `origin`: the saved box's place at the student's first move poll, kept for both move steps.
std::expected<bool, std::string> move_step(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room, bool teacher,
                                           const std::filesystem::path& folder, std::uint32_t step,
                                           std::optional<scene::Vec2>& origin, scene::Vec2 offset,
                                           gui::TimePoint started);

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::text_live_check
