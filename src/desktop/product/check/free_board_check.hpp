#pragma once
// The free board as a teacher uses it: a one-seat class without a call that shows what was sent
// onto it, keeps it when left as it is, is listed nowhere, and opens empty once cleared. Run
// right after the free board was opened and settled; a failed expectation throws the check's
// failure.
#include <optional>
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr std::string_view kFreeBoardLine =
    "FREE_BOARD_OK solo=true hidden=true send=true keep=true clear=true";

// One seat, no call joined or asked for, and no call picture on its board.
bool free_board_is_quiet(const ClassView& view, const gui::App& app);
// The objects on the open class's shared board that are not call pictures; none without a class.
std::optional<std::size_t> free_board_object_count(const ProductRoot& root, const gui::App& app);

gui::Task<void> run_free_board_check(gui::App& app, gui::AnyWindowHandle window,
                                     gui::Entity<ProductRoot> root, check_support::Waits& waits);

}  // namespace product::check
