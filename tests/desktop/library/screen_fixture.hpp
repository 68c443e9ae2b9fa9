/*
 * Gives each test a HOME inside the temp folder, then leaves it to call open(), which builds the
 * window, the view, a listener for close events and the driver, in that order. The other helpers
 * go through the view or the driver, so most of them need open() first. After changing state
 * through with(), a test calls settle() so that the drawn tree, which shown() and has_id() search,
 * catches up.
 */
#pragma once
// The library screen in a real offscreen window against the local classroom service, with the
// helpers its tests share: drawing, the view's state, ids and texts on screen, typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/library/library_view.hpp"
#include "library_fixture.hpp"

namespace library::testing {
// Counts the close events the view emits and holds the subscription that feeds the count.
struct Closed {
  int count = 0;
  gui::Subscription subscription;
};

class LibraryScreen : public ::testing::Test, protected ServiceCourse {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) old_home = home;
    setenv("HOME", temp.path().c_str(), 1);
  }
  // The handle is checked because a test may never have called open().
  void TearDown() override {
    driver.reset();
    if (handle) app.close_window(*handle);
    app.run_until_idle();
    if (old_home) setenv("HOME", old_home->c_str(), 1);
  }
  void open(float width = 1300, float height = 900) {
    gui::WindowOptions o;
    o.size = {width, height};
    o.title = "素材库";
    handle = app.open_window<LibraryView>(o, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<LibraryView>([&](LibraryView::Cx& cx) {
        return LibraryView::make(*client, service.tenant(), kCourse, "小明的中文课", cx);
      });
      return *view;
    });
    closed = app.new_entity<Closed>([&](gui::Context<Closed>& cx) {
      Closed c;
      c.subscription = cx.subscribe<CloseLibrary>(
          *view, [](Closed& s, const CloseLibrary&, gui::Context<Closed>&) { ++s.count; });
      return c;
    });
    driver.emplace(app, *handle);
    driver->draw();
  }
  // A failed assertion here leaves only this helper, not the test that called it.
  void settle() {
    ASSERT_TRUE(app.run_until_idle());
    driver->draw();
  }
  // Passes on exactly what f returns, references included.
  template <class F>
  decltype(auto) with(F&& f) {
    return view->update(
        app, [&](LibraryView& v, LibraryView::Cx& cx) -> decltype(auto) { return f(v, cx); });
  }
  const LibraryView& state() { return app.read(*view); }
  bool shown(const std::string& text) { return driver->dump().find(text) != std::string::npos; }
  bool has_id(const std::string& id) {
    const auto ids = driver->ids();
    return std::ranges::find(ids, id) != ids.end();
  }
  // A missing id fails the test but doesn't stop it; the zero point is returned.
  gui::Point centre(const std::string& id) {
    auto b = driver->bounds(gui::ElementId(id));
    EXPECT_TRUE(b) << id;
    return b ? b->center() : gui::Point{};
  }
  // Replaces the whole text in one step, not key by key.
  void type_into(const gui::Entity<TextInput>& input, const std::string& text) {
    app.update(input, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
    driver->draw();
  }
  std::size_t requests_to(const std::string& tail) {
    return service.requests_to(asset_path(tail)).size();
  }
  // The first visible top-level Qt widget of type W, or null.
  template <class W>
  W* visible_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) return d;
    return nullptr;
  }

  gui::App app{{.manual_clock = true}};
  std::optional<gui::WindowHandle<LibraryView>> handle;
  std::optional<gui::Entity<LibraryView>> view;
  gui::Entity<Closed> closed;
  std::optional<gui::TestDriver> driver;
  std::optional<std::string> old_home;

 public:
  LibraryScreen() { app.set_assets(::app::assets()); }
};

}  // namespace library::testing
