#pragma once
// What every step of the family check works through: the product window's root read or changed
// inside one window update, the 50 ms settle tick, bounded waits on the root's own state,
// screenshots and the website-page step. Each operation that takes time returns a task already
// started on the foreground executor; a failure is thrown as `check_support::CheckFailure`.
// They take views and references: the compiler's coroutines may destroy a temporary of the
// awaiting expression twice, so callers name what they pass.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::family_check {

// The condition a wait tests once the root is idle and shows no failure.
using Condition = std::function<bool(ProductRoot&, gui::App&)>;

inline constexpr int kWaitTicks = 400;
inline constexpr int kSiteTicks = 300;

class Harness {
 public:
  Harness(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
          check_support::Waits& waits)
      : app_(app), window_(window), root_(std::move(root)), waits_(waits) {}

  gui::App& app() { return app_; }

  // f(ProductRoot&, gui::Window&, ProductRoot::Cx&) inside one update of the window; its failure
  // comes out of the update as a value and is thrown again here.
  template <class F>
  auto with_root(F f) {
    using R = std::invoke_result_t<F, ProductRoot&, gui::Window&, ProductRoot::Cx&>;
    auto outcome = app_.update_window(window_, [&](gui::Window& w, gui::App& a) {
      return a.update(root_, [&](ProductRoot& r, ProductRoot::Cx& cx) {
        return check_support::caught([&] { return f(r, w, cx); });
      });
    });
    return check_support::thrown_again<R>(check_support::unwrap(std::move(outcome)));
  }
  // f(gui::Window&) inside one update of the window.
  template <class F>
  auto with_window(F f) {
    return check_support::unwrap(
        app_.update_window(window_, [&](gui::Window& w, gui::App&) { return f(w); }));
  }

  // n ticks of 50 ms, each followed by a refresh of the window.
  gui::Task<void> settle(int ticks);
  // At most 400 ticks: busy is not yet, a failure status ends the check with the label and the
  // status, else the condition; "family UI: {label} timeout" after the last tick.
  gui::Task<void> wait_for(std::string_view label, const Condition& condition);
  // Settles 8 ticks, then saves "desktop-{name}" when shots are asked for.
  gui::Task<void> shot(std::string_view name);
  // Waits up to 300 ticks for the hosted site page, prints its FAMILY_SITE line, settles 40 ticks
  // and takes the shot of the same name.
  gui::Task<void> site_step(std::string_view name);
  // The site bar's ‹ 返回, with what the route it comes back to shows reloaded.
  void go_back();
  // Milliseconds since a settle tick first saw the window drawn; none before that.
  std::optional<double> ms_since_first_frame() const;

 private:
  gui::App& app_;
  gui::AnyWindowHandle window_;
  gui::Entity<ProductRoot> root_;
  check_support::Waits& waits_;
  std::optional<gui::TimePoint> first_frame_;
};

// The root holds a signed-in account and that account's own profile, loaded.
bool own_profile_loaded(ProductRoot& root, gui::App& app);

// "assertion `left == right` failed: {message} (left: {left}, right: {right})".
[[noreturn]] void unequal(std::string_view message, std::string_view left, std::string_view right);

}  // namespace product::family_check
