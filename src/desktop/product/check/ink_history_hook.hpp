#pragma once
// The product check's own-stroke history and student ink scenario, run after the board's
// teacher stroke: the teacher's strokes through ten history steps, then the student granted the
// pen draws, works his own stroke through the same steps, cannot remove the teacher's, and
// loses the pen when the grant is taken back.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/student_room_check.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/room_checks/ink_history_check.hpp"

namespace product::check {

inline constexpr std::string_view kInkUiLine =
    "INK_UI_OK immediate=true teacher_student=true ownership=true resize=true revoke=true";

// The grant is taken back only on an explicit "canWriteBoard" false: a record that lost the key
// may be one read before the grant reached it.
bool board_write_revoked(const base::json::Json& participant);

// Both rooms drawn; the step has reached both (see `ink_history_check::step_converged`).
std::expected<bool, std::string> ink_step_converged(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ProductRoot>& root,
                                                    const gui::Entity<ClassView>& acting,
                                                    const gui::Entity<ClassView>& other,
                                                    std::uint64_t recorded,
                                                    std::size_t starting_strokes, bool removed);

// The ten history steps on `author`'s strokes, each to convergence on `peer`; the step lines and
// the history's result line.
gui::Task<void> run_ink_history(gui::App& app, gui::AnyWindowHandle window,
                                gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                gui::Entity<ClassView> author, gui::Entity<ClassView> peer);

// The whole scenario, ending with `kInkUiLine`.
gui::Task<void> run_ink_history_and_student_ink(gui::App& app, gui::AnyWindowHandle window,
                                                gui::Entity<ProductRoot> root,
                                                check_support::Waits& waits, const RoomPair& pair);

}  // namespace product::check
