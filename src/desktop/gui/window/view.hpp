#pragma once
// Views: entities whose render(Window&, Context<V>&) returns an element tree. AnyView erases the
// type so a window's root, a child view or a hover hint can hold any of them.
#include <memory>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/window/element.hpp"

namespace gui::inline window {

class AnyView {
 public:
  AnyView() = default;
  template <class V>
  AnyView(const Entity<V>& entity)
      : id_(entity.id()), owner_(std::make_shared<Entity<V>>(entity)), render_(&render_as<V>) {}

  EntityId id() const { return id_; }
  explicit operator bool() const { return render_ != nullptr; }
  AnyElement render(Window& window, App& app) const { return render_(id_, window, app); }

 private:
  template <class V>
  static AnyElement render_as(EntityId id, Window& window, App& app);

  EntityId id_ = 0;
  std::shared_ptr<void> owner_;  // keeps the entity alive
  AnyElement (*render_)(EntityId, Window&, App&) = nullptr;
};

// An entity rendered in place.
class ViewElement final : public Element {
 public:
  explicit ViewElement(AnyView view) : view_(std::move(view)) {}
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Window& window, App& app) override;
  void paint(Window& window, App& app) override;
  const char* kind() const override { return "view"; }

 private:
  AnyView view_;
  Element* child_ = nullptr;  // this frame's tree: kept by the window, or owned_
  AnyElement owned_;
  LayoutId layout_ = 0;
};

template <class V>
AnyElement into_element(const Entity<V>& entity) {
  return std::make_unique<ViewElement>(AnyView(entity));
}

void note_rendered(Window& window, EntityId id);

template <class V>
AnyElement AnyView::render_as(EntityId id, Window& window, App& app) {
  V& view = *static_cast<V*>(app.entity_for_render(id));
  note_rendered(window, id);
  app.begin_update();
  struct Guard {
    App& app;
    ~Guard() { app.end_update(); }
  } guard{app};
  Context<V> cx(app, id);
  return into_element(view.render(window, cx));
}

}  // namespace gui::inline window
