#pragma once
// Context<T>: what an update of entity T may do besides changing T: notify, emit, subscribe,
// observe, defer, spawn, make listeners for elements. Included by app.hpp.
#include <memory>
#include <type_traits>
#include <typeindex>

#include "desktop/gui/app/entity.hpp"
#include "desktop/gui/app/task.hpp"

namespace gui::inline window {
class Window;
}  // namespace gui::inline window

namespace gui::inline app {

class App;

template <class T>
class Context {
 public:
  Context(App& app, EntityId id) : app_(app), id_(id) {}

  App& app() { return app_; }
  operator App&() { return app_; }
  EntityId entity_id() const { return id_; }
  Entity<T> entity() const { return Entity<T>(&app_, id_); }
  WeakEntity<T> weak_entity() const { return WeakEntity<T>(&app_, id_); }

  // Redraw the windows that render this entity and wake its observers.
  void notify();
  // Delivered to subscribers after the current top-level update.
  template <class E>
  void emit(E event);

  // f(T&, const E&, Context<T>&) for events of type E from the emitter.
  template <class E, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F f);
  // f(T&, const Entity<U>&, Context<T>&) whenever the observed entity notifies.
  template <class U, class F>
  Subscription observe(const Entity<U>& observed, F f);
  // f(T&, Context<T>&) after the current update.
  template <class F>
  void defer(F f);
  // f(T&, App&) when this entity is released.
  template <class F>
  void on_release(F f);
  // factory(WeakEntity<T>, App&) -> Task<R>: a foreground task; it should end when its weak
  // update fails.
  template <class F>
  auto spawn(F factory);
  // A listener for element events: f(T&, const Event&, Window&, Context<T>&); the event is
  // dropped when the entity is gone.
  template <class F>
  auto listener(F f) const;

  // Conveniences that forward to the App.
  template <class U, class F>
  Entity<U> new_entity(F&& build);
  template <class U, class F>
  decltype(auto) update(const Entity<U>& e, F&& f);
  template <class U>
  const U& read(const Entity<U>& e) const;
  template <class G>
  G& global();
  ForegroundExecutor& foreground();
  BackgroundExecutor& background();

 private:
  App& app_;
  EntityId id_;
};

}  // namespace gui::inline app
