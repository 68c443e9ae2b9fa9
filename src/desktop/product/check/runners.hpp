#pragma once
// The product window's own checks as the start flags ask for them, each started once on the
// foreground executor with the window's root: the sign-in screen's ten states
// ("--login-ui-smoke") and the teacher's day ("--product-ui-smoke").
#include <string>
#include <string_view>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/product_ui_check.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr std::string_view kLoginUiLine =
    "LOGIN_UI_OK standalone=true states=10 validation=true password_privacy=true no_network=true";

// Steps 0 to 9, 120 ms after each, then the line and the quit; a failure ends through `end`.
void run_login_ui_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                        check_support::Ending end = check_support::end_process());

// Starts the checks among `arguments` that this window runs; the teacher's day with the quick
// class's check the program hands in.
void start_product_checks(const std::vector<std::string>& arguments, gui::AnyWindowHandle window,
                          const gui::Entity<ProductRoot>& root, gui::App& app,
                          QuickClassCheck quick_class);

}  // namespace product::check
