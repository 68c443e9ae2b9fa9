/*
 * Puts one text input in a 400 by 300 window and lets a test edit, focus and read it. open binds
 * the keys, builds the input, wraps it in a Host, then creates the driver and draws once, so it
 * has to run before the helpers that use the driver or the window. Host and fixture share the
 * input entity and the log, to which Host's undo handler adds a line.
 */
#pragma once
// A window whose root, in the key context "Workbench", holds one text input 300 px wide and
// notes the text actions that reach it.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/workspace/input/actions.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace workspace::input::testing {

using Log = std::vector<std::string>;

struct Host {
  gui::Entity<TextInput> input;
  Log* log = nullptr;
  float width = 300;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    // A local copy, so that the handler captures the log pointer and not this Host.
    Log* l = log;
    return gui::into_element(gui::div()
                                 .id("host")
                                 .size_full()
                                 .key_context("Workbench")
                                 .on_action<workspace::input::UndoText>(
                                     [l](const workspace::input::UndoText&, gui::Window&,
                                         gui::App&) { l->push_back("host undo"); })
                                 .child(gui::div().w(gui::px(width)).child(input)));
  }
};

struct InputFixture : ::testing::Test {
  gui::App app{{.manual_clock = true}};
  gui::Entity<TextInput> input;
  gui::WindowHandle<Host> handle;
  std::optional<gui::TestDriver> driver;
  Log log;
  float host_width = 300;

  // setup(input) runs before the first render.
  void open(std::function<TextInput(TextInput::Cx&)> make,
            std::function<void(TextInput&)> setup = {}) {
    workspace::input::bind_keys(app);
    input = app.new_entity<TextInput>([&](TextInput::Cx& cx) {
      TextInput t = make(cx);
      // Works on the value before it becomes the entity, so a flag such as multiline is in place
      // at the first draw.
      if (setup) setup(t);
      return t;
    });
    gui::WindowOptions o;
    o.size = {400, 300};
    handle = app.open_window<Host>(o, [&](gui::Window&, gui::App& a) {
      return a.new_entity<Host>(Host{input, &log, host_width});
    });
    driver.emplace(app, handle);
    driver->draw();
  }
  void open_form(std::string text = "") {
    open([text](TextInput::Cx& cx) { return TextInput::with_text(cx, text, "placeholder"); });
  }
  void open_board(std::string text = "") {
    open([text](TextInput::Cx& cx) { return TextInput::with_text(cx, text, "write here"); },
         [](TextInput& t) { t.multiline = true; });
  }
  gui::TestDriver& d() { return *driver; }
  const TextInput& t() { return app.read(input); }
  // f(TextInput&, Window&, Cx&) inside an update of the input, in the window.
  template <class F>
  auto edit(F f) {
    // The outer update supplies the window and the inner one the input's context; f's result comes
    // back through both.
    return *handle.update(app, [&](Host&, gui::Window& w, gui::Context<Host>&) {
      return app.update(input, [&](TextInput& ti, TextInput::Cx& cx) { return f(ti, w, cx); });
    });
  }
  void focus() {
    (void)handle.update(
        app, [&](Host&, gui::Window& w, gui::Context<Host>&) { w.focus(t().focus_handle); });
    d().draw();
  }
  void set(std::string text, gui::ByteRange sel, bool reversed = false) {
    edit([&](TextInput& ti, gui::Window&, TextInput::Cx& cx) {
      ti.set_text(text, cx);
      // Set after the text, so this range is what remains whatever set_text does to the selection.
      // It counts bytes: in "目a" the "a" is 3 to 4.
      ti.selected_range = sel;
      ti.selection_reversed = reversed;
      return 0;
    });
  }
};

}  // namespace workspace::input::testing
