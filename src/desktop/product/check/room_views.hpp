#pragma once
// The product window's checks that compare two rooms: each room shown in the window and drawn
// once before anything of it is read.
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

// The room becomes the window's class, then one whole frame is drawn at once.
std::expected<void, std::string> show_and_draw(gui::App& app, gui::AnyWindowHandle window,
                                               const gui::Entity<ProductRoot>& root,
                                               const gui::Entity<ClassView>& room);

}  // namespace product::check
