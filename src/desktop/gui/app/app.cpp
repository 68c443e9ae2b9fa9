/*
 * Runs the life cycle of entities and the queue of effects that their changes cause. Notify, emit,
 * defer and release are queued and flushed when the outermost update ends, or at once when no
 * update is running. Effects queued by callbacks during a flush join the end of the same queue,
 * and the loop goes on until it is empty. Handles count owners through retain and release_ref; a
 * count that drops to zero queues a release instead of destroying the state on the spot.
 */
#include "desktop/gui/app/app.hpp"

#include <QApplication>
#include <cstdio>

#include "desktop/gui/app/assets.hpp"
#include "desktop/gui/app/log_routing.hpp"
#include "desktop/gui/app/translations.hpp"
#include "desktop/gui/text/text_system.hpp"

namespace gui::inline app {

namespace detail {
void retain_entity(App* app, EntityId id) {
  app->retain(id);
}
void release_entity(App* app, EntityId id) {
  app->release_ref(id);
}
bool entity_alive(const App* app, EntityId id) {
  return app->is_alive(id);
}
}  // namespace detail

namespace {
// QApplication keeps references to argc and argv for its whole life, so they need static storage.
int qt_argc = 1;
char qt_arg0[] = "peluclass";
char* qt_argv[] = {qt_arg0, nullptr};
}  // namespace

App::App(AppOptions options) {
  route_qt_messages_to_log();
  // Qt allows one application object per process: an existing one is reused, and qapp_ then stays
  // null and owns nothing.
  if (!QApplication::instance()) qapp_ = std::make_unique<QApplication>(qt_argc, qt_argv);
  (void)install_qt_translations();
  std::unique_ptr<Clock> clock;
  if (options.manual_clock)
    clock = std::make_unique<ManualClock>();
  else
    clock = std::make_unique<SystemClock>();
  foreground_ = std::make_unique<ForegroundExecutor>(std::move(clock));
  background_ = std::make_unique<BackgroundExecutor>(*foreground_);
  text_system_ = std::make_unique<TextSystem>();
  assets_ = std::make_unique<NoAssets>();
}

bool App::dispatch_global_action(const Action& action) {
  auto it = global_actions_.find(action.type());
  if (it == global_actions_.end() || it->second.empty()) return false;
  auto handlers = it->second;  // a handler may add more
  // The batch holds back the effects of the handlers, so they flush after the last handler has
  // run.
  batch([&](App& app) {
    for (auto& h : handlers) h(action, app);
  });
  return true;
}

App::~App() {
  // From here on retain, release_ref and remove_subscription return at once, so handles and
  // subscriptions dropped by the destructors below leave the maps alone.
  tearing_down_ = true;
  // Before the entities go: a frame's locals may still refer to them.
  foreground_->end_detached();
  for (auto& w : windows_) w.window.reset();
  windows_.clear();
  closed_windows_.clear();
  // Entities may hold handles to each other: destroy states first, then forget the slots.
  std::vector<std::pair<void*, void (*)(void*)>> states;
  for (auto& [id, s] : entities_) {
    if (s.ptr) states.emplace_back(s.ptr, s.destroy);
    // With the pointer cleared, a destructor that looks up another entity finds it not alive,
    // instead of reaching state that may already be deleted.
    s.ptr = nullptr;
  }
  for (auto& [p, destroy] : states) destroy(p);
  entities_.clear();
  globals_.clear();
  // The background executor was built on the foreground one, so it goes first.
  background_.reset();
  foreground_.reset();
}

bool App::is_alive(EntityId id) const {
  auto it = entities_.find(id);
  // An entity still being built has no state yet, and one waiting for its release counts as gone
  // although its state still exists.
  return it != entities_.end() && it->second.ptr && !it->second.release_queued;
}

const App::EntitySlot& App::slot(EntityId id) const {
  auto it = entities_.find(id);
  if (it == entities_.end() || !it->second.ptr) throw std::logic_error("entity released");
  return it->second;
}

// Unlike the const overload this accepts a slot without state, so on_release can attach a hook
// while the entity is still being built.
App::EntitySlot& App::slot(EntityId id) {
  auto it = entities_.find(id);
  if (it == entities_.end()) throw std::logic_error("entity released");
  return it->second;
}

App::EntitySlot* App::find_slot(EntityId id) {
  auto it = entities_.find(id);
  return it == entities_.end() ? nullptr : &it->second;
}

void App::retain(EntityId id) {
  if (tearing_down_) return;
  if (auto* s = find_slot(id)) ++s->strong;
}

void App::release_ref(EntityId id) {
  if (tearing_down_) return;
  auto* s = find_slot(id);
  if (!s || s->strong == 0) return;
  // One release is queued at a time: if the count goes 1, 0, 1, 0 before the flush, the second
  // zero adds nothing.
  if (--s->strong == 0 && !s->release_queued) {
    s->release_queued = true;
    effects_.push_back({Effect::Kind::Release, id});
    if (depth_ == 0 && !flushing_) flush_effects();
  }
}

void App::end_update() {
  if (--depth_ == 0 && !flushing_) flush_effects();
}

void App::notify(EntityId id) {
  note_notify_in_frames(id);
  // Repeated notifies of one entity merge until its effect is taken from the queue; emits are not
  // merged.
  if (!pending_notify_.insert(id).second) return;
  effects_.push_back({Effect::Kind::Notify, id});
  if (depth_ == 0 && !flushing_) flush_effects();
}

void App::queue_emit(EntityId emitter, std::type_index type, std::shared_ptr<void> event) {
  Effect e{Effect::Kind::Emit, emitter};
  e.type = type;
  e.event = std::move(event);
  effects_.push_back(std::move(e));
  if (depth_ == 0 && !flushing_) flush_effects();
}

void App::defer(std::function<void(App&)> fn) {
  Effect e{Effect::Kind::Defer};
  e.fn = std::move(fn);
  effects_.push_back(std::move(e));
  if (depth_ == 0 && !flushing_) flush_effects();
}

Subscription App::subscribe_raw(EntityId emitter, EntityId subscriber, std::type_index type,
                                std::function<bool(App&, const void*)> cb) {
  auto l = std::make_shared<Listener>();
  l->id = next_listener_++;
  l->source = emitter;
  l->target = subscriber;
  l->type = type;
  l->emit_cb = std::move(cb);
  emit_listeners_[emitter].push_back(l);
  listeners_by_id_[l->id] = l;
  return Subscription(this, l->id);
}

Subscription App::observe_raw(EntityId observed, EntityId observer, std::function<bool(App&)> cb) {
  auto l = std::make_shared<Listener>();
  l->id = next_listener_++;
  l->source = observed;
  l->target = observer;
  l->notify_cb = std::move(cb);
  notify_listeners_[observed].push_back(l);
  listeners_by_id_[l->id] = l;
  return Subscription(this, l->id);
}

void App::remove_subscription(std::uint64_t id) {
  if (tearing_down_) return;
  auto it = listeners_by_id_.find(id);
  if (it == listeners_by_id_.end()) return;
  if (auto l = it->second.lock()) {
    // A flush in progress walks its own copy of the list, so the flag is what stops a removed
    // listener from being called there.
    l->active = false;
    auto drop = [&](auto& map) {
      auto m = map.find(l->source);
      if (m == map.end()) return;
      std::erase_if(m->second, [&](const auto& x) { return x->id == id; });
      if (m->second.empty()) map.erase(m);
    };
    drop(emit_listeners_);
    drop(notify_listeners_);
  }
  listeners_by_id_.erase(it);
}

void Subscription::reset() {
  // app_ is cleared before the call, so a second reset does nothing.
  if (app_) std::exchange(app_, nullptr)->remove_subscription(id_);
}

void App::flush_effects() {
  flushing_ = true;
  struct Guard {
    bool& flag;
    // Lowered also when a callback throws; otherwise no later flush could start.
    ~Guard() { flag = false; }
  } guard{flushing_};
  while (!effects_.empty()) {
    // Taken out of the queue before it runs, because callbacks append to the queue.
    Effect e = std::move(effects_.front());
    effects_.pop_front();
    switch (e.kind) {
      case Effect::Kind::Notify: {
        // Cleared before the listeners run, so a notify made by one of them queues a new round.
        pending_notify_.erase(e.id);
        mark_windows_rendering(e.id);
        auto it = notify_listeners_.find(e.id);
        if (it == notify_listeners_.end()) break;
        auto listeners = it->second;  // callbacks may subscribe or unsubscribe
        for (auto& l : listeners) {
          if (!l->active) continue;
          if (!l->notify_cb(*this)) remove_subscription(l->id);
        }
        break;
      }
      case Effect::Kind::Emit: {
        auto it = emit_listeners_.find(e.id);
        if (it == emit_listeners_.end()) break;
        auto listeners = it->second;
        for (auto& l : listeners) {
          if (!l->active || l->type != e.type) continue;
          if (!l->emit_cb(*this, e.event.get())) remove_subscription(l->id);
        }
        break;
      }
      case Effect::Kind::Defer:
        e.fn(*this);
        break;
      case Effect::Kind::Release:
        release_now(e.id);
        break;
    }
  }
}

void App::release_now(EntityId id) {
  auto* s = find_slot(id);
  if (!s) return;
  if (s->strong > 0) {  // a new owner appeared meanwhile
    s->release_queued = false;
    return;
  }
  // Subscriptions and observations end with either side.
  std::vector<std::uint64_t> ends;
  for (auto& [lid, weak] : listeners_by_id_) {
    if (auto l = weak.lock(); l && (l->source == id || l->target == id)) ends.push_back(lid);
  }
  // Ids are collected first because each removal erases from the map walked above.
  for (auto lid : ends) remove_subscription(lid);
  auto hooks = std::move(s->release_hooks);
  void* ptr = s->ptr;
  auto destroy = s->destroy;
  // Hooks still get the intact state, while is_alive already answers false for the entity.
  for (auto& h : hooks) h(ptr, *this);
  entities_.erase(id);  // the state is gone before its destructor runs other releases
  // Handles the destructor drops only queue further releases, which the running flush then handles
  // in turn.
  if (ptr) destroy(ptr);
}

void App::run_until_parked() {
  foreground_->run_until_parked();
}

bool App::run_until_idle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    foreground_->run_until_parked();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The timeout spans all rounds together; once it has passed, the wait gets zero rather than a
    // negative time.
    if (!background_->wait_idle(std::max(left, std::chrono::milliseconds(0)))) return false;
    // Finished jobs have posted their results: run them, which may start more jobs.
    if (!foreground_->has_pending_work()) return true;
  }
}

void App::advance_clock(Duration d) {
  foreground_->advance_clock(d);
}

void App::set_assets(std::unique_ptr<AssetSource> source) {
  assets_ = std::move(source);
}

int App::run() {
  return QApplication::exec();
}

}  // namespace gui::inline app
