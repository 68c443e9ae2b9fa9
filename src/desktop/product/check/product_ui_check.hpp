#pragma once
// The product window's end-to-end check of a teacher's day: the 23 product steps against a
// development service, each settled and reported by its line, and the checks hung on them (the
// home page, the free board, the quick class, the menus, the pictures). A failure ends the run
// through `end` with its sentence; a passing run quits.
#include <functional>
#include <string>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr int kStepSettleTries = 400;

// The quick class's check, which lives beside its probes; the program hands it in.
using QuickClassCheck = std::function<gui::Task<void>(
    gui::App&, gui::AnyWindowHandle, gui::Entity<ProductRoot>, check_support::Waits&)>;

// The steps and their hooks, as one task of a running check.
gui::Task<void> product_ui_steps(gui::App& app, gui::AnyWindowHandle window,
                                 gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                 QuickClassCheck quick_class);

void run_product_ui_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                          QuickClassCheck quick_class,
                          check_support::Ending end = check_support::end_process());

}  // namespace product::check
