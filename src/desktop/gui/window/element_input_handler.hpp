/*
 * Adapts a view entity to the InputHandler interface, so that an input method can edit text the
 * view owns. Calls go through with, which reaches the entity by its weak handle and supplies the
 * Context<V>; when it can't, the caller gets an empty optional, false or no action. The element
 * bounds are fixed at construction and passed on only by bounds_for_range, so a handler answers
 * for the layout it was made with.
 */
#pragma once
// An input-method handler that forwards to a view entity's methods.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/input/input_handler.hpp"

namespace gui::inline window {

// Forwards to V's methods of the same names, each also given the element bounds where it needs
// them and a Context<V>; answers nothing while the entity is gone or busy.
template <class V>
class ElementInputHandler final : public InputHandler {
 public:
  ElementInputHandler(WeakEntity<V> view, Bounds element_bounds)
      : view_(std::move(view)), bounds_(element_bounds) {}

  std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* adjusted, Window& w,
                                            App& app) override {
    // with wraps V's own optional in another; value_or flattens the two, so an unreachable entity
    // and a view with no answer look the same to the caller.
    return with(app, [&](V& v, Context<V>& cx) { return v.text_for_range(range, adjusted, w, cx); })
        .value_or(std::nullopt);
  }
  std::optional<SelectedTextRange> selected_text_range(Window& w, App& app) override {
    return with(app, [&](V& v, Context<V>& cx) { return v.selected_text_range(w, cx); })
        .value_or(std::nullopt);
  }
  std::optional<Utf16Range> marked_text_range(Window& w, App& app) override {
    return with(app, [&](V& v, Context<V>& cx) { return v.marked_text_range(w, cx); })
        .value_or(std::nullopt);
  }
  // The lambda returns true only because with stores the result in an optional, which can't hold
  // void; the value is discarded.
  void unmark_text(Window& w, App& app) override {
    (void)with(app, [&](V& v, Context<V>& cx) {
      v.unmark_text(w, cx);
      return true;
    });
  }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, Window& w,
                             App& app) override {
    (void)with(app, [&](V& v, Context<V>& cx) {
      v.replace_text_in_range(range, text, w, cx);
      return true;
    });
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> selected, Window& w,
                                      App& app) override {
    (void)with(app, [&](V& v, Context<V>& cx) {
      v.replace_and_mark_text_in_range(range, text, selected, w, cx);
      return true;
    });
  }
  std::optional<Bounds> bounds_for_range(Utf16Range range, Window& w, App& app) override {
    return with(app,
                [&](V& v, Context<V>& cx) { return v.bounds_for_range(range, bounds_, w, cx); })
        .value_or(std::nullopt);
  }
  std::optional<std::size_t> character_index_for_point(Point p, Window& w, App& app) override {
    return with(app, [&](V& v, Context<V>& cx) { return v.character_index_for_point(p, w, cx); })
        .value_or(std::nullopt);
  }
  bool hides_text(Window&, App& app) override {
    // hides_text is optional for V: a view type without a const-callable one still compiles and
    // counts as showing its text.
    if constexpr (requires(const V& v) { v.hides_text(); }) {
      return with(app, [&](V& v, Context<V>&) { return v.hides_text(); }).value_or(false);
    } else {
      return false;
    }
  }

 private:
  template <class F>
  auto with(App& app, F&& f) -> std::optional<std::invoke_result_t<F, V&, Context<V>&>> {
    if (!app.is_alive(view_.id())) return std::nullopt;
    // A leased entity is already being updated further up the stack, so a nested update is refused
    // here before view_.update is tried.
    if (auto* s = app.find_slot(view_.id()); !s || s->leased) return std::nullopt;
    auto r = view_.update(app, std::forward<F>(f));
    if (!r) return std::nullopt;
    return std::move(*r);
  }
  WeakEntity<V> view_;
  Bounds bounds_;
};

}  // namespace gui::inline window
