#pragma once
// A window: a QWidget surface, its root view, and the per-frame state the elements use while
// they lay out, prepaint and paint. Frames are drawn into an image that the surface shows, so a
// frame can be drawn synchronously on demand and captured headless.
#include <QImage>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/on_exit.hpp"
#include "desktop/gui/app/app.hpp"
#include "desktop/gui/input/action.hpp"
#include "desktop/gui/input/focus.hpp"
#include "desktop/gui/input/input.hpp"
#include "desktop/gui/input/input_handler.hpp"
#include "desktop/gui/layout/layout.hpp"
#include "desktop/gui/layout/style.hpp"
#include "desktop/gui/window/animation.hpp"
#include "desktop/gui/window/drag.hpp"
#include "desktop/gui/window/element_input_handler.hpp"
#include "desktop/gui/window/image.hpp"
#include "desktop/gui/window/view.hpp"

class QPainter;
class QWidget;

namespace gui::inline window {

class Surface;
struct PathShape;
struct MeshShape;
class HostedView;

struct AnyWindowHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  // f(Window&, App&); fails with "window not found".
  template <class F>
  auto update(App& app, F&& f) const {
    return app.update_window(*this, std::forward<F>(f));
  }
  friend bool operator==(AnyWindowHandle, AnyWindowHandle) = default;
};

template <class V>
struct WindowHandle : AnyWindowHandle {
  // f(V& root, Window&, Context<V>&)
  template <class F>
  auto update(App& app, F&& f) const;
};

struct WindowOptions {
  std::optional<Bounds> bounds;  // else centred on the display
  Size size{1024, 768};
  std::optional<Size> min_size;
  std::string title;
  bool focus = true;
  bool show = true;
};

using HitboxId = std::uint32_t;

// One element of the last frame, for tests and self-checks.
struct ElementRecord {
  std::string id;         // the element's own id, "" when it has none
  std::string global_id;  // the path of ids from the root
  std::string kind;
  Bounds bounds;
  int depth = 0;
  std::string text;
  std::string styles;  // key styles, e.g. "bg=#eaf2f9 color=#26374b size=12"
  std::optional<std::uint64_t> focus_id;
};

using TooltipBuilder = std::function<AnyView(Window&, App&)>;

// The one process-wide observer of drawn frames (the class recorder copies what it records):
// called on the UI thread after each frame with its image, and with null when the window goes.
using FrameObserver = std::function<void(Window&, const QImage*)>;
void set_frame_observer(FrameObserver observer);

class Window {
 public:
  Window(App& app, AnyWindowHandle handle, const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  AnyWindowHandle handle() const { return handle_; }
  void set_root(AnyView root) { root_ = std::move(root); }
  const AnyView& root() const { return root_; }

  // --- geometry
  Size viewport_size() const;
  float scale_factor() const;
  float rem_size() const { return rem_size_; }
  void set_rem_size(float px) { rem_size_ = px; }
  Point mouse_position() const { return mouse_; }
  Modifiers modifiers() const { return modifiers_; }

  // --- frames
  // Asks for a redraw of the whole window on a later turn.
  void refresh();
  // Asks for a redraw because this rendered view notified. When only such views changed and
  // nothing else moved, the next frame repaints and flushes only their regions.
  void refresh_view(EntityId id);
  // A notify that arrives while this window draws: a view notified during layout before its
  // turn renders in this frame, and the redraw its notify would ask for afterwards is dropped;
  // one notified after its turn still gets its next frame.
  void note_notify_now(EntityId id);
  // Region repainted by the last frame (the whole window for a full frame).
  Bounds last_repaint() const { return repaint_; }
  // Paint primitives drawn by the last frame (those outside a partial repaint are skipped).
  std::uint64_t paint_count() const { return paint_count_; }
  // Whether an element with these bounds is inside the region being repainted.
  bool paint_visible(Bounds bounds) const { return !partial_ || bounds.intersects(repaint_); }
  // Draws one complete frame now: render, layout, prepaint, paint.
  void draw(App& app);
  bool is_drawing() const { return drawing_; }
  std::uint64_t frame_count() const { return frames_; }
  const QImage& frame_image() const { return image_; }
  // Pixel at a logical point of the last frame.
  Color pixel(Point p) const;
  bool renders(EntityId id) const;
  // How many views rendered anew in the last frame (the others reused their element trees).
  std::size_t views_rendered() const { return views_rendered_; }
  // A rendered view's box this frame (for partial repaints).
  void note_view_bounds(EntityId id, Bounds bounds) { view_bounds_[id] = bounds; }

  // --- lifecycle
  void on_should_close(std::function<bool(Window&, App&)> hook) {
    should_close_.push_back(std::move(hook));
  }
  void on_closed(std::function<void(App&)> hook) { closed_.push_back(std::move(hook)); }
  bool ask_should_close(App& app);
  void run_closed_hooks(App& app);
  // Closes the window once the current update ends.
  void remove_window() { close_requested_ = true; }
  bool close_requested() const { return close_requested_; }
  void set_title(const std::string& title);
  std::string title() const;
  void show();
  void hide();
  void activate();
  bool is_visible() const;
  QWidget* native_widget();

  // --- for views: element trees kept across frames. A view that did not notify draws its last
  // tree again (a full refresh renders every view); elements must allow request_layout, prepaint
  // and paint to run again in later frames.
  // The tree to reuse for this view, or nullptr when it must render.
  Element* reusable_view_output(EntityId id);
  // Keeps a view's new tree; returns it, or nullptr when the view already drew this frame (shown
  // twice: the caller keeps this copy itself).
  Element* keep_view_output(EntityId id, AnyElement& output);
  // The view whose tree is being drawn, for what happens inside it.
  template <class F>
  void with_view(EntityId id, F&& f) {
    view_stack_.push_back(id);
    base::OnExit restore{[&] { view_stack_.pop_back(); }};
    f();
  }
  // Around a view's request_layout: the layout nodes of a reused tree are matched with the
  // last frame's, so that unchanged subtrees keep their layout.
  void begin_view_layout(EntityId id, bool reused);
  void end_view_layout(EntityId id);
  // The innermost view drawing now renders anew next frame: its tree gave up an element
  // (defer_draw) or follows an animation.
  void render_view_next_frame() {
    if (!view_stack_.empty()) render_next_.insert(view_stack_.back());
  }

  // --- for elements: layout
  LayoutId request_layout(const Style& style, std::span<const LayoutId> children);
  LayoutId request_measured_layout(const Style& style, MeasureFn measure,
                                   float first_baseline = NAN);
  Bounds layout_bounds(LayoutId id) const;
  Size layout_content_size(LayoutId id) const { return engine_.content_size(id); }
  LayoutEngine& layout_engine() { return engine_; }

  // --- for elements: nesting
  // The with_* helpers restore their state on the way out, also when f throws.
  template <class F>
  void with_element_offset(Point offset, F&& f) {
    const Point saved = offset_;
    offset_ = offset_ + offset;
    base::OnExit restore{[&] { offset_ = saved; }};
    f();
  }
  // Pushes an element id onto the path that makes global ids (keyed state).
  template <class F>
  void with_element_id(const std::optional<ElementId>& id, F&& f) {
    if (!id) return f();
    const std::size_t saved = id_path_.size();
    id_path_ += '/';
    id_path_ += id->to_string();
    base::OnExit restore{[&] { id_path_.resize(saved); }};
    f();
  }
  const std::string& global_id() const { return id_path_; }
  // The offset added to layout bounds at this point of the tree (ancestors' scrolling).
  Point element_offset() const { return offset_; }
  // The next automatic id under the current path ("auto", n), counted per frame.
  ElementId auto_element_id() { return ElementId("auto", auto_ids_[id_path_]++); }
  template <class F>
  void with_text_style(const TextStyleRefinement& r, F&& f) {
    text_styles_.push_back(text_styles_.back());
    text_styles_.back().refine(r);
    base::OnExit restore{[&] { text_styles_.pop_back(); }};
    f();
  }
  const TextStyle& text_style() const { return text_styles_.back(); }
  template <class F>
  void with_depth(F&& f) {
    ++depth_;
    base::OnExit restore{[&] { --depth_; }};
    f();
  }

  // --- for elements: prepaint
  HitboxId insert_hitbox(Bounds bounds, bool occlude = false);
  bool is_hovered(HitboxId id) const;
  Bounds hitbox_bounds(HitboxId id) const;
  void set_cursor_style(HitboxId id, Cursor cursor);
  void defer_draw(AnyElement element, Point origin, int priority);
  // Full element records (kinds, texts, key styles) are kept only while a test driver is
  // attached: formatting them costs on every frame.
  bool recording() const { return drivers_ > 0; }
  void attach_driver(int delta) { drivers_ += delta; }
  void record_element(ElementRecord record);
  // Every element with an id notes where it is, driver or not (self-checks find them).
  void note_element_id(std::string id, const std::string& global_id, Bounds bounds,
                       std::optional<std::uint64_t> focus_id);
  // A record of an element of this kind at the current place in the tree.
  ElementRecord element_record(std::string kind, Bounds bounds) const {
    ElementRecord r;
    r.global_id = global_id();
    r.kind = std::move(kind);
    r.bounds = bounds;
    r.depth = depth();
    return r;
  }
  int depth() const { return depth_; }
  // Keyed element state that survives re-renders while the element keeps appearing.
  template <class S>
  S& element_state(const std::string& global_id) {
    auto key = std::make_pair(global_id, std::type_index(typeid(S)));
    auto& e = states_[key];
    if (!e.value) e.value = std::make_shared<S>();
    e.frame = frames_;
    return *static_cast<S*>(e.value.get());
  }
  void register_tooltip(HitboxId hitbox, const std::string& global_id, TooltipBuilder builder);
  // A native widget placed at these bounds for this frame (clipped by the current mask).
  void host_view(const std::shared_ptr<HostedView>& view, Bounds bounds);
  // Eased progress (0..1) of the one-shot animation under key at the current place in the tree;
  // asks for the next frame while it is below 1.
  float animation_progress(const ElementId& key, const Animation& animation);
  // Draws another frame about a display refresh from now (once, however often asked).
  void request_animation_frame();

  // --- for elements: paint
  QPainter& painter() { return *painter_; }
  // Clips painting and hit-testing (hitboxes are cut to the mask) of what f draws.
  template <class F>
  void with_content_mask(Bounds mask, F&& f) {
    push_clip(mask);
    base::OnExit restore{[&] { pop_clip(); }};
    f();
  }
  Bounds content_mask() const { return masks_.back(); }
  template <class F>
  void with_opacity(float opacity, F&& f) {
    push_opacity(opacity);
    base::OnExit restore{[&] { pop_opacity(); }};
    f();
  }
  // Text colour set on an ancestor in its paint-time (state) style, if any.
  std::optional<Color> paint_text_color() const {
    return paint_colors_.empty() ? std::nullopt : paint_colors_.back();
  }
  template <class F>
  void with_paint_text_color(std::optional<Color> c, F&& f) {
    if (!c) return f();
    paint_colors_.push_back(c);
    base::OnExit restore{[&] { paint_colors_.pop_back(); }};
    f();
  }
  void paint_quad(Bounds bounds, const Fill& background, const Edges<float>& border_widths,
                  Color border_color, BorderStyle border_style, const Corners<float>& radii);
  void paint_shadows(Bounds bounds, const Corners<float>& radii,
                     std::span<const BoxShadow> shadows);
  void paint_path(const PathShape& path);
  // A filled triangle mesh (stroke meshes) within the content mask.
  void paint_mesh(const MeshShape& mesh);
  // Counts a primitive an element painted itself through painter().
  void count_paint() { ++paint_count_; }
  void paint_image(Bounds bounds, const Image& image, const Corners<float>& radii);
  // An SVG asset drawn in one colour.
  void paint_svg(Bounds bounds, std::string_view asset_path, Color tint, App& app);
  void drop_image(std::uint64_t image_id);
  // Scaled images, SVG and shadow rasters held for the next frames.
  // (Shadows are the process's: those this window painted during its last frames count.)
  std::size_t cached_rasters() const;
  std::size_t cached_raster_bytes() const;

  // --- for elements: input listeners (registered during paint, used until the next frame)
  using MouseListener = std::function<void(const InputEvent&, DispatchPhase, Window&, App&)>;
  template <class E, class F>
  void on_mouse_event(F f) {
    mouse_listeners_->push_back(
        [f = std::move(f)](const InputEvent& ev, DispatchPhase phase, Window& w, App& app) mutable {
          if (const E* e = std::get_if<E>(&ev)) f(*e, phase, w, app);
        });
  }
  void stop_propagation() { propagate_ = false; }
  // A press that may become a click of the element with this global id (cleared after every
  // release).
  void set_pending_click(const std::string& global_id, const MouseDownEvent& down) {
    pending_clicks_[global_id] = down;
  }
  std::optional<MouseDownEvent> pending_click(const std::string& global_id) const {
    auto it = pending_clicks_.find(global_id);
    return it == pending_clicks_.end() ? std::nullopt : std::optional(it->second);
  }
  bool propagating() const { return propagate_; }

  // --- focus and key dispatch. A key goes to key listeners (capture from the root in, bubble
  // from the focused element out), then as the actions of its bindings (deepest key context
  // first; each from the focused element out, then the app's handlers), and when nobody took it
  // its text goes to the focused input handler.
  using KeyListener = std::function<void(const KeyDownEvent&, DispatchPhase, Window&, App&)>;
  using ActionListener = std::function<void(const Action&, DispatchPhase, Window&, App&)>;
  // tab_stop: reachable with tab / shift-tab (not when disabled).
  void begin_dispatch_node(std::optional<std::uint64_t> focus_id, bool tab_stop = true);
  void end_dispatch_node();
  void on_key_down(KeyListener listener);
  void set_key_context(std::string context);
  // A bubble-phase action listener takes the action unless it calls propagate().
  void on_action(std::type_index type, ActionListener listener);
  void propagate() { propagate_ = true; }
  // From the focused element outward (the root when nothing is focused), then the app's
  // handlers; true when someone took it.
  bool dispatch_action(const Action& action, App& app);
  void focus(const FocusHandle& handle) { focus_id(handle.id()); }
  void focus_id(std::uint64_t id);
  void blur();
  std::optional<std::uint64_t> focused() const { return focused_; }
  // A press focuses the innermost focusable element under the pointer: true for the first
  // element that asks during one press, false for its ancestors after it.
  bool claim_press_focus() { return !std::exchange(press_focus_claimed_, true); }
  // Tab order is paint order over the last frame's tab stops; both wrap around.
  void focus_next();
  void focus_previous();
  // f runs after the update in which the handle gained (in) or lost (out) focus.
  FocusSubscription on_focus_in(const FocusHandle& handle, std::function<void(Window&, App&)> f);
  FocusSubscription on_focus_out(const FocusHandle& handle, std::function<void(Window&, App&)> f);
  // The key contexts from the focused element outward ("" where none is set).
  std::vector<std::string> key_context_path() const;

  // --- input method: registered while painting, for this frame
  void handle_input(const FocusHandle& handle, std::shared_ptr<InputHandler> handler);
  std::shared_ptr<InputHandler> focused_input_handler() const;
  void dispatch_ime(const ImeEvent& event, App& app);
  // Asks the platform for its character palette (none on Linux desktops without a portal).
  void show_character_palette();

  // --- drag and drop
  void set_pending_drag(PendingDrag drag) { pending_drag_ = std::move(drag); }
  void start_drag(ActiveDrag drag);
  void cancel_drag();
  const std::optional<ActiveDrag>& active_drag() const { return active_drag_; }
  template <class T>
  bool is_dragging() const {
    return active_drag_ && active_drag_->type == typeid(T);
  }

  // --- input: the one path for Qt events and synthetic ones
  void dispatch_input(const InputEvent& event, App& app);
  Cursor current_cursor() const { return cursor_; }
  std::optional<AnyView> active_hint() const { return hint_view_; }

  // --- tests and self-checks
  // By the element's own id; none when no element or several elements of the last frame carry
  // it (give such elements a full path instead).
  std::optional<Bounds> element_bounds(const ElementId& id) const;
  // By the full path of ids from the root ("/main/go#3").
  std::optional<Bounds> element_bounds_at(std::string_view global_id) const;
  // The focus id of the focusable element with this id (unambiguous as above).
  std::optional<std::uint64_t> element_focus_id(const ElementId& id) const;
  // How many elements of the last frame carry this id.
  int element_id_count(const ElementId& id) const;
  const std::vector<ElementRecord>& element_records() const { return records_; }
  std::string dump() const;

 private:
  struct StateEntry {
    std::shared_ptr<void> value;
    std::uint64_t frame = 0;
  };
  struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::type_index>& k) const {
      return std::hash<std::string>()(k.first) ^ k.second.hash_code();
    }
  };
  struct Hitbox {
    Bounds bounds;
    bool occlude = false;
  };
  struct Deferred {
    AnyElement element;
    Point origin;
    int priority = 0;
    std::size_t order = 0;
    LayoutId layout = 0;
    std::string id_path;
    TextStyle text_style;
  };
  struct DispatchNode {
    int parent = -1;
    std::optional<std::uint64_t> focus_id;
    bool tab_stop = true;
    std::string key_context;
    std::vector<KeyListener> key_down;
    std::vector<std::pair<std::type_index, ActionListener>> actions;
  };
  struct FocusListener {
    std::uint64_t focus_id;
    bool in;
    std::shared_ptr<bool> alive;
    std::function<void(Window&, App&)> fn;
  };
  struct HostedPlacement {
    std::weak_ptr<HostedView> view;
    Bounds bounds;
    Bounds clip;
    int layer = -1;  // the deferred element it is in (-1: the tree); later overlays cover it
  };
  void place_hosted_views();
  struct TooltipTarget {
    HitboxId hitbox;
    std::string global_id;
    TooltipBuilder builder;
  };

  void push_clip(Bounds b);
  void pop_clip();
  void push_opacity(float o);
  void pop_opacity();
  void update_hover(App& app);
  void update_cursor();
  void update_hint_target(App& app);
  void show_hint(const std::string& global_id, App& app);
  void dispatch_key(const KeyDownEvent& event, App& app);
  std::vector<int> dispatch_path() const;
  bool dispatch_action_on_path(const Action& action, const std::vector<int>& path,
                               const std::vector<DispatchNode>& nodes, App& app);
  void focus_changed(std::optional<std::uint64_t> before);
  void sync_input_method();
  int click_count_for(const MouseDownEvent& e);

  App& app_;
  AnyWindowHandle handle_;
  std::unique_ptr<Surface> surface_;
  AnyView root_;
  float rem_size_ = 16;
  Point mouse_{-1, -1};
  Modifiers modifiers_;
  std::optional<MouseButton> pressed_;
  std::optional<PendingDrag> pending_drag_;
  std::optional<ActiveDrag> active_drag_;

  // frame
  bool drawing_ = false;
  // Between the start of layout and the end of the deferred elements' layout: a view that
  // notifies then, before its own turn, renders in this frame (late_dirty_), and its notify asks
  // for no further frame (drawn_early_).
  bool laying_out_ = false;
  std::unordered_set<EntityId> late_dirty_;
  std::unordered_set<EntityId> drawn_early_;
  bool redraw_posted_ = false;
  bool full_redraw_ = true;                   // something besides view notifies asked for it
  std::unordered_set<EntityId> dirty_views_;  // views that notified since the last frame
  std::unordered_map<EntityId, Bounds> view_bounds_, prev_view_bounds_;
  std::vector<Bounds> prev_layout_;  // every node's box of the last frame
  bool partial_ = false;
  // Views' element trees by entity, with the frame that last drew each.
  struct ViewOutput {
    AnyElement element;
    std::uint64_t frame = 0;
  };
  std::unordered_map<EntityId, ViewOutput> view_outputs_;
  bool render_all_ = true;                   // this frame renders every view
  std::unordered_set<EntityId> render_now_;  // views that render this frame
  std::unordered_set<EntityId> render_next_;
  std::vector<EntityId> view_stack_;
  std::size_t views_rendered_ = 0;
  // Each view's layout nodes (first id, count) this frame and the last, with what they
  // inherited: a reused tree requests the same nodes again, in the same order.
  struct ViewNodes {
    LayoutId first = 0;
    std::uint32_t count = 0;
    TextStyle text_style;
    float rem = 0;
  };
  std::unordered_map<EntityId, ViewNodes> view_nodes_, view_nodes_before_;
  struct NodeCursor {
    std::optional<LayoutId> before;  // the last frame's id of the next node requested
    LayoutId first = 0;
    bool recorded = false;
  };
  std::vector<NodeCursor> node_cursors_;  // the views being laid out
  bool matching_nodes_ = false;           // the window's tree (not overlays or list rows)
  Bounds repaint_;
  std::uint64_t paint_count_ = 0;
  // The region a frame may repaint alone, if only dirty views changed.
  bool layout_unchanged_outside(Bounds region) const;
  void post_redraw();
  LayoutId match_node(LayoutId id);
  std::uint64_t frames_ = 0;
  QImage image_;
  LayoutEngine engine_;
  Point offset_;
  std::string id_path_;
  std::vector<TextStyle> text_styles_;
  int depth_ = 0;
  std::vector<Hitbox> hitboxes_;
  std::vector<HitboxId> hovered_;  // hitboxes under the pointer, top first
  std::vector<std::pair<HitboxId, Cursor>> cursors_;
  std::vector<Deferred> deferred_;
  int deferred_layer_ = -1;             // the deferred element being prepainted
  std::vector<Bounds> overlay_bounds_;  // each deferred element's box, in paint order
  std::vector<HostedPlacement> hosted_;
  std::vector<std::weak_ptr<HostedView>> hosted_shown_;  // placed by the last frame
  std::vector<ElementRecord> records_;
  int drivers_ = 0;
  struct IdRecord {
    std::string global_id;
    Bounds bounds;
    std::optional<std::uint64_t> focus_id;
    int count = 0;
  };
  std::unordered_map<std::string, IdRecord> ids_;
  std::unordered_map<std::string, std::uint64_t> auto_ids_;
  std::unordered_map<std::string, Bounds> paths_;
  std::shared_ptr<std::vector<MouseListener>> mouse_listeners_ =
      std::make_shared<std::vector<MouseListener>>();
  std::vector<DispatchNode> dispatch_nodes_;
  int current_node_ = -1;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<InputHandler>>> input_handlers_;
  std::vector<FocusListener> focus_listeners_;
  std::vector<TooltipTarget> tooltips_;
  std::unordered_map<std::pair<std::string, std::type_index>, StateEntry, PairHash> states_;
  std::unordered_set<EntityId> rendered_;
  QPainter* painter_ = nullptr;
  std::vector<float> opacities_;
  std::vector<Bounds> masks_{Bounds{{-1e7f, -1e7f}, {2e7f, 2e7f}}};
  std::vector<std::optional<Color>> paint_colors_;
  bool propagate_ = true;
  bool press_focus_claimed_ = false;
  std::unordered_map<std::string, MouseDownEvent> pending_clicks_;

  // focus, pointer, hints
  std::optional<std::uint64_t> focused_;
  Cursor cursor_ = Cursor::Arrow;
  TimePoint last_down_time_{};
  Point last_down_pos_{};
  int last_click_count_ = 0;
  std::string hint_target_;
  std::optional<AnyView> hint_view_;
  Point hint_anchor_;
  Task<void> hint_timer_;
  Task<void> animation_timer_;

  // caches: rasters not painted during the last frames go (video frames are new images
  // every frame); drop_image releases at once.
  struct ImageCacheEntry {
    QImage scaled;
    std::uint64_t image_id = 0;
    std::uint64_t frame = 0;
  };
  struct SvgCacheEntry {
    QImage raster;
    std::uint64_t frame = 0;
  };
  void evict_caches();
  std::uint32_t cache_owner_;  // this window's key in the text and shadow caches
  std::unordered_map<std::string, SvgCacheEntry> svg_cache_;
  std::unordered_map<std::string, ImageCacheEntry> image_cache_;
  std::unordered_map<std::uint64_t, std::vector<std::string>> image_keys_;

  // lifecycle
  std::vector<std::function<bool(Window&, App&)>> should_close_;
  std::vector<std::function<void(App&)>> closed_;
  bool close_requested_ = false;

  friend class Surface;
  friend void note_rendered(Window& window, EntityId id);
};

// --- App's window templates

namespace detail {
AnyWindowHandle open_window_impl(App& app, const WindowOptions& options,
                                 const std::function<AnyView(Window&, App&)>& build);
Window* lease_window(App& app, AnyWindowHandle handle);
void unlease_window(App& app, AnyWindowHandle handle);
}  // namespace detail

template <class V>
template <class F>
auto WindowHandle<V>::update(App& app, F&& f) const {
  using R = std::invoke_result_t<F, V&, Window&, Context<V>&>;
  return app.update_window(*this, [&](Window& w, App& a) -> R {
    Entity<V> root(&a, w.root().id());
    return a.update(root, [&](V& view, Context<V>& cx) -> R { return f(view, w, cx); });
  });
}

}  // namespace gui::inline window

// The App's window templates, members of a class of the folder below: defined outside any
// namespace block so that they may live here, where Window is complete.
template <class V, class F>
requires gui::RootBuilder<F, V> gui::WindowHandle<V> gui::App::open_window(
    const WindowOptions& options, F&& build_root) {
  AnyWindowHandle h = ::gui::window::detail::open_window_impl(
      *this, options, [&](Window& w, App& app) -> AnyView { return AnyView(build_root(w, app)); });
  WindowHandle<V> typed;
  typed.index = h.index;
  typed.generation = h.generation;
  return typed;
}

template <class F>
auto gui::App::update_window(AnyWindowHandle handle, F&& f) {
  using R = std::invoke_result_t<F, Window&, App&>;
  Window* w = ::gui::window::detail::lease_window(*this, handle);
  if (!w) return Result<R>(std::unexpected(std::string(kWindowNotFound)));
  struct Guard {
    App& app;
    AnyWindowHandle h;
    ~Guard() { ::gui::window::detail::unlease_window(app, h); }
  } guard{*this, handle};
  if constexpr (std::is_void_v<R>) {
    f(*w, *this);
    return Result<void>();
  } else {
    return Result<R>(f(*w, *this));
  }
}
