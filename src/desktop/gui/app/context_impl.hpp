/*
 * Binds entity T's id to the App's untyped, id-based calls. Callbacks that run later capture a
 * WeakEntity, so a pending one does not keep its entity alive, and they reach T again through
 * WeakEntity::update, which fails once the entity is released. The other methods forward straight
 * to the App.
 */
#pragma once
// Template bodies of Context<T>, which need the whole App.
#include "desktop/gui/app/app.hpp"

namespace gui::inline app {

template <class T>
void Context<T>::notify() {
  app_.notify(id_);
}

template <class T>
template <class E>
void Context<T>::emit(E event) {
  app_.emit(id_, std::move(event));
}

template <class T>
template <class E, class U, class F>
Subscription Context<T>::subscribe(const Entity<U>& emitter, F f) {
  WeakEntity<T> self = weak_entity();
  // The event crosses the App as const void*, so the cast back to E is valid only because the
  // subscription is registered under typeid(E).
  return app_.subscribe_raw(
      emitter.id(), id_, typeid(E), [self, f = std::move(f)](App& app, const void* ev) mutable {
        auto r =
            self.update(app, [&](T& t, Context<T>& cx) { f(t, *static_cast<const E*>(ev), cx); });
        return r.has_value();
      });
}

template <class T>
template <class U, class F>
Subscription Context<T>::observe(const Entity<U>& observed, F f) {
  WeakEntity<T> self = weak_entity();
  WeakEntity<U> other = observed.downgrade();
  return app_.observe_raw(observed.id(), id_, [self, other, f = std::move(f)](App& app) mutable {
    // The strong handle keeps the observed entity alive while f runs; if it is already gone, f is
    // skipped and the callback returns false.
    Entity<U> strong = other.upgrade();
    if (!strong) return false;
    auto r = self.update(app, [&](T& t, Context<T>& cx) { f(t, strong, cx); });
    return r.has_value();
  });
}

template <class T>
template <class F>
void Context<T>::defer(F f) {
  WeakEntity<T> self = weak_entity();
  // The discarded result means f is silently skipped when the entity is released first.
  app_.defer([self, f = std::move(f)](App& app) mutable { (void)self.update(app, f); });
}

template <class T>
template <class F>
void Context<T>::on_release(F f) {
  app_.template on_release<T>(id_, std::move(f));
}

template <class T>
template <class F>
auto Context<T>::spawn(F factory) {
  WeakEntity<T> self = weak_entity();
  App* app = &app_;
  // The factory is called at once, but its coroutine starts suspended, so the body first runs on a
  // later turn. Dropping the returned task cancels it.
  return app_.foreground().spawn(
      [factory = std::move(factory), self, app]() mutable { return factory(self, *app); });
}

template <class T>
template <class F>
auto Context<T>::listener(F f) const {
  WeakEntity<T> self = weak_entity();
  // The closure is not mutable, so f must be callable as const.
  return [self, f = std::move(f)](const auto& event, Window& window, App& app) {
    (void)self.update(app, [&](T& t, Context<T>& cx) { f(t, event, window, cx); });
  };
}

template <class T>
template <class U, class F>
Entity<U> Context<T>::new_entity(F&& build) {
  return app_.template new_entity<U>(std::forward<F>(build));
}

template <class T>
template <class U, class F>
decltype(auto) Context<T>::update(const Entity<U>& e, F&& f) {
  return app_.update(e, std::forward<F>(f));
}

template <class T>
template <class U>
const U& Context<T>::read(const Entity<U>& e) const {
  return app_.read(e);
}

template <class T>
template <class G>
G& Context<T>::global() {
  return app_.template global<G>();
}

template <class T>
ForegroundExecutor& Context<T>::foreground() {
  return app_.foreground();
}

template <class T>
BackgroundExecutor& Context<T>::background() {
  return app_.background();
}

}  // namespace gui::inline app
