#pragma once
// The App owns every entity, the effect queue, the globals, the executors and the windows.
// Everything here runs on the UI thread.
#include <any>
#include <concepts>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/gui/app/entity.hpp"
#include "desktop/gui/app/executor.hpp"
#include "desktop/gui/input/keymap.hpp"

class QApplication;

namespace gui::inline text {
class TextSystem;
}  // namespace gui::inline text

namespace gui::inline window {
class Window;
struct AnyWindowHandle;
template <class V>
struct WindowHandle;
struct WindowOptions;
}  // namespace gui::inline window

namespace gui::inline app {

class AssetSource;

struct AppOptions {
  bool manual_clock = false;  // tests: timers fire only when the clock is advanced
};

// build(Window&, App&) -> Entity<V>: the handle's update treats the root as a V.
template <class F, class V>
concept RootBuilder =
    std::same_as<std::remove_cvref_t<std::invoke_result_t<F&, Window&, App&>>, Entity<V>>;

template <class T>
struct Reservation {
  EntityId id = 0;
};

class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- entities
  template <class T>
  Reservation<T> reserve_entity() {
    return {next_entity_++};
  }
  // build(Context<T>&) -> T
  template <class T, class F>
  Entity<T> insert_entity(Reservation<T> r, F&& build);
  template <class T, class F>
  requires std::invocable < F&, Context<T>
  & > Entity<T> new_entity(F&& build) {
    return insert_entity<T>(reserve_entity<T>(), std::forward<F>(build));
  }
  template <class T>
  Entity<T> new_entity(T value) {
    return insert_entity<T>(reserve_entity<T>(), [&](Context<T>&) { return std::move(value); });
  }
  // f(T&, Context<T>&). Nested updates of other entities are fine; re-entering the same entity
  // throws std::logic_error.
  template <class T, class F>
  decltype(auto) update(const Entity<T>& e, F&& f) {
    return update_entity<T>(e.id(), std::forward<F>(f));
  }
  template <class T>
  const T& read(const Entity<T>& e) const {
    return *static_cast<const T*>(slot(e.id()).ptr);
  }
  // A batch of work with effects flushed at its end.
  template <class F>
  decltype(auto) batch(F&& f);
  bool is_alive(EntityId id) const;
  std::size_t entity_count() const { return entities_.size(); }

  // --- effects (usually through Context<T>)
  void notify(EntityId id);
  template <class E>
  void emit(EntityId emitter, E event) {
    queue_emit(emitter, typeid(E), std::make_shared<E>(std::move(event)));
  }
  void defer(std::function<void(App&)> fn);
  // cb(const E&) -> false when the subscriber is gone.
  Subscription subscribe_raw(EntityId emitter, EntityId subscriber, std::type_index type,
                             std::function<bool(App&, const void*)> cb);
  Subscription observe_raw(EntityId observed, EntityId observer, std::function<bool(App&)> cb);
  // Runs after the entity's state is gone; hooks attached here live as long as the entity.
  template <class T, class F>
  void on_release(EntityId id, F&& f);  // f(T&, App&)

  // --- globals: one value per type
  template <class G>
  void set_global(G value) {
    globals_[typeid(G)] = std::make_shared<G>(std::move(value));
  }
  template <class G>
  bool has_global() const {
    return globals_.contains(typeid(G));
  }
  template <class G>
  G& global() {
    auto it = globals_.find(typeid(G));
    if (it == globals_.end()) throw std::logic_error("no global of this type");
    return *static_cast<G*>(it->second.get());
  }
  template <class G>
  G* try_global() {
    auto it = globals_.find(typeid(G));
    return it == globals_.end() ? nullptr : static_cast<G*>(it->second.get());
  }
  template <class G>
  void remove_global() {
    globals_.erase(typeid(G));
  }

  // --- executors
  ForegroundExecutor& foreground() { return *foreground_; }
  BackgroundExecutor& background() { return *background_; }
  // Runs ready jobs and redraws until nothing is left (tests).
  void run_until_parked();
  // Tests: also waits for background jobs and the foreground work they post, until neither has
  // anything left, so results arrive in a known place without sleeping. False when background
  // jobs are still running after the timeout (a job that blocks on something that never comes).
  bool run_until_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Tests with a manual clock: fires the timers due within d in order, running what they wake.
  void advance_clock(Duration d);

  // --- windows (defined in window/window.hpp and window/app_windows.cpp)
  template <class V, class F>
  requires gui::RootBuilder<F, V> WindowHandle<V> open_window(const WindowOptions& options,
                                                              F&& build_root);
  // f(Window&, App&); fails with "window not found" after close and during the window's
  // own update or frame.
  template <class F>
  auto update_window(AnyWindowHandle handle, F&& f);
  std::vector<AnyWindowHandle> windows() const;
  void close_window(AnyWindowHandle handle);  // closes without asking should-close
  // Hooks that run when quit is requested.
  void on_quit(std::function<void(App&)> fn) { quit_hooks_.push_back(std::move(fn)); }
  void quit();
  // Runs Qt's event loop until quit.
  int run();

  // --- key bindings and app-wide action handlers
  Keymap& keymap() { return keymap_; }
  void bind_keys(std::vector<KeyBinding> bindings) { keymap_.add(std::move(bindings)); }
  // f(const A&, App&): runs when an action reaches the app (no element took it, or a menu).
  template <class A, class F>
  void on_action(F f) {
    global_actions_[typeid(A)].push_back([f = std::move(f)](const Action& a, App& app) mutable {
      f(static_cast<const A&>(a), app);
    });
  }
  bool dispatch_global_action(const Action& action);
  // To the focused element of the active window, else the app's handlers.
  bool dispatch_action(const Action& action);

  // --- shared services
  TextSystem& text_system() { return *text_system_; }
  AssetSource& assets() { return *assets_; }
  void set_assets(std::unique_ptr<AssetSource> source);
  // Drops an image from every window's cache (video frames come and go fast).
  void drop_image(std::uint64_t image_id);

  // --- internals used by handles, contexts and windows
  struct EntitySlot {
    void* ptr = nullptr;
    void (*destroy)(void*) = nullptr;
    std::size_t strong = 0;
    bool leased = false;
    bool release_queued = false;
    std::vector<std::function<void(void*, App&)>> release_hooks;
  };
  void retain(EntityId id);
  void release_ref(EntityId id);
  const EntitySlot& slot(EntityId id) const;
  EntitySlot& slot(EntityId id);
  EntitySlot* find_slot(EntityId id);
  void begin_update() { ++depth_; }
  void end_update();
  void remove_subscription(std::uint64_t id);
  // Renders an entity's view inside a frame, even while it is being updated further up the
  // stack (a frame drawn from inside the root view's own update).
  void* entity_for_render(EntityId id) { return slot(id).ptr; }
  bool tearing_down() const { return tearing_down_; }

 private:
  friend class Window;
  template <class T, class F>
  decltype(auto) update_entity(EntityId id, F&& f);
  void queue_emit(EntityId emitter, std::type_index type, std::shared_ptr<void> event);
  void flush_effects();
  void release_now(EntityId id);

  struct Effect {
    enum class Kind : std::uint8_t { Notify, Emit, Defer, Release };
    Kind kind;
    EntityId id = 0;
    std::type_index type = typeid(void);
    std::shared_ptr<void> event;
    std::function<void(App&)> fn;
  };
  struct Listener {
    std::uint64_t id = 0;
    EntityId source = 0;
    EntityId target = 0;
    std::type_index type = typeid(void);
    bool active = true;
    std::function<bool(App&, const void*)> emit_cb;
    std::function<bool(App&)> notify_cb;
  };
  struct WindowSlot;

  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<ForegroundExecutor> foreground_;
  std::unique_ptr<BackgroundExecutor> background_;
  std::unique_ptr<TextSystem> text_system_;
  std::unique_ptr<AssetSource> assets_;

  EntityId next_entity_ = 1;
  std::unordered_map<EntityId, EntitySlot> entities_;
  int depth_ = 0;
  bool flushing_ = false;
  bool tearing_down_ = false;
  std::deque<Effect> effects_;
  std::unordered_set<EntityId> pending_notify_;

  std::uint64_t next_listener_ = 1;
  std::unordered_map<EntityId, std::vector<std::shared_ptr<Listener>>> emit_listeners_;
  std::unordered_map<EntityId, std::vector<std::shared_ptr<Listener>>> notify_listeners_;
  std::unordered_map<std::uint64_t, std::weak_ptr<Listener>> listeners_by_id_;

  std::unordered_map<std::type_index, std::shared_ptr<void>> globals_;
  std::vector<std::function<void(App&)>> quit_hooks_;
  Keymap keymap_;
  std::unordered_map<std::type_index, std::vector<std::function<void(const Action&, App&)>>>
      global_actions_;

 public:
  // Window bookkeeping (window/app_windows.cpp). Windows are deleted there, where their type is
  // complete.
  struct WindowDeleter {
    WindowDeleter() = default;
    WindowDeleter(std::default_delete<Window>) {}
    void operator()(Window* window) const;
  };
  using WindowPtr = std::unique_ptr<Window, WindowDeleter>;
  struct WindowEntry {
    std::uint32_t generation = 0;
    WindowPtr window;  // null while closed or leased
    bool leased = false;
    bool open = false;
  };
  std::vector<WindowEntry>& window_entries() { return windows_; }
  void mark_windows_rendering(EntityId id);
  // A notify while a window lays out its frame: a view that has not taken its turn yet renders
  // in that frame (app_windows.cpp).
  void note_notify_in_frames(EntityId id);

 private:
  std::vector<WindowEntry> windows_;
  std::vector<WindowPtr> closed_windows_;
};

}  // namespace gui::inline app

#include "desktop/gui/app/context.hpp"

namespace gui::inline app {

template <class T, class F>
Entity<T> App::insert_entity(Reservation<T> r, F&& build) {
  entities_[r.id].leased = true;  // no update while it is being built
  begin_update();
  // A build that throws leaves no half-made slot and still ends the update (effects flush).
  struct Guard {
    App& app;
    EntityId id;
    bool done = false;
    ~Guard() {
      if (!done) app.entities_.erase(id);
      app.end_update();
    }
  } guard{*this, r.id};
  Context<T> cx(*this, r.id);
  auto value = std::make_unique<T>(build(cx));
  auto& s = entities_[r.id];
  s.ptr = value.release();
  s.destroy = [](void* p) { delete static_cast<T*>(p); };
  s.leased = false;
  guard.done = true;
  return Entity<T>(this, r.id);
}

template <class T, class F>
decltype(auto) App::update_entity(EntityId id, F&& f) {
  EntitySlot& s = slot(id);
  if (s.leased) throw std::logic_error("entity already being updated");
  s.leased = true;
  begin_update();
  struct Guard {
    App& app;
    EntityId id;
    ~Guard() {
      if (auto* sl = app.find_slot(id)) sl->leased = false;
      app.end_update();
    }
  } guard{*this, id};
  Context<T> cx(*this, id);
  return f(*static_cast<T*>(s.ptr), cx);
}

template <class F>
decltype(auto) App::batch(F&& f) {
  begin_update();
  struct Guard {
    App& app;
    ~Guard() { app.end_update(); }
  } guard{*this};
  return f(*this);
}

template <class T, class F>
void App::on_release(EntityId id, F&& f) {
  slot(id).release_hooks.push_back(
      [f = std::forward<F>(f)](void* p, App& app) mutable { f(*static_cast<T*>(p), app); });
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
  return app.update(*this, std::forward<F>(f));
}

template <class T>
const T& Entity<T>::read(const App& app) const {
  return app.read(*this);
}

template <class T>
template <class F>
auto WeakEntity<T>::update(App& app, F&& f) const {
  using R = std::invoke_result_t<F, T&, Context<T>&>;
  if (!app.is_alive(id_)) return Result<R>(std::unexpected(std::string(kEntityReleased)));
  if constexpr (std::is_void_v<R>) {
    Entity<T>(&app, id_).update(app, std::forward<F>(f));
    return Result<void>();
  } else {
    return Result<R>(Entity<T>(&app, id_).update(app, std::forward<F>(f)));
  }
}

template <class T>
template <class F>
auto WeakEntity<T>::read_with(const App& app, F&& f) const {
  using R = std::invoke_result_t<F, const T&>;
  if (!app.is_alive(id_)) return Result<R>(std::unexpected(std::string(kEntityReleased)));
  const T& value = *static_cast<const T*>(app.slot(id_).ptr);
  if constexpr (std::is_void_v<R>) {
    f(value);
    return Result<void>();
  } else {
    return Result<R>(f(value));
  }
}

}  // namespace gui::inline app

#include "desktop/gui/app/context_impl.hpp"
