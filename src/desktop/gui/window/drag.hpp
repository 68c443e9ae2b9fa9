#pragma once
// Drag and drop: a typed value with a preview view, dropped on targets that accept its type.
// Paths dragged in from other programs arrive as ExternalPaths.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/window/view.hpp"

namespace gui::inline window {

class Window;

struct ActiveDrag {
  std::shared_ptr<const void> value;
  std::type_index type = typeid(void);
  AnyView preview;    // drawn under the pointer; may be empty
  Point grab_offset;  // the pointer's place in the preview
  template <class T>
  const T* get() const {
    return type == typeid(T) ? static_cast<const T*>(value.get()) : nullptr;
  }
  template <class T>
  static ActiveDrag of(T value, AnyView preview = {}, Point grab_offset = {}) {
    return {std::make_shared<const T>(std::move(value)), typeid(T), std::move(preview),
            grab_offset};
  }
};

// Files and folders dropped from outside, as local paths.
struct ExternalPaths {
  std::vector<std::string> paths;
};

// A press that becomes a drag once the pointer moves far enough with the button held.
struct PendingDrag {
  Point down;
  std::function<ActiveDrag(Point position, Window&, App&)> start;
};

inline constexpr float kDragThreshold = 3;

}  // namespace gui::inline window
