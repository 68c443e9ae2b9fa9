#pragma once
// The board view scenario of the two-process media check: the student's board follows the
// teacher's view through page jumps, scrolling, zooming, a larger teacher window and a smaller
// and then larger student window; a following student cannot move its camera; a follower that
// lost its view state comes back to the followed place. The teacher publishes each settled view
// as "view-{step}.json" in the barrier folder and both sides judge their board against it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/scene/model.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::board_view_check {

using Room = gui::Entity<room::RoomView>;
using scene::Viewport;

// What the board shows, in board units: (−pan ÷ zoom, view size ÷ zoom).
Viewport visible_viewport(const scene::SceneModel& model);

// The compact JSON object {"x","y","width","height"} the teacher writes.
std::string viewport_text(const Viewport& v);
// The teacher's view of a file's content: none unless it is one JSON object holding the four
// finite numbers (a torn or half-written file reads as none).
std::optional<Viewport> parse_viewport(std::string_view text);
std::optional<Viewport> read_viewport_file(const std::filesystem::path& path);

// Whether a board showing `shown` has reached the published view: the room's shared
// "viewport"."view" must hold the same four numbers first; the teacher then matches exactly, a
// student contains the view within 0.5 units on every side and centres it within 0.5.
bool follow_converged(const std::optional<Viewport>& published, const base::json::Json& scene,
                      const Viewport& shown, bool teacher);

// One step's teacher action and the student's window changes (window pixels).
inline constexpr int kStudentWidth = 960, kStudentHeight = 680;
inline constexpr int kGrownWidth = 1180, kGrownHeight = 760;
inline constexpr int kTeacherWidth = 1600, kTeacherHeight = 1000;
inline constexpr int kSteps = 6;

std::expected<void, std::string> teacher_step(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room, int step);
std::expected<Viewport, std::string> settled_rect(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room);
std::expected<float, std::string> board_width(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room);
// Forces a frame; the call must be up ("scroll stopped RTC"); then follow_converged.
std::expected<bool, std::string> probe_follow(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room,
                                              const std::optional<Viewport>& published,
                                              bool teacher);
// The student's attempts to move its view; any change fails "a student moved its camera".
std::expected<void, std::string> check_camera_locked(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room, int step);
// Forgets the followed view and the room's viewport state, scrolls home, and has the room apply
// the class's view again: the follower must be back more than four pages down.
std::expected<void, std::string> check_restore(gui::App& app, gui::AnyWindowHandle window,
                                               const Room& room);

inline constexpr const char* kBoardViewLine =
    "CLASSROOM_BOARD_VIEW_OK scroll=true page=true zoom=true resize=true follower_resize=true "
    "follower_locked=true restore=true storage_offline=true capture=false";

// The scenario; `role` is the checked role text, which names its barrier files.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::board_view_check
