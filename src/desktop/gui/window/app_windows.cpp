// The window side of classes below this folder: the App's window bookkeeping and focus handles.
// Written with qualified names outside any namespace block, since these classes belong to the
// folders below while their bodies need the whole Window.
#include <QCoreApplication>
#include <QWidget>

#include "desktop/gui/window/window.hpp"

auto gui::App::windows() const -> std::vector<AnyWindowHandle> {
  std::vector<AnyWindowHandle> r;
  for (std::uint32_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].open) r.push_back({i, windows_[i].generation});
  return r;
}

void gui::App::close_window(AnyWindowHandle handle) {
  if (handle.index >= windows_.size()) return;
  auto& e = windows_[handle.index];
  if (!e.open || e.generation != handle.generation) return;
  if (e.leased) {  // inside its own update: closes when the update ends
    e.window->remove_window();
    return;
  }
  e.open = false;
  WindowPtr w = std::move(e.window);
  begin_update();
  w->run_closed_hooks(*this);
  end_update();
  w->hide();
  // The widget may be inside one of its own event handlers: delete on a later turn.
  closed_windows_.push_back(std::move(w));
  foreground().post([this] { closed_windows_.clear(); });
}

void gui::App::mark_windows_rendering(EntityId id) {
  for (auto& e : windows_)
    if (e.open && e.window && e.window->renders(id)) e.window->refresh_view(id);
}

void gui::App::note_notify_in_frames(EntityId id) {
  for (auto& e : windows_)
    if (e.open && e.window && e.window->is_drawing()) e.window->note_notify_now(id);
}

void gui::App::drop_image(std::uint64_t image_id) {
  for (auto& e : windows_)
    if (e.window) e.window->drop_image(image_id);
}

void gui::App::quit() {
  auto hooks = quit_hooks_;
  for (auto& h : hooks) h(*this);
  for (auto handle : windows()) close_window(handle);
  QCoreApplication::quit();
}

void gui::App::WindowDeleter::operator()(Window* window) const {
  delete window;
}

bool gui::App::dispatch_action(const Action& action) {
  for (AnyWindowHandle h : windows()) {
    Window* w = nullptr;
    auto& e = windows_[h.index];
    if (e.window && e.window->is_visible() && e.window->native_widget()->isActiveWindow())
      w = e.window.get();
    if (!w) continue;
    auto r =
        update_window(h, [&](Window& win, App& app) { return win.dispatch_action(action, app); });
    return r && *r;
  }
  return dispatch_global_action(action);
}

bool gui::FocusHandle::is_focused(const Window& window) const {
  return window.focused() == id_;
}
void gui::FocusHandle::focus(Window& window) const {
  window.focus(*this);
}
