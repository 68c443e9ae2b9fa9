#pragma once
// The product check's board scene: with both room views of the class open, the list of numbered
// scene steps the environment chooses, each performed on the teacher's room, waited for until
// both rooms show its effect, followed by its scenarios and its step line; then the board result
// lines. Nothing with "WEXA_TEXT_SCENE_TEST", whose scenarios go elsewhere.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr int kSceneConvergeTries = 300;  // 50 ms apart
inline constexpr std::uint64_t kSettledStep = 30;
inline constexpr gui::Duration kSettledStepPause = std::chrono::seconds(20);

std::string scene_step_line(std::uint64_t step);
std::string scene_not_converged(std::uint64_t step);

gui::Task<void> run_board_scene_checks(gui::App& app, gui::AnyWindowHandle window,
                                       gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                       RoomPair& pair);

}  // namespace product::check
