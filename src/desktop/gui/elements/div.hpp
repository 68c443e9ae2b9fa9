#pragma once
// div: the general element. Style, children, listeners, state styles, an id for keyed state
// (clicks, hover, scroll offset, focus), hover hints.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/gui/elements/text.hpp"
#include "desktop/gui/input/focus.hpp"
#include "desktop/gui/input/input.hpp"
#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/view.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline elements {

template <class E>
using Handler = std::function<void(const E&, Window&, App&)>;
using StyleRefiner = std::function<void(StyleBuilder&)>;

class Div : public Element, public Styled<Div> {
 public:
  using Self = Div;
  Div() = default;
  Div(Div&&) noexcept = default;
  Div& operator=(Div&&) noexcept = default;

  Style& style_mut() { return style_; }
  const Style& style() const { return style_; }
  const std::optional<ElementId>& element_id() const { return id_; }
  std::size_t child_count() const { return children_.size(); }

  GUI_BUILDER(id, (ElementId i), id_ = std::move(i))

  template <class C>
  Div& child(C&& c) & {
    children_.push_back(into_element(std::forward<C>(c)));
    return *this;
  }
  template <class C>
  Div&& child(C&& c) && {
    children_.push_back(into_element(std::forward<C>(c)));
    return std::move(*this);
  }
  GUI_BUILDER(children, (std::vector<AnyElement> list),
              for (auto& c
                   : list) children_.push_back(std::move(c)))

  // Bubble phase, pointer over the element.
  GUI_BUILDER(on_mouse_down, (MouseButton b, Handler<MouseDownEvent> f),
              ix().mouse_down.push_back({b, std::move(f)}))
  GUI_BUILDER(on_mouse_up, (MouseButton b, Handler<MouseUpEvent> f),
              ix().mouse_up.push_back({b, std::move(f)}))
  GUI_BUILDER(on_mouse_move, (Handler<MouseMoveEvent> f), ix().mouse_move.push_back(std::move(f)))
  GUI_BUILDER(on_scroll_wheel, (Handler<ScrollWheelEvent> f), ix().wheel.push_back(std::move(f)))
  // Capture phase, anywhere in the window.
  GUI_BUILDER(capture_any_mouse_down, (Handler<MouseDownEvent> f),
              ix().capture_down.push_back(std::move(f)))
  GUI_BUILDER(capture_any_mouse_up, (Handler<MouseUpEvent> f),
              ix().capture_up.push_back(std::move(f)))
  GUI_BUILDER(capture_mouse_move, (Handler<MouseMoveEvent> f),
              ix().capture_move.push_back(std::move(f)))
  // A press anywhere outside the element (capture phase).
  GUI_BUILDER(on_mouse_down_out, (Handler<MouseDownEvent> f), ix().down_out.push_back(std::move(f)))
  // A release outside the element (a drag that began on it and ended elsewhere, say).
  GUI_BUILDER(on_mouse_up_out, (Handler<MouseUpEvent> f), ix().up_out.push_back(std::move(f)))
  // Press and release of the left button on the element; needs an id.
  GUI_BUILDER(on_click, (Handler<ClickEvent> f), ix().click.push_back(std::move(f)))
  // Pointer enters (true) or leaves (false); needs an id.
  GUI_BUILDER(on_hover, (std::function<void(bool, Window&, App&)> f),
              ix().hover_change.push_back(std::move(f)))
  // Keys while the element or a descendant has focus.
  GUI_BUILDER(on_key_down, (Handler<KeyDownEvent> f), ix().key_down.push_back(std::move(f)))
  GUI_BUILDER(capture_key_down, (Handler<KeyDownEvent> f),
              ix().capture_key_down.push_back(std::move(f)))
  GUI_BUILDER(track_focus, (const FocusHandle& h), ix().focus_handle = h)
  // Key bindings in this context apply while focus is here or inside.
  GUI_BUILDER(key_context, (std::string context), ix().key_context = std::move(context))
  // Actions reaching the element (bubble phase): f(const A&, Window&, App&). Taking one ends it
  // unless f calls window.propagate().
  template <class A>
  Div& on_action(std::function<void(const A&, Window&, App&)> f) & {
    add_action<A>(std::move(f));
    return *this;
  }
  template <class A>
  Div&& on_action(std::function<void(const A&, Window&, App&)> f) && {
    add_action<A>(std::move(f));
    return std::move(*this);
  }
  // Focusable with a handle kept under the element's id.
  GUI_BUILDER(focusable, (), ix().focusable = true)

  // Drag: a press on the element that moves starts dragging value, previewed by the view
  // preview(value, grab offset, ...) returns (may be empty).
  template <class T>
  Div& on_drag(T value, std::function<AnyView(const T&, Point, Window&, App&)> preview) & {
    set_drag<T>(std::move(value), std::move(preview));
    return *this;
  }
  template <class T>
  Div&& on_drag(T value, std::function<AnyView(const T&, Point, Window&, App&)> preview) && {
    set_drag<T>(std::move(value), std::move(preview));
    return std::move(*this);
  }
  // Drop target for values of type T: f(value, drop position, ...). Other types are refused.
  template <class T>
  Div& on_drop(std::function<void(const T&, Point, Window&, App&)> f) & {
    add_drop<T>(std::move(f));
    return *this;
  }
  template <class T>
  Div&& on_drop(std::function<void(const T&, Point, Window&, App&)> f) && {
    add_drop<T>(std::move(f));
    return std::move(*this);
  }
  // A style while a value of type T is dragged over the element.
  template <class T>
  Div& drag_over(StyleRefiner f) & {
    ix().drag_over.emplace_back(typeid(T), std::move(f));
    return *this;
  }
  template <class T>
  Div&& drag_over(StyleRefiner f) && {
    ix().drag_over.emplace_back(typeid(T), std::move(f));
    return std::move(*this);
  }

  // State styles: applied on top of the base style while the state holds (paint properties).
  GUI_BUILDER(hover, (StyleRefiner f), ix().hover_style = std::move(f))
  GUI_BUILDER(focus, (StyleRefiner f), ix().focus_style = std::move(f))
  GUI_BUILDER(active, (StyleRefiner f), ix().active_style = std::move(f))
  GUI_BUILDER(disabled, (bool d), ix().disabled = d)
  GUI_BUILDER(when_disabled, (StyleRefiner f), ix().disabled_style = std::move(f))
  // A hover hint built when the pointer rests on the element; needs an id.
  GUI_BUILDER(tooltip, (TooltipBuilder f), ix().tooltip = std::move(f))
  // Hides what lies under it from hover and clicks.
  GUI_BUILDER(occlude, (), ix().occlude = true)

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window& window, App& app) override;
  const char* kind() const override { return "div"; }

 private:
  template <class E>
  struct ButtonHandler {
    MouseButton button;
    Handler<E> fn;
  };
  struct Interactivity {
    std::vector<ButtonHandler<MouseDownEvent>> mouse_down;
    std::vector<ButtonHandler<MouseUpEvent>> mouse_up;
    std::vector<Handler<MouseMoveEvent>> mouse_move, capture_move;
    std::vector<Handler<ScrollWheelEvent>> wheel;
    std::vector<Handler<MouseDownEvent>> capture_down, down_out;
    std::vector<Handler<MouseUpEvent>> up_out;
    std::vector<Handler<MouseUpEvent>> capture_up;
    std::vector<Handler<ClickEvent>> click;
    std::vector<std::function<void(bool, Window&, App&)>> hover_change;
    std::vector<Handler<KeyDownEvent>> key_down, capture_key_down;
    std::string key_context;
    std::function<ActiveDrag(Point down, Bounds bounds, Window&, App&)> drag;
    std::vector<
        std::pair<std::type_index, std::function<void(const ActiveDrag&, Point, Window&, App&)>>>
        drops;
    std::vector<std::pair<std::type_index, StyleRefiner>> drag_over;
    std::vector<std::pair<std::type_index, Window::ActionListener>> actions;
    std::optional<FocusHandle> focus_handle;
    bool focusable = false;
    StyleRefiner hover_style, focus_style, active_style, disabled_style;
    bool disabled = false;
    TooltipBuilder tooltip;
    bool occlude = false;
  };
  template <class T>
  void set_drag(T value, std::function<AnyView(const T&, Point, Window&, App&)> preview) {
    ix().drag = [value = std::move(value), preview = std::move(preview)](Point down, Bounds bounds,
                                                                         Window& w, App& app) {
      const Point grab = down - bounds.origin;
      AnyView view = preview ? preview(value, grab, w, app) : AnyView();
      return ActiveDrag::of<T>(value, std::move(view), grab);
    };
  }
  template <class T>
  void add_drop(std::function<void(const T&, Point, Window&, App&)> f) {
    ix().drops.emplace_back(typeid(T), [f = std::move(f)](const ActiveDrag& d, Point p, Window& w,
                                                          App& app) { f(*d.get<T>(), p, w, app); });
  }
  template <class A>
  void add_action(std::function<void(const A&, Window&, App&)> f) {
    ix().actions.emplace_back(
        typeid(A), [f = std::move(f)](const Action& a, DispatchPhase ph, Window& w, App& app) {
          if (ph == DispatchPhase::Bubble) f(static_cast<const A&>(a), w, app);
        });
  }
  Interactivity& ix() {
    if (!ix_) ix_ = std::make_unique<Interactivity>();
    return *ix_;
  }
  void register_listeners(Window& window);
  std::string describe() const;

  Style style_;
  std::vector<AnyElement> children_;
  std::optional<ElementId> id_;
  bool auto_id_ = false;  // given by the window: clicks, hover and hints need a stable key
  std::unique_ptr<Interactivity> ix_;

  // this frame
  LayoutId layout_ = 0;
  Bounds bounds_;
  std::optional<HitboxId> hitbox_;
  std::string global_id_;
  Point scroll_offset_;
  std::optional<std::uint64_t> focus_id_;
};

inline Div div() {
  return Div();
}

// Kept under a scroll container's id.
struct ScrollState {
  Point offset;
  Point max;
};

}  // namespace gui::inline elements
