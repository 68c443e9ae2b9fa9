// Keys: keystroke text, the action registry, bindings with key contexts, dispatch from the focused
// element outward, tab traversal and focus observation.
#include <gtest/gtest.h>

#include "desktop/gui/input/keystroke.hpp"
#include "harness.hpp"

namespace keys_test {
// Follows a key press from text to effect: the text is parsed into a keystroke, matched to
// bindings by key context, and the bound action is offered to element handlers and then to
// handlers on the application. The dispatch tests draw a small element tree in a harness, press
// keys and compare a shared log, so the order of the strings is the order of the calls. The focus
// tests keep their handles outside the tree builder and read them after a draw or once an update
// has ended. The unit actions carry no data and are looked up by their full name, namespace
// included.
GUI_UNIT_ACTION(keys_test, Undo)
GUI_UNIT_ACTION(keys_test, UndoText)
GUI_UNIT_ACTION(keys_test, NextFocus)
GUI_UNIT_ACTION(keys_test, PreviousFocus)
}  // namespace keys_test

namespace gui {
namespace {

using testing::Harness;
using testing::Root;
using Log = std::vector<std::string>;

TEST(Keystroke, ParsesModifiersAndKey) {
  struct Case {
    const char* text;
    const char* key;
    Modifiers mods;
  };
  // In "ctrl--" the last dash is the key itself, so the text cannot simply be split at each dash.
  const Case cases[] = {
      {"z", "z", {}},
      {"ctrl-shift-z", "z", {.control = true, .shift = true}},
      {"shift-tab", "tab", {.shift = true}},
      {"ctrl-cmd-space", "space", {.control = true, .platform = true}},
      {"alt-fn-f4", "f4", {.alt = true, .function = true}},
      {"ctrl--", "-", {.control = true}},
  };
  for (const auto& c : cases) {
    auto k = parse_keystroke(c.text);
    // Must be an assertion that ends the test, because the next two lines dereference the result.
    ASSERT_TRUE(k.has_value()) << c.text;
    EXPECT_EQ(k->key, c.key) << c.text;
    EXPECT_EQ(k->modifiers, c.mods) << c.text;
  }
  // Unknown modifiers and empty text give an empty result; parsing does not throw.
  EXPECT_FALSE(parse_keystroke("hyper-a").has_value());
  EXPECT_FALSE(parse_keystroke("").has_value());
  // Printing uses a fixed modifier order, so the order in which the text was written is lost.
  EXPECT_EQ(to_string(*parse_keystroke("shift-ctrl-z")), "ctrl-shift-z");
  // The platform modifier is Ctrl here: Ctrl+Z (reported as both) matches "ctrl-z" and "cmd-z".
  const Keystroke pressed{"z", {.control = true, .platform = true}};
  EXPECT_TRUE(keystroke_matches(*parse_keystroke("ctrl-z"), pressed));
  EXPECT_TRUE(keystroke_matches(*parse_keystroke("cmd-z"), pressed));
  // The other modifiers must agree exactly: a missing Shift, or a Ctrl the binding did not ask
  // for, prevents the match.
  EXPECT_FALSE(keystroke_matches(*parse_keystroke("ctrl-shift-z"), pressed));
  EXPECT_FALSE(keystroke_matches(*parse_keystroke("z"), pressed));
}

TEST(Actions, RegisteredByFullNameAndEqualByKind) {
  // A unit action accepts JSON data and is built the same with or without it.
  auto a = build_action("keys_test::Undo", "{\"ignored\":1}");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)->name(), "keys_test::Undo");
  EXPECT_TRUE((*a)->equals(keys_test::Undo{}));
  EXPECT_FALSE((*a)->equals(keys_test::UndoText{}));
  EXPECT_FALSE(build_action("keys_test::Nope").has_value());
  const auto names = registered_actions();
  EXPECT_NE(std::find(names.begin(), names.end(), "keys_test::NextFocus"), names.end());
  // The binding constructor throws on the kind of text for which parse_keystroke only returns
  // empty.
  EXPECT_THROW(KeyBinding("hyper-z", keys_test::Undo{}), std::invalid_argument);
}

// A "Workbench" root holding a "TextInput" field; the field may or may not answer UndoText.
struct Dispatch : ::testing::Test {
  Log log;
  FocusHandle field_focus;
  // Read each time the tree is built, so a test sets it before calling open().
  bool field_undoes = true;
  // Created in open(), after the test has set its flags. Declared last so that it is destroyed
  // first, while the log and focus handle its closures use still exist.
  std::optional<Harness> h;

  void open() {
    h.emplace([this](Window&, Context<Root>&) {
      Div field = div().id("field").size(px(50)).key_context("TextInput").track_focus(field_focus);
      if (field_undoes)
        field.on_action<keys_test::UndoText>(
            [this](const keys_test::UndoText&, Window&, App&) { log.push_back("field undo"); });
      field.on_key_down([this](const KeyDownEvent& e, Window&, App&) {
        // Logs without stopping the event, so the outer listener and then the action dispatch
        // still run.
        log.push_back("field key " + e.keystroke.key);
      });
      return into_element(
          div()
              .id("workbench")
              .size_full()
              .key_context("Workbench")
              .on_action<keys_test::Undo>([this](const keys_test::Undo&, Window&, App&) {
                log.push_back("workbench undo");
              })
              .on_key_down([this](const KeyDownEvent& e, Window&, App&) {
                log.push_back("workbench key " + e.keystroke.key);
              })
              .child(std::move(field)));
    });
    // One keystroke is bound in two nested contexts, which makes the choice depend on where the
    // focus is.
    h->app.bind_keys({KeyBinding("ctrl-z", keys_test::Undo{}, "Workbench"),
                      KeyBinding("ctrl-z", keys_test::UndoText{}, "TextInput")});
    // The first draw puts the field in the window so that it can be focused by id; the second
    // draws the tree with that focus in place.
    h->d().draw();
    ASSERT_TRUE(h->d().focus("field"));
    h->d().draw();
  }
};

TEST_F(Dispatch, BindingOfTheInnerContextWins) {
  open();
  h->d().press("ctrl-z");
  EXPECT_EQ(log, (Log{"field key z", "workbench key z", "field undo"}));
}

TEST_F(Dispatch, ActionNobodyNearTakesFallsBackToTheOuterBinding) {
  // The inner binding still matches, but its UndoText finds no handler, so the outer binding's
  // Undo is tried next.
  field_undoes = false;
  open();
  h->d().press("ctrl-z");
  EXPECT_EQ(log, (Log{"field key z", "workbench key z", "workbench undo"}));
}

TEST_F(Dispatch, KeyStoppedByAListenerDispatchesNoAction) {
  open();
  h->app.update(h->root, [&](Root& r, Context<Root>&) {
    // The old builder is moved out first and captured by the new one, which wraps its tree in
    // another element.
    auto inner = std::move(r.build);
    r.build = [this, inner](Window& w, Context<Root>& cx) {
      return into_element(div()
                              .size_full()
                              .child(inner(w, cx))
                              .capture_key_down([this](const KeyDownEvent&, Window& win, App&) {
                                log.push_back("captured");
                                // Capture runs from the outside in, so stopping here silences both
                                // key listeners as well as the bindings.
                                win.stop_propagation();
                              }));
    };
  });
  h->d().draw();
  h->d().press("ctrl-z");
  EXPECT_EQ(log, (Log{"captured"}));
}

TEST_F(Dispatch, AppHandlersTakeActionsNoElementTook) {
  field_undoes = false;
  open();
  // An application handler for the inner binding's action comes before the outer binding:
  // "workbench undo" is not logged although the workbench could take Undo.
  h->app.on_action<keys_test::UndoText>(
      [this](const keys_test::UndoText&, App&) { log.push_back("app undo text"); });
  h->d().press("ctrl-z");
  EXPECT_EQ(log, (Log{"field key z", "workbench key z", "app undo text"}));
}

TEST(Focus, TabTraversalInPaintOrderSkipsDisabledAndWraps) {
  Log log;
  std::vector<FocusHandle> handles(4);
  Harness h([&](Window&, Context<Root>&) {
    Div root =
        div()
            .id("root")
            .size_full()
            .key_context("Workbench")
            .on_action<keys_test::NextFocus>(
                [](const keys_test::NextFocus&, Window& w, App&) { w.focus_next(); })
            .on_action<keys_test::PreviousFocus>(
                [](const keys_test::PreviousFocus&, Window& w, App&) { w.focus_previous(); });
    for (int i = 0; i < 4; ++i)
      root.child(div()
                     .id(ElementId("item", static_cast<std::uint64_t>(i)))
                     .size(px(20))
                     .track_focus(handles[static_cast<std::size_t>(i)])
                     .disabled(i == 1));
    return into_element(std::move(root));
  });
  h.app.bind_keys({KeyBinding("tab", keys_test::NextFocus{}, "Workbench"),
                   KeyBinding("shift-tab", keys_test::PreviousFocus{}, "Workbench")});
  // Gives the index of the focused item, or -1 when none of the four has focus.
  auto focused = [&]() -> int {
    Window* w = h.d().window();
    for (int i = 0; i < 4; ++i)
      if (handles[static_cast<std::size_t>(i)].is_focused(*w)) return i;
    return -1;
  };
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    h.d().press("tab");
    h.d().draw();
    seen.push_back(focused());
  }
  // Nothing is focused at first, so the first Tab lands on item 0; item 1 is disabled and passed
  // over, and after item 3 the order wraps to 0.
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 0}));
  h.d().press("shift-tab");
  h.d().draw();
  // Going back from item 0 wraps to the last item, 3.
  EXPECT_EQ(focused(), 3);
  h.d().press("shift-tab");
  h.d().draw();
  EXPECT_EQ(focused(), 2);
}

TEST(Focus, InAndOutObservedAfterTheUpdate) {
  Log log;
  FocusHandle a, b;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div()
                            .size_full()
                            .child(div().id("a").size(px(20)).track_focus(a))
                            .child(div().id("b").size(px(20)).track_focus(b)));
  });
  // The subscriptions are held here because an observer is active only as long as its
  // subscription.
  FocusSubscription in, out;
  (void)h.handle.update(h.app, [&](Root&, Window& w, Context<Root>&) {
    in = w.on_focus_in(a, [&](Window& win, App&) {
      log.push_back(std::string("a in, focused: ") + (a.is_focused(win) ? "yes" : "no"));
    });
    out = w.on_focus_out(a, [&](Window&, App&) { log.push_back("a out"); });
  });
  (void)h.handle.update(h.app, [&](Root&, Window& w, Context<Root>&) {
    a.focus(w);
    EXPECT_TRUE(log.empty());  // delivered once the update ends
  });
  EXPECT_EQ(log, (Log{"a in, focused: yes"}));
  (void)h.handle.update(h.app, [&](Root&, Window& w, Context<Root>&) { b.focus(w); });
  EXPECT_EQ(log, (Log{"a in, focused: yes", "a out"}));
  // With this subscription dropped, focusing a again logs nothing, and the out observer has no
  // loss of focus to report, so the log stays at two entries.
  in.reset();
  (void)h.handle.update(h.app, [&](Root&, Window& w, Context<Root>&) { a.focus(w); });
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace gui
