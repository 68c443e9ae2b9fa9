#pragma once
// Handles to state owned by the App. Entity<T> counts as an owner; WeakEntity<T> does not, and
// its update fails with "entity released" once the last owner is gone.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace gui::inline window {
template <class V>
struct WindowHandle;
}  // namespace gui::inline window

namespace gui::inline app {

class App;
template <class T>
class Context;

using EntityId = std::uint64_t;

// Errors of the framework are plain messages.
template <class T>
using Result = std::expected<T, std::string>;

inline constexpr const char* kEntityReleased = "entity released";
inline constexpr const char* kWindowNotFound = "window not found";

namespace detail {
void retain_entity(App* app, EntityId id);
void release_entity(App* app, EntityId id);
bool entity_alive(const App* app, EntityId id);
}  // namespace detail

template <class T>
class WeakEntity;
template <class T>
class Entity {
 public:
  Entity() = default;
  Entity(const Entity& o) : app_(o.app_), id_(o.id_) {
    if (app_) detail::retain_entity(app_, id_);
  }
  Entity(Entity&& o) noexcept : app_(std::exchange(o.app_, nullptr)), id_(o.id_) {}
  Entity& operator=(Entity o) noexcept {
    std::swap(app_, o.app_);
    std::swap(id_, o.id_);
    return *this;
  }
  ~Entity() {
    if (app_) detail::release_entity(app_, id_);
  }

  EntityId id() const { return id_; }
  explicit operator bool() const { return app_ != nullptr; }
  WeakEntity<T> downgrade() const;
  App* app() const { return app_; }

  // Defined in app.hpp.
  template <class F>
  decltype(auto) update(App& app, F&& f) const;
  const T& read(const App& app) const;

  friend bool operator==(const Entity& a, const Entity& b) { return a.id_ == b.id_; }

 private:
  // Only the framework makes handles from ids: it knows the entity's type.
  friend class App;
  friend class Context<T>;
  friend class WeakEntity<T>;
  friend struct WindowHandle<T>;
  Entity(App* app, EntityId id) : app_(app), id_(id) { detail::retain_entity(app_, id_); }

  App* app_ = nullptr;
  EntityId id_ = 0;
};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;

  EntityId id() const { return id_; }
  bool is_released() const { return !app_ || !detail::entity_alive(app_, id_); }
  // A strong handle while the entity lives.
  Entity<T> upgrade() const {
    if (is_released()) return {};
    return Entity<T>(app_, id_);
  }
  // f(T&, Context<T>&); fails with "entity released" (defined in app.hpp).
  template <class F>
  auto update(App& app, F&& f) const;
  template <class F>
  auto read_with(const App& app, F&& f) const;

  friend bool operator==(const WeakEntity& a, const WeakEntity& b) { return a.id_ == b.id_; }

 private:
  friend class Entity<T>;
  friend class Context<T>;
  WeakEntity(App* app, EntityId id) : app_(app), id_(id) {}

  App* app_ = nullptr;
  EntityId id_ = 0;
};

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
  return WeakEntity<T>(app_, id_);
}

// Ends a subscription or observation when dropped.
class Subscription {
 public:
  Subscription() = default;
  Subscription(App* app, std::uint64_t id) : app_(app), id_(id) {}
  Subscription(Subscription&& o) noexcept : app_(std::exchange(o.app_, nullptr)), id_(o.id_) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      app_ = std::exchange(o.app_, nullptr);
      id_ = o.id_;
    }
    return *this;
  }
  ~Subscription() { reset(); }
  // Keeps it for as long as both sides live.
  void detach() { app_ = nullptr; }
  void reset();

 private:
  App* app_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace gui::inline app
