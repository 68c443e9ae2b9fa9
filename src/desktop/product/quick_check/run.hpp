#pragma once
// The quick class's whole life in one product window, teacher and guest one after the other:
// the class opens with its link copied, the link offers the seat, a guest takes it and the name
// is kept, the teacher comes back to the same class, and once ended the link says so. A failed
// expectation throws the check's failure; the guest-name file is given back on every way out.
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::quick_check {

inline constexpr std::string_view kQuickClassLine =
    "QUICK_CLASS_OK link=true copied=true guest=true seat=true ended=true";

// Signed in as a teacher with a studio and no class open; leaves it so, the join form closed.
gui::Task<void> run_quick_class_check(gui::App& app, gui::AnyWindowHandle window,
                                      gui::Entity<ProductRoot> root, check_support::Waits& waits);

}  // namespace product::quick_check
