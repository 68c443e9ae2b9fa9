#pragma once
// Class links from outside the window (the first start's command line, a later start's
// hand-over) taken every 300 ms and opened in the join form.
#include "desktop/gui/gui.hpp"

namespace product {
class ProductRoot;
}

namespace product::quick {

// Ends with the root.
gui::Task<void> join_link_watch(gui::WeakEntity<ProductRoot> root, gui::App& app);

}  // namespace product::quick
