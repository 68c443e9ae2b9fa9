#pragma once
// The scenarios that hang on the board scene steps: what a scenario is handed, when it runs, and
// the one table of them that the board scene loop walks. A new scenario is one row of
// `board_scene_hooks()` (board_scene_hooks.cpp): the step code it belongs to, whether it runs
// before the step is performed or after both rooms showed the step's effect, and its function.
// Rows of one step run in table order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/board_scene_lists.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

// One step of the board scene loop as its scenarios see it. The loop owns it for the whole
// list; a scenario may change the pair (a rejoin gives a new student room view) and the press
// reading it takes before a step.
struct SceneStep {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  RoomPair& pair;
  const SceneEnvironment& env;
  const SceneList& list;
  std::optional<std::string> shot_dir;  // the courseware pictures' folder
  std::uint64_t step = 0;
  bool page_step = false;           // steps 61 and 65
  std::uint64_t imports = 0;        // the student's material count before step 50
  std::uint64_t press_counter = 0;  // the teacher board's presses before the step
  bool rejoin_restored = false;     // the rejoined student saw the board (and deck) as it was
};

enum class HookMoment {
  before_list,  // once, before the first step (the step code is not looked at)
  before_step,  // before the step is performed on the teacher's room
  after_step,   // after both rooms showed its effect, before its step line
};

// A scenario: it returns its task already started on the foreground executor (as
// `app.foreground().spawn(...)` gives it), which the loop awaits; its failure ends the check.
using SceneHook = gui::Task<void> (*)(SceneStep& step);

inline constexpr std::uint64_t kEveryStep = UINT64_MAX;

struct SceneHookRow {
  HookMoment moment;
  std::uint64_t step;  // kEveryStep: every step of the list
  SceneHook run;
};

std::span<const SceneHookRow> board_scene_hooks();

}  // namespace product::check
