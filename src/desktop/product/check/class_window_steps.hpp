#pragma once
// The product check's steps around the product window's own class window and its lesson list: a
// lesson another client scheduled listed by the window's own refresh, a class entered in a window
// of its own (the application then has one window more), the home page kept meanwhile, and the
// window and the class gone once it is left. Each runs inside one update of the window ("window
// not found" once it is gone); the reading steps but the list's draw a frame first.
#include <cstddef>
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

// A loaded lesson is titled exactly "别处新排的课"; false before the studio data has loaded.
bool lesson_from_elsewhere_listed(const ProductRoot& root);
std::expected<bool, std::string> lesson_from_elsewhere_listed(gui::App& app,
                                                              gui::AnyWindowHandle window,
                                                              const gui::Entity<ProductRoot>& root);

// Own-window mode on, any class shown put away, the lesson entered as its teacher.
std::expected<void, std::string> enter_lesson_in_own_window(gui::App& app,
                                                            gui::AnyWindowHandle window,
                                                            const gui::Entity<ProductRoot>& root,
                                                            const control::Lesson& lesson);
// The root holds a class window and its class, and the application `windows` + 1 windows.
bool class_window_opened(const ProductRoot& root, std::size_t windows, std::size_t open_now);
std::expected<bool, std::string> class_window_opened(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root,
                                                     std::size_t windows);
// The root still holds its studio data.
std::expected<bool, std::string> home_kept(gui::App& app, gui::AnyWindowHandle window,
                                           const gui::Entity<ProductRoot>& root);
// Neither a class window nor a class, and the application back to `windows` windows.
bool class_window_closed(const ProductRoot& root, std::size_t windows, std::size_t open_now);
std::expected<bool, std::string> class_window_closed(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root,
                                                     std::size_t windows);
std::expected<void, std::string> end_own_window_mode(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root);

}  // namespace product::check
