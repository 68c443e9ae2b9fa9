#pragma once
// How the product window's checks reach the root: one update of the window, a failed check as
// a thrown Failed with its English text, "window not found" when the window is gone; and how
// they reach the window's other views.
#include <expected>
#include <optional>
#include <string>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace product::check {

struct Failed {
  std::string text;
};

template <class R, class F>
std::expected<R, std::string> in_window(gui::App& app, gui::AnyWindowHandle window,
                                        const gui::Entity<ProductRoot>& root, F f) {
  std::optional<R> answer;
  std::optional<std::string> failure;
  const auto done = app.update_window(window, [&](gui::Window& w, gui::App& a) {
    a.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      try {
        answer.emplace(f(r, w, cx));
      } catch (const Failed& failed) {
        failure = failed.text;
      }
    });
  });
  if (!done) return std::unexpected(std::string("window not found"));
  if (failure) return std::unexpected(*failure);
  return std::move(*answer);
}

// One update of the window itself, for the steps that act on other views than the root: a
// self-check failure of theirs comes back as its sentence.
template <class R, class F>
std::expected<R, std::string> in_update(gui::App& app, gui::AnyWindowHandle window, F f) {
  return room_checks::window_step<R>(app, window, std::move(f));
}

}  // namespace product::check
