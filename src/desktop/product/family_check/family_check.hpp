#pragma once
// The family check ("--family-ui-smoke"): the real product window, signed in through the
// development identities, walked through a student's pages and a teacher's, with one line per
// observation and "FAMILY_UI_OK student=true pages=true empty=true teacher=true" at the end.
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::family_check {

// Starts the check as one detached task on the foreground executor. While it runs, the window's
// address opener records what it is given and opens nothing.
void run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root);

}  // namespace product::family_check
