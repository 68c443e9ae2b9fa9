#pragma once
// The product window the bench's parts measure: 1300 x 900, the root made as the product check
// makes it (no connection at start).
#include <utility>

#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product_bench {

inline std::pair<gui::WindowHandle<product::ProductRoot>, gui::Entity<product::ProductRoot>>
open_product_window(gui::App& app) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  gui::Entity<product::ProductRoot> root;
  auto window = app.open_window<product::ProductRoot>(options, [&](gui::Window&, gui::App& a) {
    root = a.new_entity<product::ProductRoot>([](product::ProductRoot::Cx& cx) {
      return product::ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
    });
    return root;
  });
  return {window, root};
}

}  // namespace product_bench
