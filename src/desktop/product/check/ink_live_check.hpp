#pragma once
// The live ink scenario of the two-process media check: both roles draw one stroke at once and
// each must paint the other's stroke from its live-ink messages while the pen is still down;
// after the pen is up the previews give way to the two durable strokes.
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"

namespace product::check::ink_live_check {

using Room = gui::Entity<ClassView>;

inline constexpr std::uint64_t kStrokeMoves = 50;
inline constexpr const char* kInkLiveLine =
    "CLASSROOM_INK_LIVE_OK rtc_packets=true painted_before_mouse_up=true both_roles=true "
    "durable_handoff=true";

// What a stroke's poll reads: the peers' stroke packets taken in, the previews on the board,
// the board's paints of previews in progress, and the ink objects on the board.
struct InkCounters {
  std::uint64_t received = 0;
  std::uint64_t preview = 0;
  std::uint64_t painted = 0;
  std::uint64_t durable = 0;
  friend bool operator==(const InkCounters&, const InkCounters&) = default;
};
// "(received, preview, painted, durable)".
std::string counters_text(const InkCounters& c);

// The polls of one stroke: whether the peer's preview was painted while no ink was durable yet
// (more than 3 messages received and painted, more than 0 on a slow host), the last counters and
// the peak of each.
struct StrokeWatch {
  bool slow_host = false;
  bool painted_before_mouse_up = false;
  InkCounters last;
  InkCounters peak;
  void observe(const InkCounters& c);
};
std::string not_painted_sentence(const StrokeWatch& watch, std::uint64_t loop_ms,
                                 std::uint64_t polls);
// After the pen is up: no preview left and both strokes durable.
bool handed_over(const InkCounters& c);

std::expected<InkCounters, std::string> ink_counters(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room);
// The test stroke's step (0 pen down, 1 to 50 moves, above 50 pen up), then the counters.
std::expected<InkCounters, std::string> stroke_step(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room, std::uint64_t step);
std::expected<std::uint64_t, std::string> poll_count(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room);
std::expected<std::string, std::string> describe(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room);

// The scenario; `teacher` names the role word of its barrier files.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, bool teacher);

}  // namespace product::check::ink_live_check
