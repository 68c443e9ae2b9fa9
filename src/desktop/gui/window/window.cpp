/*
 * Draws a window's frames and keeps what must last between them. refresh and refresh_view mark
 * what changed and post one redraw; draw then lays out, prepaints and paints the tree into image_,
 * drops cached state the frame did not use, and has the surface show the result. Views that did
 * not change reuse their trees, and when nothing else moved only their region is repainted. The
 * paint methods draw through painter_, which is set just while draw paints. Code from outside
 * enters a window by a lease that one caller holds at a time.
 */
#include "desktop/gui/window/window.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>

#include "desktop/gui/app/assets.hpp"
#include "desktop/gui/text/text_system.hpp"
#include "desktop/gui/window/hosted_view.hpp"
#include "desktop/gui/window/mesh_fill.hpp"
#include "desktop/gui/window/paint.hpp"
#include "desktop/gui/window/shadow_cache.hpp"
#include "desktop/gui/window/surface.hpp"

namespace gui::inline window {

// ---------------------------------------------------------------- App's windows

namespace detail {

// Slots of closed windows are used again. The raised generation makes old handles fail: after slot
// 0 closes at generation 1 and reopens at 2, a handle {0, 1} no longer matches in lease_window.
AnyWindowHandle open_window_impl(App& app, const WindowOptions& options,
                                 const std::function<AnyView(Window&, App&)>& build) {
  auto& entries = app.window_entries();
  std::uint32_t index = 0;
  while (index < entries.size() && entries[index].open) ++index;
  if (index == entries.size()) entries.emplace_back();
  auto& e = entries[index];
  ++e.generation;
  const AnyWindowHandle handle{index, e.generation};
  e.window = std::make_unique<Window>(app, handle, options);
  e.open = true;
  e.leased = false;
  // The window lives on the heap, so this pointer holds even if the list of entries grows during
  // build.
  Window* w = e.window.get();
  app.begin_update();
  // Leased while build runs, so that code inside it cannot enter the half-made window through its
  // handle.
  e.leased = true;
  w->set_root(build(*w, app));
  // Found again by index, not through e: build may have opened another window and grown the list.
  entries[index].leased = false;
  app.end_update();
  // This posts the first frame, so the caller gets the handle before anything is drawn.
  w->refresh();
  return handle;
}

// Gives null for an unknown slot, a closed window, an outdated generation or a window already
// leased, so updates of one window do not nest. A non-null result has begun an app update and must
// be matched by one unlease_window.
Window* lease_window(App& app, AnyWindowHandle handle) {
  auto& entries = app.window_entries();
  if (handle.index >= entries.size()) return nullptr;
  auto& e = entries[handle.index];
  if (!e.open || e.generation != handle.generation || e.leased || !e.window) return nullptr;
  e.leased = true;
  app.begin_update();
  return e.window.get();
}

void unlease_window(App& app, AnyWindowHandle handle) {
  auto& e = app.window_entries()[handle.index];
  e.leased = false;
  const bool close = e.window && e.window->close_requested();
  app.end_update();
  // A close asked for during the lease is carried out here, once the lease is released and the
  // update has ended.
  if (close) app.close_window(handle);
}

}  // namespace detail

// The set starts empty in each frame and takes in reused trees as well as fresh renders; renders()
// answers from it.
void note_rendered(Window& window, EntityId id) {
  window.rendered_.insert(id);
}

// ---------------------------------------------------------------- window

namespace {
std::uint32_t next_cache_owner() {
  // Process-wide: the shadow cache is shared by the windows of every App.
  static std::atomic<std::uint32_t> next = 0;
  // Unlike a handle's index, this number is not taken over by the next window, so cache uses of a
  // closed window are not credited to a new one.
  return ++next;  // 0 is "outside any window"
}
}  // namespace

Window::Window(App& app, AnyWindowHandle handle, const WindowOptions& options)
    : app_(app),
      handle_(handle),
      surface_(std::make_unique<Surface>(app, *this)),
      cache_owner_(next_cache_owner()) {
  surface_->setWindowTitle(QString::fromStdString(options.title));
  if (options.min_size)
    surface_->setMinimumSize(static_cast<int>(options.min_size->width),
                             static_cast<int>(options.min_size->height));
  if (options.bounds) {
    surface_->setGeometry(static_cast<int>(options.bounds->left()),
                          static_cast<int>(options.bounds->top()),
                          static_cast<int>(options.bounds->size.width),
                          static_cast<int>(options.bounds->size.height));
  } else {
    const int w = static_cast<int>(options.size.width), h = static_cast<int>(options.size.height);
    QRect area(0, 0, w, h);
    // An 800x600 window on an available area of 1920x1040 at the origin goes to x = (1920 - 800) /
    // 2 = 560 and y = 220. Without a screen the area is the window's own size, which puts it at
    // 0,0.
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    surface_->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w,
                          h);
  }
  if (options.show) surface_->show();
  if (options.focus && options.show) surface_->activateWindow();
}

namespace {
struct FrameObserverSlot {
  std::mutex lock;
  FrameObserver observer;
};
// Made on first use and never destroyed: an observer may be set while the program's statics are
// being made, and a window may close while they are being destroyed.
FrameObserverSlot& frame_observer_slot() {
  static auto* slot = new FrameObserverSlot;
  return *slot;
}

void tell_frame_observer(Window& window, const QImage* image) {
  auto& slot = frame_observer_slot();
  std::lock_guard hold(slot.lock);
  // Called with the lock held, so an observer must not call set_frame_observer: the mutex is not
  // recursive. A null image tells it that the window is going away.
  if (slot.observer) slot.observer(window, image);
}
}  // namespace

void set_frame_observer(FrameObserver observer) {
  auto& slot = frame_observer_slot();
  std::lock_guard hold(slot.lock);
  slot.observer = std::move(observer);
}

Window::~Window() {
  // Told first, while the members are still whole.
  tell_frame_observer(*this, nullptr);
  // Hosted widgets belong to their views, not to this window's widget.
  for (auto& weak : hosted_shown_)
    if (auto v = weak.lock(); v && v->widget()) {
      v->widget()->hide();
      // Detached before surface_ is destroyed, because a QWidget deletes its children.
      v->widget()->setParent(nullptr);
    }
  app_.text_system().forget_window(cache_owner_);
  ShadowCache::shared().forget_window(cache_owner_);
}

Size Window::viewport_size() const {
  return {static_cast<float>(surface_->width()), static_cast<float>(surface_->height())};
}

float Window::scale_factor() const {
  return static_cast<float>(surface_->devicePixelRatioF());
}

bool Window::renders(EntityId id) const {
  return rendered_.contains(id);
}

// The next frame renders each view again instead of reusing trees, and repaints the whole window.
void Window::refresh() {
  full_redraw_ = true;
  post_redraw();
}

void Window::note_notify_now(EntityId id) {
  // An owner pushing state into a child view from its own render: the child renders in this
  // frame, and no second frame follows for what this one already shows.
  if (laying_out_ && !rendered_.contains(id)) {
    // render_now_ makes the child render when layout reaches it, late_dirty_ adds its box to the
    // repainted region, and drawn_early_ lets refresh_view swallow the request for another frame.
    render_now_.insert(id);
    late_dirty_.insert(id);
    drawn_early_.insert(id);
  } else {
    // Either this frame has already rendered the view with its older state, or no layout is
    // running: a real redraw is needed.
    drawn_early_.erase(id);
  }
}

void Window::refresh_view(EntityId id) {
  // The mark is used up here, so a later notify of the same view does ask for a frame.
  if (drawn_early_.erase(id)) return;
  dirty_views_.insert(id);
  post_redraw();
}

void Window::post_redraw() {
  // Requests made before the posted task runs share one frame.
  if (redraw_posted_) return;
  redraw_posted_ = true;
  App* app = &app_;
  // The task holds the handle, not this, because the window may be closed before it runs.
  const AnyWindowHandle h = handle_;
  app_.foreground().post([app, h] {
    (void)app->update_window(h, [](Window& w, App& a) {
      // Cleared before drawing, so that a refresh asked for during the frame can post the next
      // one.
      w.redraw_posted_ = false;
      w.draw(a);
    });
  });
}

void Window::draw(App& app) {
  if (drawing_) return;  // a frame drawn from inside paint: the current one is that frame
  drawing_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{drawing_};
  base::OnExit end_layout{[&] {
    laying_out_ = false;
    late_dirty_.clear();
    // A frame cut short shows none of them: their notifies ask for the next frame again.
    if (std::uncaught_exceptions() > 0) drawn_early_.clear();
  }};
  drawn_early_.clear();
  // Raised before anything else uses it: caches and keyed state are stamped with this number, and
  // an older stamp at the end of the frame means unused.
  ++frames_;
  // With no view marked there is nothing to limit the work to, so the frame is full.
  const bool full = full_redraw_ || dirty_views_.empty();
  full_redraw_ = false;
  // Taken out before rendering starts, so marks made during this frame gather for the next.
  std::unordered_set<EntityId> dirty = std::move(dirty_views_);
  dirty_views_.clear();
  // Views that did not notify draw their last trees again.
  render_all_ = full;
  render_now_ = dirty;
  // Views that gave up an element or read an animation last time cannot reuse their tree. merge
  // leaves duplicates behind, hence the clear.
  render_now_.merge(render_next_);
  render_next_.clear();
  view_stack_.clear();
  views_rendered_ = 0;
  // A frame cut short leaves some notified views unrendered: the next one renders them all.
  bool finished = false;
  base::OnExit render_all_after_throw{[&] {
    if (!finished) full_redraw_ = true;
  }};
  // The old boxes are kept, because a view that moved must also be erased where it was.
  prev_view_bounds_ = std::move(view_bounds_);
  view_bounds_.clear();
  engine_.clear();
  hitboxes_.clear();
  cursors_.clear();
  deferred_.clear();
  overlay_bounds_.clear();
  hosted_.clear();
  deferred_layer_ = -1;
  records_.clear();
  ids_.clear();
  paths_.clear();
  auto_ids_.clear();
  app.text_system().begin_frame(cache_owner_);
  // A dispatch in progress keeps the previous frame's list alive.
  mouse_listeners_ = std::make_shared<std::vector<MouseListener>>();
  dispatch_nodes_.clear();
  current_node_ = -1;
  input_handlers_.clear();
  tooltips_.clear();
  rendered_.clear();
  offset_ = {};
  id_path_.clear();
  depth_ = 0;
  // The base mask runs from -1e7 to 1e7 on both axes, so masks_.back() exists from the start and
  // the first real clip is in effect the first limit.
  masks_.assign(1, Bounds{{-1e7f, -1e7f}, {2e7f, 2e7f}});
  text_styles_.assign(1, TextStyle{});
  text_styles_.back().family = app.text_system().default_family();

  const Size viewport = viewport_size();
  const float scale = scale_factor();
  // Rounded up so the image covers the last partial pixel: 333 wide at scale 1.25 is 416.25, so
  // 417. The minimum of 1 keeps a valid image to paint on when the window has no size.
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(viewport.width * scale))),
                     std::max(1, static_cast<int>(std::ceil(viewport.height * scale))));
  const bool resized = image_.size() != pixels;
  if (resized) {
    // The new image has no defined contents, which is why a resized frame is not painted in part.
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  }
  image_.setDevicePixelRatio(scale);

  AnyElement root = root_ ? std::make_unique<ViewElement>(root_) : nullptr;
  if (root) {
    // Last frame's node ranges become the ones to match against, and this frame records its own.
    view_nodes_before_.swap(view_nodes_);
    view_nodes_.clear();
    node_cursors_.clear();
    matching_nodes_ = true;
    laying_out_ = true;
    base::OnExit stop_matching{[&] { matching_nodes_ = false; }};
    const LayoutId id = root->request_layout(*this, app);
    // Deferred trees are laid out apart from the main tree and are not matched with last frame's
    // nodes.
    matching_nodes_ = false;
    engine_.compute(id, viewport, {0, 0}, true, true);
    root->prepaint(*this, app);
  }
  // A drag preview follows the pointer above everything but hints.
  if (active_drag_ && active_drag_->preview) {
    AnyElement preview = std::make_unique<ViewElement>(active_drag_->preview);
    // One below the hint's priority, so the hint sorts after the preview and is painted over it.
    defer_draw(std::move(preview), mouse_ - active_drag_->grab_offset, (1 << 30) - 1);
  }
  // A hover hint goes on top of everything.
  if (hint_view_) {
    AnyElement hint = std::make_unique<ViewElement>(*hint_view_);
    defer_draw(std::move(hint), {hint_anchor_.x + 12, hint_anchor_.y + 18}, 1 << 30);
  }
  // Deferred elements: laid out on their own at their anchor, prepainted and painted after the
  // tree in priority order, so that hit-testing matches what is drawn on top.
  std::stable_sort(deferred_.begin(), deferred_.end(),
                   [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
  // The size is read again each turn, so elements deferred during a prepaint get their turn too.
  // They come after the sort, and so paint above the earlier ones whatever their priority.
  for (std::size_t i = 0; i < deferred_.size(); ++i) {
    Deferred& d = deferred_[i];
    // The path and text style from the place of deferral come back, so keyed state and inherited
    // text are the same as if the element were drawn there.
    id_path_ = d.id_path;
    text_styles_.assign(1, d.text_style);
    d.layout = d.element->request_layout(*this, app);
    engine_.compute(d.layout, viewport, {0, 0}, false, true);
    // Keep the overlay inside the window.
    const Bounds b = engine_.bounds(d.layout);
    Point o = d.origin;
    // In a window 800 wide, an overlay 200 wide asked for at x = 700 moves to 600. One wider than
    // the window gives a negative limit and lands at 0, so its left edge stays visible.
    o.x = std::max(0.f, std::min(o.x, viewport.width - b.size.width));
    o.y = std::max(0.f, std::min(o.y, viewport.height - b.size.height));
    // Prepaint may defer more elements (the vector grows): hold this one aside meanwhile.
    AnyElement element = std::move(d.element);
    overlay_bounds_.push_back({o, b.size});
    // host_view stores this index, so that overlays later in the list can be cut out of the hosted
    // widget. -1 stands for the main tree.
    deferred_layer_ = static_cast<int>(i);
    with_element_offset(o, [&] { element->prepaint(*this, app); });
    deferred_layer_ = -1;
    deferred_[i].element = std::move(element);
    deferred_[i].origin = o;
  }
  id_path_.clear();
  text_styles_.resize(1);
  laying_out_ = false;
  // Children that were pushed state during layout changed as well, so their boxes must count in
  // the region below.
  dirty.merge(late_dirty_);
  late_dirty_.clear();
  const auto hovered_before = hovered_;
  // Hover waits until the tree and the overlays have added their hitboxes, and comes before
  // painting, which may depend on it.
  update_hover(app);

  // Only views that notified changed: when nothing else moved, repaint just their boxes.
  std::optional<Bounds> region;
  // The first frame has no earlier picture to keep, and a hover change can alter views that did
  // not notify.
  if (!full && !resized && hovered_ == hovered_before && frames_ > 1) {
    region = Bounds{};
    bool first = true;
    for (EntityId id : dirty) {
      auto before = prev_view_bounds_.find(id), now = view_bounds_.find(id);
      if (before == prev_view_bounds_.end() || now == view_bounds_.end()) {
        region.reset();  // appeared or gone: its parent changed too
        break;
      }
      // Both boxes are needed: the old one to erase, the new one to draw.
      const Bounds both = before->second.union_with(now->second);
      // The first box is taken as it is, so the empty box at the origin takes no part in the
      // union.
      region = first ? both : region->union_with(both);
      first = false;
    }
    // A changed view can push its neighbours aside. If a box outside the region moved, the whole
    // window is repainted.
    if (region && !layout_unchanged_outside(*region)) region.reset();
  }
  // Saved in full frames too, since the next frame may be a partial one and compares against this.
  prev_layout_.resize(engine_.node_count());
  for (std::size_t i = 0; i < prev_layout_.size(); ++i)
    prev_layout_[i] = engine_.bounds(static_cast<LayoutId>(i));
  partial_ = region.has_value();
  repaint_ = region.value_or(Bounds{{0, 0}, viewport});
  paint_count_ = 0;

  QPainter painter(&image_);
  painter_ = &painter;
  base::OnExit forget_painter{[&] { painter_ = nullptr; }};  // also when an element throws
  opacities_.assign(1, 1.f);
  paint_colors_.clear();
  const QRectF repaint_rect(repaint_.left(), repaint_.top(), repaint_.size.width,
                            repaint_.size.height);
  // The clip keeps last frame's pixels outside the region, although the whole tree is asked to
  // paint.
  if (partial_) painter.setClipRect(repaint_rect);
  painter.fillRect(repaint_rect, Qt::white);
  if (root) root->paint(*this, app);
  for (auto& d : deferred_) {
    id_path_ = d.id_path;
    // The origin is the clamped one from prepaint, so the overlay is drawn where its hitboxes are.
    with_element_offset(d.origin, [&] { d.element->paint(*this, app); });
  }
  id_path_.clear();
  // Ended before the observer and the surface read the image.
  painter.end();
  painter_ = nullptr;

  // Trees of views that no longer show go with them.
  std::erase_if(view_outputs_, [&](const auto& kv) { return kv.second.frame < frames_; });
  // The notified views are now rendered and painted, so a throw further down does not force a full
  // frame.
  finished = true;
  // Keyed state that no element touched this frame is gone with its element.
  std::erase_if(states_, [&](const auto& kv) { return kv.second.frame < frames_; });
  app.text_system().end_frame(cache_owner_);
  evict_caches();
  place_hosted_views();
  // The observer sees the finished image before the widget is asked to show it.
  tell_frame_observer(*this, &image_);
  sync_input_method();
  update_cursor();
  if (partial_) {
    // The extra pixel makes up for flooring the origin: a box from 10.6 with width 20.9 ends at
    // 31.5, but 10 + 21 is just 31.
    surface_->update(QRect(static_cast<int>(std::floor(repaint_.left())),
                           static_cast<int>(std::floor(repaint_.top())),
                           static_cast<int>(std::ceil(repaint_.size.width)) + 1,
                           static_cast<int>(std::ceil(repaint_.size.height)) + 1));
  } else {
    surface_->update();
  }
}

// The point is in logical units: at scale 2, x = 10.4 reads device pixel 20. A point outside the
// image, or no image yet, gives a default Color.
Color Window::pixel(Point p) const {
  const float s = static_cast<float>(image_.devicePixelRatio());
  const int x = static_cast<int>(p.x * s), y = static_cast<int>(p.y * s);
  if (image_.isNull() || x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return {};
  const QColor c = image_.pixelColor(x, y);
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

// ---------------------------------------------------------------- lifecycle

bool Window::ask_should_close(App& app) {
  // A copy is walked, so a hook may change the list. The first refusal stops the rest.
  auto hooks = should_close_;
  for (auto& h : hooks)
    if (!h(*this, app)) return false;
  return true;
}

void Window::run_closed_hooks(App& app) {
  // Moved out first, so a second call does not run the same hooks again.
  auto hooks = std::move(closed_);
  for (auto& h : hooks) h(app);
}

void Window::set_title(const std::string& title) {
  surface_->setWindowTitle(QString::fromStdString(title));
}
std::string Window::title() const {
  return surface_->windowTitle().toStdString();
}
void Window::show() {
  surface_->show();
}
void Window::hide() {
  surface_->hide();
}
void Window::activate() {
  surface_->show();
  // The offscreen platform has no stacking and says so on standard error at every raise.
  if (QGuiApplication::platformName() != QStringLiteral("offscreen")) surface_->raise();
  surface_->activateWindow();
}
bool Window::is_visible() const {
  return surface_->isVisible();
}
QWidget* Window::native_widget() {
  return surface_.get();
}

// ---------------------------------------------------------------- layout and prepaint

LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children) {
  // Both request methods pass through match_node, which moves the cursor by one node. A node made
  // without it would shift the pairing of those after it.
  return match_node(engine_.request(LayoutStyle::from(style, rem_size_), children));
}

LayoutId Window::request_measured_layout(const Style& style, MeasureFn measure,
                                         float first_baseline) {
  return match_node(engine_.request_measured(LayoutStyle::from(style, rem_size_),
                                             std::move(measure), first_baseline));
}

Bounds Window::layout_bounds(LayoutId id) const {
  Bounds b = engine_.bounds(id);
  // Overlays are laid out at 0,0 and moved by offset_: a node at 5,5 under an offset of 100,50 is
  // reported at 105,55.
  b.origin = b.origin + offset_;
  return b;
}

HitboxId Window::insert_hitbox(Bounds bounds, bool occlude) {
  // Clipped to the current mask, so a part scrolled out of sight does not take the pointer. The id
  // is an index into this frame's list and means nothing after the next draw clears it.
  hitboxes_.push_back({bounds.intersect(masks_.back()), occlude});
  return static_cast<HitboxId>(hitboxes_.size() - 1);
}

Bounds Window::hitbox_bounds(HitboxId id) const {
  return id < hitboxes_.size() ? hitboxes_[id].bounds : Bounds{};
}

bool Window::is_hovered(HitboxId id) const {
  return std::find(hovered_.begin(), hovered_.end(), id) != hovered_.end();
}

void Window::update_hover(App&) {
  hovered_.clear();
  // Walks from the last inserted, topmost hitbox down and stops at one that occludes. With 0, 1
  // and 2 under the pointer and 1 occluding, hovered_ becomes 2, 1.
  for (std::size_t i = hitboxes_.size(); i-- > 0;) {
    if (!hitboxes_[i].bounds.contains(mouse_)) continue;
    hovered_.push_back(static_cast<HitboxId>(i));
    if (hitboxes_[i].occlude) break;
  }
}

void Window::set_cursor_style(HitboxId id, Cursor cursor) {
  cursors_.emplace_back(id, cursor);
}

void Window::update_cursor() {
  Cursor c = Cursor::Arrow;
  // The cursor of the topmost hovered hitbox that sets one.
  for (HitboxId h : hovered_) {
    // Searched from the back, so the last style set for a hitbox wins.
    auto it = std::find_if(cursors_.rbegin(), cursors_.rend(),
                           [&](const auto& p) { return p.first == h; });
    if (it != cursors_.rend()) {
      c = it->second;
      break;
    }
  }
  if (c == cursor_) return;
  cursor_ = c;
  // Indexed by the value of Cursor, so the order here must follow the enum's, and a new cursor
  // needs its entry.
  static const Qt::CursorShape shapes[] = {
      Qt::ArrowCursor,      Qt::PointingHandCursor, Qt::IBeamCursor,   Qt::OpenHandCursor,
      Qt::ClosedHandCursor, Qt::CrossCursor,        Qt::SizeHorCursor, Qt::SizeVerCursor,
      Qt::SizeFDiagCursor,  Qt::SizeBDiagCursor,    Qt::BlankCursor};
  surface_->setCursor(shapes[static_cast<int>(c)]);
}

void Window::defer_draw(AnyElement element, Point origin, int priority) {
  render_view_next_frame();  // the element is given up: its view's tree cannot draw it again
  Deferred d;
  d.element = std::move(element);
  d.origin = origin;
  d.priority = priority;
  d.order = deferred_.size();
  d.id_path = id_path_;
  // Copied now, because the style stack will have changed by the time the element is laid out.
  d.text_style = text_styles_.empty() ? TextStyle{} : text_styles_.back();
  deferred_.push_back(std::move(d));
}

void Window::record_element(ElementRecord record) {
  if (recording()) records_.push_back(std::move(record));
}

void Window::note_element_id(std::string id, const std::string& global_id, Bounds bounds,
                             std::optional<std::uint64_t> focus_id) {
  // A full path keeps the last bounds noted for it, while a short id keeps its first element.
  paths_[global_id] = bounds;
  IdRecord& r = ids_[std::move(id)];
  // A repeated id just raises the count, by which the lookups refuse an ambiguous id.
  if (r.count++ == 0) {
    r.global_id = global_id;
    r.bounds = bounds;
    r.focus_id = focus_id;
  }
}

float Window::animation_progress(const ElementId& key, const Animation& animation) {
  // The start time is keyed state: once the element misses a frame, draw drops it and the
  // animation begins anew when the element returns.
  AnimationState& st = element_state<AnimationState>(id_path_ + "/animation:" + key.to_string());
  const TimePoint now = app_.foreground().now();
  if (!st.started) {
    st.started = true;
    st.start = now;
  }
  const auto total = std::chrono::duration<double>(animation.duration).count();
  // 50 ms into a 200 ms animation gives 0.25. A duration of zero or less counts as finished at
  // once, which also avoids the division.
  const float t =
      total <= 0
          ? 1.f
          : static_cast<float>(std::chrono::duration<double>(now - st.start).count() / total);
  if (t < 1) {
    request_animation_frame();
    render_view_next_frame();  // its view may have read the progress while rendering
  }
  return ease(animation.easing, t);
}

void Window::request_animation_frame() {
  // Animations in a window share one timer, so many of them still ask for one frame per tick.
  if (animation_timer_.valid() && !animation_timer_.is_done()) return;
  App* a = &app_;
  const AnyWindowHandle h = handle_;
  animation_timer_ = app_.foreground().spawn([a, h]() -> Task<void> {
    co_await a->foreground().timer(std::chrono::milliseconds(16));
    (void)a->update_window(h, [](Window& w, App&) { w.refresh(); });
  });
}

void Window::host_view(const std::shared_ptr<HostedView>& view, Bounds bounds) {
  // The clip and layer are noted now but applied after painting, when the overlays are known.
  hosted_.push_back({view, bounds, masks_.back(), deferred_layer_});
}

void Window::place_hosted_views() {
  std::vector<std::weak_ptr<HostedView>> shown;
  for (const HostedPlacement& p : hosted_) {
    auto view = p.view.lock();
    QWidget* w = view ? view->widget() : nullptr;
    if (!w) continue;
    const Bounds& b = p.bounds;
    const QRect rect(static_cast<int>(std::round(b.left())), static_cast<int>(std::round(b.top())),
                     static_cast<int>(std::round(b.size.width)),
                     static_cast<int>(std::round(b.size.height)));
    // Masks are set in the widget's own coordinates, so window boxes are shifted by its corner.
    auto local = [&](Bounds r) {
      return QRect(static_cast<int>(std::round(r.left())) - rect.x(),
                   static_cast<int>(std::round(r.top())) - rect.y(),
                   static_cast<int>(std::round(r.size.width)),
                   static_cast<int>(std::round(r.size.height)));
    };
    // Visible where its mask lets it be, except under overlays painted after it.
    QRegion region(local(b.intersect(p.clip)));
    // Layer -1 wraps to the largest size_t and plus one gives 0, so a widget in the main tree is
    // cut by each overlay. One in overlay 1 starts at overlay 2.
    for (std::size_t i = static_cast<std::size_t>(p.layer) + 1; i < overlay_bounds_.size(); ++i)
      region -= QRegion(local(overlay_bounds_[i]));
    // Done just when the parent differs, because setParent hides the widget. The show below brings
    // it back.
    if (w->parentWidget() != surface_.get()) w->setParent(surface_.get());
    if (w->geometry() != rect) w->setGeometry(rect);
    if (region.isEmpty() || rect.isEmpty()) {
      w->hide();
    } else {
      if (region == QRegion(QRect(QPoint(0, 0), rect.size())))
        w->clearMask();
      else
        w->setMask(region);
      w->show();
    }
    shown.push_back(view);
  }
  // Views whose element left the frame hide (they keep their widget for when it comes back).
  for (auto& weak : hosted_shown_) {
    // The views are held weakly, so one destroyed since the last frame is skipped.
    auto v = weak.lock();
    if (!v || !v->widget()) continue;
    const bool still =
        std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return s.lock() == v; });
    if (!still) v->widget()->hide();
  }
  hosted_shown_ = std::move(shown);
}

void Window::register_tooltip(HitboxId hitbox, const std::string& global_id,
                              TooltipBuilder builder) {
  tooltips_.push_back({hitbox, global_id, std::move(builder)});
}

std::optional<Bounds> Window::element_bounds(const ElementId& id) const {
  auto it = ids_.find(id.to_string());
  // An id seen twice in the frame has no single answer and gives nullopt, as an unknown one does.
  // element_bounds_at tells such elements apart by their full path.
  if (it == ids_.end() || it->second.count != 1) return std::nullopt;
  return it->second.bounds;
}

std::optional<Bounds> Window::element_bounds_at(std::string_view global_id) const {
  auto it = paths_.find(std::string(global_id));
  return it == paths_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::uint64_t> Window::element_focus_id(const ElementId& id) const {
  auto it = ids_.find(id.to_string());
  if (it == ids_.end() || it->second.count != 1) return std::nullopt;
  return it->second.focus_id;
}

int Window::element_id_count(const ElementId& id) const {
  auto it = ids_.find(id.to_string());
  return it == ids_.end() ? 0 : it->second.count;
}

// Writes one line per record, indented two spaces per depth. Kind "text", id "a" and text "Hi" at
// depth 1 give two spaces, then: text#a [0,0 40x16] "Hi".
std::string Window::dump() const {
  std::string out;
  char buf[128];
  for (const auto& r : records_) {
    out.append(static_cast<std::size_t>(r.depth) * 2, ' ');
    out += r.kind;
    if (!r.id.empty()) out.append("#").append(r.id);
    std::snprintf(buf, sizeof buf, " [%g,%g %gx%g]", r.bounds.left(), r.bounds.top(),
                  r.bounds.size.width, r.bounds.size.height);
    out += buf;
    if (!r.text.empty()) out.append(" \"").append(r.text).append("\"");
    if (!r.styles.empty()) out.append(" ").append(r.styles);
    out += "\n";
  }
  return out;
}

// ---------------------------------------------------------------- paint

void Window::push_clip(Bounds b) {
  // The mask is kept in prepaint as well, where there is no painter and it limits hitboxes. During
  // painting the painter's clip follows it, with a save that pop_clip must match.
  masks_.push_back(masks_.back().intersect(b));
  if (!painter_) return;
  painter_->save();
  painter_->setClipRect(QRectF(b.left(), b.top(), b.size.width, b.size.height), Qt::IntersectClip);
}

void Window::pop_clip() {
  masks_.pop_back();
  if (painter_) painter_->restore();
}

void Window::push_opacity(float o) {
  // Nested opacities multiply: 0.5 inside 0.5 paints at 0.25. Both opacity methods use the painter
  // unchecked, so they belong to painting.
  opacities_.push_back(opacities_.back() * o);
  painter_->setOpacity(opacities_.back());
}

void Window::pop_opacity() {
  opacities_.pop_back();
  painter_->setOpacity(opacities_.back());
}

bool Window::layout_unchanged_outside(Bounds region) const {
  // Same tree shape, and every box that moved stays inside the region.
  if (prev_layout_.size() != engine_.node_count()) return false;
  // Boxes are compared by node index, which pairs the right ones only while both frames request
  // their nodes in the same order. Equal counts are a first test of that.
  for (std::size_t i = 0; i < prev_layout_.size(); ++i) {
    const Bounds now = engine_.bounds(static_cast<LayoutId>(i));
    const Bounds& before = prev_layout_[i];
    if (now == before) continue;
    if (!region.contains_bounds(now) || !region.contains_bounds(before)) return false;
  }
  return true;
}

void Window::paint_quad(Bounds bounds, const Fill& background, const Edges<float>& border_widths,
                        Color border_color, BorderStyle border_style, const Corners<float>& radii) {
  if (!paint_visible(bounds)) return;
  ++paint_count_;
  draw_quad(*painter_, bounds, background, border_widths, border_color, border_style, radii);
}

// Shadows are drawn once into a raster per size and look, then copied: filling large
// antialiased outlines every frame is what a full frame spent most of its time on. The rasters
// are the process's, so a new window copies those an earlier one drew.
void Window::paint_shadows(Bounds bounds, const Corners<float>& radii,
                           std::span<const BoxShadow> shadows) {
  // The fitted radii go into both the key and the drawing, so the two agree.
  const Corners<float> r = fit_radii(bounds, radii);
  const float s = scale_factor();
  for (const BoxShadow& sh : shadows) {
    if (sh.color.transparent()) continue;
    // How far the shadow may go past the box on each side: spread 2 and blur 20 give 2 + 10 + 1 =
    // 13.
    const float reach = std::abs(sh.spread) + sh.blur / 2 + 1;
    // A negative offset moves the left or top edge out, a positive one the far edge. With offset
    // 4, width 100 and reach 13 the extent is 100 + 4 + 26 = 130 wide.
    const Bounds extent{{bounds.left() + std::min(0.f, sh.offset.x) - reach,
                         bounds.top() + std::min(0.f, sh.offset.y) - reach},
                        {bounds.size.width + std::abs(sh.offset.x) + 2 * reach,
                         bounds.size.height + std::abs(sh.offset.y) + 2 * reach}};
    if (!paint_visible(extent)) continue;
    ++paint_count_;
    // Snapped outwards to whole device pixels, so the raster can be copied without resampling.
    const int x0 = static_cast<int>(std::floor(extent.left() * s));
    const int y0 = static_cast<int>(std::floor(extent.top() * s));
    const int w = static_cast<int>(std::ceil(extent.right() * s)) - x0;
    const int h = static_cast<int>(std::ceil(extent.bottom() * s)) - y0;
    if (w <= 0 || h <= 0) continue;
    // The box relative to the raster's corner keeps just its sub-pixel position. At scale 1 and
    // reach 13, boxes at x = 50 and x = 80 both get a local left of 13 and share a raster.
    const Bounds local{
        {bounds.left() - static_cast<float>(x0) / s, bounds.top() - static_cast<float>(y0) / s},
        bounds.size};
    char key[256];
    // Whatever changes the pixels has to be in the key, or one shadow would be drawn with
    // another's raster.
    std::snprintf(key, sizeof key, "%g,%g,%g,%g|%g,%g,%g,%g|%g,%g,%g,%g|%08x|%g", local.left(),
                  local.top(), local.size.width, local.size.height, r.top_left, r.top_right,
                  r.bottom_right, r.bottom_left, sh.offset.x, sh.offset.y, sh.blur, sh.spread,
                  (unsigned{sh.color.r} << 24) | (unsigned{sh.color.g} << 16) |
                      (unsigned{sh.color.b} << 8) | unsigned{sh.color.a},
                  s);
    const QImage raster = ShadowCache::shared().find_or_draw(key, cache_owner_, frames_, [&] {
      QImage drawn(w, h, QImage::Format_ARGB32_Premultiplied);
      drawn.fill(Qt::transparent);
      {
        QPainter p(&drawn);
        p.scale(s, s);
        draw_shadows(p, local, r, std::span<const BoxShadow>(&sh, 1));
      }
      // Set after painting: QPainter applies an image's ratio itself, and together with p.scale
      // the shadow would be scaled twice.
      drawn.setDevicePixelRatio(s);
      return drawn;
    });
    painter_->drawImage(QPointF(static_cast<float>(x0) / s, static_cast<float>(y0) / s), raster);
  }
}

void Window::paint_path(const PathShape& path) {
  draw_path(*painter_, path);
}

void Window::paint_mesh(const MeshShape& mesh) {
  fill_mesh(*painter_, mesh, content_mask());
}

void Window::paint_image(Bounds bounds, const Image& image, const Corners<float>& radii) {
  if (!image || bounds.size.width <= 0 || bounds.size.height <= 0) return;
  if (!paint_visible(bounds)) {
    // Still shown: keep its cached raster for the frames to come.
    if (auto keys = image_keys_.find(image->id()); keys != image_keys_.end())
      for (const auto& k : keys->second)
        if (auto e = image_cache_.find(k); e != image_cache_.end()) e->second.frame = frames_;
    return;
  }
  ++paint_count_;
  const float s = scale_factor();
  const int w = static_cast<int>(std::ceil(bounds.size.width * s));
  const int h = static_cast<int>(std::ceil(bounds.size.height * s));
  // Keyed by device size as well as id, so an image shown at two sizes has two entries and does
  // not rescale them in turn.
  const std::string key =
      std::to_string(image->id()) + ":" + std::to_string(w) + "x" + std::to_string(h);
  auto it = image_cache_.find(key);
  if (it == image_cache_.end()) {
    QImage scaled =
        (image->width() == w && image->height() == h)
            ? image->image()
            : image->image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    it = image_cache_.emplace(key, ImageCacheEntry{std::move(scaled), image->id()}).first;
    // Lists the keys of each image, so that drop_image and the unpainted case above find its sizes
    // without walking the cache.
    image_keys_[image->id()].push_back(key);
  }
  it->second.frame = frames_;
  QImage img = it->second.scaled;
  img.setDevicePixelRatio(s);
  const Corners<float> r = fit_radii(bounds, radii);
  const bool rounded = r.top_left > 0 || r.top_right > 0 || r.bottom_left > 0 || r.bottom_right > 0;
  if (rounded) {
    // Saved so that the rounded clip ends with this image.
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setClipPath(rounded_path(bounds, r), Qt::IntersectClip);
  }
  painter_->drawImage(QPointF(bounds.left(), bounds.top()), img);
  if (rounded) painter_->restore();
}

void Window::drop_image(std::uint64_t image_id) {
  auto it = image_keys_.find(image_id);
  if (it == image_keys_.end()) return;
  for (const auto& k : it->second) image_cache_.erase(k);
  image_keys_.erase(it);
}

void Window::evict_caches() {
  // A scaled image not painted this frame goes: a tile showing a video paints a new image every
  // frame, and keeping the old ones is what grows memory. SVG rasters are small and stay a
  // little longer (an icon that blinks is not re-rasterised every time).
  constexpr std::uint64_t kSvgFrames = 60;
  for (auto it = image_cache_.begin(); it != image_cache_.end();) {
    if (it->second.frame >= frames_) {
      ++it;
      continue;
    }
    if (auto k = image_keys_.find(it->second.image_id); k != image_keys_.end()) {
      // The key is removed from the image's list before the entry that holds it is erased, and an
      // empty list goes too, so both maps stay in step.
      std::erase(k->second, it->first);
      if (k->second.empty()) image_keys_.erase(k);
    }
    it = image_cache_.erase(it);
  }
  // An icon last painted in frame 10 goes in frame 71, as 10 + 60 < 71. The margin also covers
  // icons outside a partial repaint, which are not stamped.
  std::erase_if(svg_cache_, [&](const auto& kv) { return kv.second.frame + kSvgFrames < frames_; });
  ShadowCache::shared().end_frame(cache_owner_, frames_);
}

std::size_t Window::cached_rasters() const {
  return image_cache_.size() + svg_cache_.size() + ShadowCache::shared().used_by(cache_owner_);
}

// A shadow used by two windows counts in both, so adding up the windows can exceed the memory
// really held.
std::size_t Window::cached_raster_bytes() const {
  std::size_t n = 0;
  for (const auto& [k, e] : image_cache_) n += static_cast<std::size_t>(e.scaled.sizeInBytes());
  for (const auto& [k, e] : svg_cache_) n += static_cast<std::size_t>(e.raster.sizeInBytes());
  return n + ShadowCache::shared().bytes_used_by(cache_owner_);
}

void Window::paint_svg(Bounds bounds, std::string_view asset_path, Color tint, App& app) {
  if (bounds.size.width <= 0 || bounds.size.height <= 0) return;
  const float s = scale_factor();
  const int w = static_cast<int>(std::ceil(bounds.size.width * s));
  const int h = static_cast<int>(std::ceil(bounds.size.height * s));
  if (!paint_visible(bounds)) return;
  ++paint_count_;
  char tint_hex[16];
  std::snprintf(tint_hex, sizeof tint_hex, "%02x%02x%02x%02x", tint.r, tint.g, tint.b, tint.a);
  // The tint is part of the key because the raster holds the final colour: one icon in two colours
  // takes two entries.
  const std::string key =
      std::string(asset_path) + ":" + std::to_string(w) + "x" + std::to_string(h) + ":" + tint_hex;
  auto it = svg_cache_.find(key);
  if (it == svg_cache_.end()) {
    // A missing or broken asset draws nothing and is not cached: it may appear later.
    const std::string_view bytes = app.assets().load(asset_path);
    if (bytes.empty()) return;
    // The source's bytes outlive the renderer: no copy.
    QSvgRenderer renderer(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!renderer.isValid()) return;
    QImage raster(w, h, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::transparent);
    {
      // The inner block ends the painter before the raster is moved into the cache.
      QPainter p(&raster);
      p.setRenderHint(QPainter::Antialiasing, true);
      renderer.render(&p, QRectF(0, 0, w, h));
      // The shape keeps its coverage and takes the tint colour.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(QRectF(0, 0, w, h), to_qcolor(tint));
    }
    it = svg_cache_.emplace(key, SvgCacheEntry{std::move(raster)}).first;
  }
  it->second.frame = frames_;
  QImage img = it->second.raster;
  // The raster is in device pixels. With the ratio set, a 48 pixel raster at scale 1.5 covers 32
  // logical units.
  img.setDevicePixelRatio(s);
  painter_->drawImage(QPointF(bounds.left(), bounds.top()), img);
}

}  // namespace gui::inline window
