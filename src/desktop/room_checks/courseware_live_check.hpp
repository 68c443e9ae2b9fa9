#pragma once
// The courseware live scenario of the two-process media check: a web courseware on the shared
// board stays in step between the teacher's and the student's client while it is driven live
// (clicks, the grant and the student's pick; animation steps; page turns; literacy marks). Both
// processes run it; the role decides who acts. Every click and every change seen is printed
// with its time, for the bench's follow delay. It inserts nothing: the class holds exactly one
// courseware when it starts.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::courseware_live_check {

using Room = gui::Entity<room::RoomView>;

inline constexpr std::string_view kDefaultLine =
    "CLASSROOM_COURSEWARE_LIVE_OK follow=true grant=true student_commit=true capture=false";
inline constexpr std::string_view kDeckLine =
    "CLASSROOM_COURSEWARE_LIVE_OK deck=true follow=true pages=3 capture=false";

// Milliseconds since the Unix epoch, from the system clock: both processes' lines share it.
std::int64_t timestamp_ms();

// Keeps the window's update loop turning for `count` whole seconds (one empty update every
// 50 ms; at once for 0).
gui::Task<void> pump(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                     std::uint64_t count);
// Meets the peer at "courseware-{step}" in the barrier folder ("WEXA_MEDIA_INK_BARRIER"):
// writes this role's marker and waits up to 40 s for both. Without the folder, a 6 s pump.
gui::Task<void> barrier(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                        std::string role, std::string step);

// The scenario; `role` is the checked role text ("teacher" acts as the teacher).
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::courseware_live_check
