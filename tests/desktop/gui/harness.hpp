/*
 * Opens a window whose root view takes its tree from a function the test supplies, and draws it
 * once before the constructor returns, so that function must be ready to run, and what it captures
 * initialised, by then.
 */
#pragma once
// A window whose root view renders whatever the test gives it.
#include <functional>

#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"

namespace gui::testing {

struct Root {
  std::function<AnyElement(Window&, Context<Root>&)> build;
  int renders = 0;
  AnyElement render(Window& w, Context<Root>& cx) {
    ++renders;
    return build(w, cx);
  }
};

struct Harness {
  explicit Harness(std::function<AnyElement(Window&, Context<Root>&)> build, Size size = {400, 300},
                   bool manual_clock = true)
      : app({.manual_clock = manual_clock}) {
    WindowOptions o;
    o.size = size;
    o.title = "test";
    handle = app.open_window<Root>(o, [&](Window&, App& a) {
      root = a.new_entity<Root>(Root{std::move(build)});
      return root;
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  // Declared first so that it is destroyed last, after the handles and the driver that refer to
  // it.
  App app;
  Entity<Root> root;
  WindowHandle<Root> handle;
  std::optional<TestDriver> driver;
  TestDriver& d() { return *driver; }
};

}  // namespace gui::testing
