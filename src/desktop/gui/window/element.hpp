#pragma once
// An element is a piece of a view's tree: it requests a layout node, then prepaints (hitboxes,
// element state) and paints within its laid-out bounds. A view that did not notify draws its
// last tree again, so these may run on the same element in many frames: an element must not give
// up what it holds while it draws (listeners are copied out, not moved).
#include <memory>
#include <string>
#include <type_traits>

#include "desktop/gui/layout/layout.hpp"
#include "desktop/gui/window/element_id.hpp"

namespace gui::inline app {
class App;
}  // namespace gui::inline app

namespace gui::inline window {

class Window;

class Element {
 public:
  virtual ~Element() = default;
  virtual LayoutId request_layout(Window& window, App& app) = 0;
  virtual void prepaint(Window& window, App& app) = 0;
  virtual void paint(Window& window, App& app) = 0;
  virtual const char* kind() const = 0;
};

using AnyElement = std::unique_ptr<Element>;

template <class T>
concept ElementType = std::is_base_of_v<Element, std::remove_cvref_t<T>>;

// Anything a view can return or add as a child: elements, strings (text), child views.
template <ElementType E>
AnyElement into_element(E&& e) {
  return std::make_unique<std::remove_cvref_t<E>>(std::forward<E>(e));
}
inline AnyElement into_element(AnyElement e) {
  return e;
}

}  // namespace gui::inline window
