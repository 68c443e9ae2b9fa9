/*
 * Sizes and places a tree of boxes by flex, grid and absolute positioning rules modelled on CSS.
 * Nodes are requested children first into flat arrays; compute then walks down from the root
 * through compute_node, which hands each node to the leaf, flex or grid routine. Measuring calls
 * (perform false) only return sizes and are cached on the node, while performing calls also store
 * the children's places relative to their parent. finish_absolute turns those into final positions
 * in a last walk. clear keeps the previous arrays, so nodes linked by same_as_before can bring
 * over caches and whole finished subtrees; the links must be made after the requests and before
 * compute.
 */
#include "desktop/gui/layout/layout.hpp"

#include <algorithm>
#include <limits>

#include "core/base/on_exit.hpp"

namespace gui::inline layout {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
using Opt = std::optional<float>;

// The lower bound wins when the bounds cross: clampf(5, 10, 3) takes min(5, 3) = 3, then max(10,
// 3) = 10. This is the CSS rule that a minimum beats a maximum.
float clampf(float v, float lo, float hi) {
  return std::max(lo, std::min(v, hi));
}
// An unknown size stays unknown. A known one stops at 0, so padding wider than the box leaves an
// empty inside and not a negative one.
Opt minus(Opt v, float d) {
  return v ? Opt(std::max(0.f, *v - d)) : std::nullopt;
}
// Unbounded space stays unbounded, while a finite offer shrinks to 0 at the least: minus_inf(10,
// 16) is 0.
float minus_inf(float v, float d) {
  return std::isfinite(v) ? std::max(0.f, v - d) : v;
}

struct Limits {
  float min_w = 0, max_w = kInf, min_h = 0, max_h = kInf;
};

// Lengths are held by main and cross axis, so the same steps serve rows and columns. base is the
// size before flexing, hyp is base within its limits, and target is the main size after growing or
// shrinking. Sizes include padding and border; margins are kept apart in the m_ fields.
struct FlexItem {
  LayoutId id;
  float m_main_start, m_main_end, m_cross_start, m_cross_end;
  float base, hyp, target;
  float min_main, max_main, min_cross, max_cross;
  Opt cross_style;
  float cross = 0, baseline = 0;
  AlignItems align;
  // min_auto means the minimum comes from the content, min_resolved that min_main needs no more
  // work, and content_based that base was measured and not given by the style.
  bool frozen = false, min_auto = false, min_resolved = false, content_based = false;
  float violation = 0;
  float main_pos = 0, cross_pos = 0;
  // NaN equals no target, so an item that was never measured can't take the shortcut that reuses
  // measured_cross.
  float measured_main = NAN, measured_cross = 0;  // its max-content measure, when it had one
};

// Covers items[begin] up to but not including items[end]. max_above is the largest distance from
// an item's upper margin edge to its baseline, the height at which the line's baselines meet.
struct FlexLine {
  std::size_t begin, end;
  float cross = 0, offset = 0, max_above = 0;
};

// Edges with a fraction need a reference width, so a node that has them can't keep a box resolved
// at request time.
bool relative(const Edges<Dim>& e) {
  return e.top.kind == Dim::Kind::Fraction || e.right.kind == Dim::Kind::Fraction ||
         e.bottom.kind == Dim::Kind::Fraction || e.left.kind == Dim::Kind::Fraction;
}

// Tells whether a second layout at the measured size could differ from the measure. Fractions may
// resolve against a size that was unknown before, and grids and wrapping containers depend on the
// space they are offered, so both count as well.
bool any_fraction(const LayoutStyle& s) {
  for (const Dim* d : {&s.gap_x, &s.gap_y, &s.basis, &s.width, &s.height, &s.min_width,
                       &s.min_height, &s.max_width, &s.max_height})
    if (d->kind == Dim::Kind::Fraction) return true;
  return relative(s.padding) || relative(s.margin) || relative(s.inset) ||
         s.display == Display::Grid || s.wrap;
}

}  // namespace

struct LayoutEngine::FlexScratch {
  std::vector<FlexItem> items;
  std::vector<FlexLine> lines;
};

LayoutEngine::LayoutEngine() = default;
LayoutEngine::~LayoutEngine() = default;

// All four sides resolve against the reference width, top and bottom included, as CSS does: a
// padding of a tenth at width 200 is 20 on each side. pb_w and pb_h sum padding and border;
// margins stay outside them.
LayoutEngine::Box LayoutEngine::resolve_box(const LayoutStyle& s, Opt reference_w) {
  Box r;
  r.pad = {s.padding.top.resolve_or_zero(reference_w), s.padding.right.resolve_or_zero(reference_w),
           s.padding.bottom.resolve_or_zero(reference_w),
           s.padding.left.resolve_or_zero(reference_w)};
  r.margin = {
      s.margin.top.resolve_or_zero(reference_w), s.margin.right.resolve_or_zero(reference_w),
      s.margin.bottom.resolve_or_zero(reference_w), s.margin.left.resolve_or_zero(reference_w)};
  r.pb_w = r.pad.left + r.pad.right + s.border.left + s.border.right;
  r.pb_h = r.pad.top + r.pad.bottom + s.border.top + s.border.bottom;
  return r;
}

// Padding and margins without fractions are resolved once, at request time.
LayoutEngine::Box LayoutEngine::box_for(LayoutId id, Opt reference_w) const {
  const Node& n = nodes_[id];
  return n.box_relative ? resolve_box(styles_[n.style], reference_w) : n.box;
}

LayoutStyle LayoutStyle::from(const Style& s, float rem) {
  LayoutStyle l;
  l.display = s.display;
  // A block becomes a flex column, so the compute code has no block case: whatever is neither
  // hidden, measured nor a grid goes through compute_flex.
  if (s.display == Display::Block) {
    l.display = Display::Flex;
    l.direction = FlexDirection::Column;
  } else {
    l.direction = s.direction;
  }
  l.position = s.position;
  l.wrap = s.wrap;
  l.align_items = s.align_items;
  l.align_self = s.align_self;
  l.justify = s.justify;
  l.align_content = s.align_content;
  l.gap_x = Dim::from(s.gap_x, rem);
  l.gap_y = Dim::from(s.gap_y, rem);
  l.grow = s.grow;
  l.shrink = s.shrink;
  l.basis = Dim::from(s.basis, rem);
  l.width = Dim::from(s.width, rem);
  l.height = Dim::from(s.height, rem);
  l.min_width = Dim::from(s.min_width, rem);
  l.min_height = Dim::from(s.min_height, rem);
  l.max_width = Dim::from(s.max_width, rem);
  l.max_height = Dim::from(s.max_height, rem);
  auto edges = [&](const Edges<Length>& e) {
    return Edges<Dim>{Dim::from(e.top, rem), Dim::from(e.right, rem), Dim::from(e.bottom, rem),
                      Dim::from(e.left, rem)};
  };
  l.padding = edges(s.padding);
  l.margin = edges(s.margin);
  l.inset = edges(s.inset);
  l.border = s.border_widths;
  l.overflow_x = s.overflow_x;
  l.overflow_y = s.overflow_y;
  l.grid_columns = s.grid_columns;
  return l;
}

void LayoutEngine::clear() {
  // Swapping before clearing keeps the last tree readable in the before arrays and lets the older
  // buffers be filled again. Ids handed out earlier now index nodes_before_, not nodes_.
  nodes_before_.swap(nodes_);
  children_before_.swap(children_);
  styles_before_.swap(styles_);
  nodes_.clear();
  children_.clear();
  styles_.clear();
}

// A style equal to one of the last few distinct ones is shared: requests go children first, so a
// parent's style comes between runs of its children's.
std::uint32_t LayoutEngine::add_style(const LayoutStyle& style) {
  constexpr std::size_t kLookBack = 8;
  const std::size_t n = styles_.size();
  // Looks at eight styles at most: with n = 10 the loop compares indexes 9 down to 2. Missing an
  // equal style further back costs only a duplicate entry.
  for (std::size_t i = n; i > 0 && n - i < kLookBack; --i)
    if (styles_[i - 1] == style) return static_cast<std::uint32_t>(i - 1);
  styles_.push_back(style);
  return static_cast<std::uint32_t>(n);
}

void LayoutEngine::same_as_before(LayoutId now, LayoutId before) {
  // An id out of range leaves the node unlinked, and it is then laid out afresh.
  if (now >= nodes_.size() || before >= nodes_before_.size()) return;
  Node& n = nodes_[now];
  const Node& o = nodes_before_[before];
  if (n.child_count != o.child_count || !n.measure != !o.measure ||
      !(styles_[n.style] == styles_before_[o.style]))
    return;
  // The children must be linked to the old node's children in the same order, so this has to be
  // called for children before their parent. One unlinked child keeps the parent, and with it the
  // ancestors, from being linked.
  for (std::uint32_t i = 0; i < n.child_count; ++i)
    if (nodes_[children_[n.first_child + i]].before != children_before_[o.first_child + i]) return;
  n.before = before;
  // Measures from the last frame stay valid because style and subtree are equal. Measure functions
  // can only be checked for presence, so the caller must link leaves just when their content still
  // measures the same.
  std::copy(std::begin(o.cache), std::end(o.cache), std::begin(n.cache));
  n.next_cache = o.next_cache;
  n.performed = o.performed;
}

// A subtree laid out in the same space as last frame: every node keeps its place.
void LayoutEngine::take_layout_before(LayoutId id) {
  Node& n = nodes_[id];
  // n.before can be used without a check all the way down, as a node is linked only when its
  // children are.
  const Node& o = nodes_before_[n.before];
  n.content = o.content;
  n.baseline = o.baseline;
  n.performed = o.performed;
  ++reused_nodes_;
  for (std::uint32_t i = 0; i < n.child_count; ++i) {
    const LayoutId c = children_[n.first_child + i];
    // The parent's walk restores a child's place; the place of the subtree's top node is set by
    // whoever called compute_node for it.
    nodes_[c].relative = nodes_before_[nodes_[c].before].relative;
    take_layout_before(c);
  }
}

// Nodes are built in place: a node is large (its caches), and moving one costs.
LayoutEngine::Node& LayoutEngine::new_node(const LayoutStyle& style) {
  const std::uint32_t style_index = add_style(style);
  Node& n = nodes_.emplace_back();
  n.style = style_index;
  n.box_relative = relative(style.padding) || relative(style.margin);
  // Without fractions no reference width is needed, and box_for can return this stored box from
  // then on.
  if (!n.box_relative) n.box = resolve_box(style, std::nullopt);
  n.fractions = any_fraction(style);
  // A node's children are one run in children_ that starts here. request must append them before
  // another node is made, or the runs would mix.
  n.first_child = static_cast<std::uint32_t>(children_.size());
  return n;
}

LayoutId LayoutEngine::request(const LayoutStyle& style, std::span<const LayoutId> children) {
  bool fractions = false;
  // The flag gathers upwards, so one look at a node answers for its whole subtree. It needs the
  // children to have been requested already.
  for (LayoutId c : children) fractions = fractions || nodes_[c].fractions;
  Node& n = new_node(style);
  n.fractions = n.fractions || fractions;
  n.child_count = static_cast<std::uint32_t>(children.size());
  children_.insert(children_.end(), children.begin(), children.end());
  return static_cast<LayoutId>(nodes_.size() - 1);
}

LayoutId LayoutEngine::request_measured(const LayoutStyle& style, MeasureFn measure,
                                        float first_baseline) {
  Node& n = new_node(style);
  n.measure = std::move(measure);
  // Measured from the top of the content; compute_leaf adds padding and border to it.
  n.leaf_baseline = first_baseline;
  return static_cast<LayoutId>(nodes_.size() - 1);
}

void LayoutEngine::compute(LayoutId root, Size available, Point origin, bool fill, bool snap) {
  reused_nodes_ = 0;
  // A window's root fills the window unless it has sizes of its own; an overlay takes the
  // size of its content.
  const LayoutStyle& s = style_of(root);
  Opt kw = s.width.resolve(available.width), kh = s.height.resolve(available.height);
  // The filled size goes in as a known one, but compute_node still holds it within the root's own
  // minimum and maximum.
  if (fill && !kw) kw = available.width;
  if (fill && !kh) kh = available.height;
  const Size sz = compute_node(root, kw, kh, available, available.width, available.height, true);
  nodes_[root].relative = {origin, sz};
  // Runs last because it needs the relative place of the whole tree.
  finish_absolute(root, {0, 0}, snap);
}

void LayoutEngine::compute_at_width(LayoutId root, float width, Point origin, bool snap) {
  const LayoutStyle& s = style_of(root);
  // The width is fixed and the height is left to the content: unlimited height is on offer, and a
  // fractional height has no parent height to refer to.
  const Size available{width, kInf};
  const Opt kh = s.height.resolve(std::nullopt);
  const Size sz = compute_node(root, width, kh, available, width, std::nullopt, true);
  nodes_[root].relative = {origin, sz};
  finish_absolute(root, {0, 0}, snap);
}

void LayoutEngine::finish_absolute(LayoutId id, Point parent_origin, bool snap) {
  Node& n = nodes_[id];
  const Point o = parent_origin + n.relative.origin;  // unrounded, for the children
  n.absolute = {o, n.relative.size};
  if (snap) {
    // Rounds the edges and not the size, so neighbours neither overlap nor leave a gap. A box at
    // 10.4 and 10.4 wide ends at 20.8: it gets left 10, right 21 and width 11, and the next box,
    // starting at 20.8, also snaps to 21.
    const float l = std::round(o.x), t = std::round(o.y);
    n.absolute = {{l, t},
                  {std::round(o.x + n.relative.size.width) - l,
                   std::round(o.y + n.relative.size.height) - t}};
  }
  // Children start from the unrounded origin, otherwise rounding errors would add up with depth.
  for (std::uint32_t i = 0; i < n.child_count; ++i)
    finish_absolute(children_[n.first_child + i], o, snap);
}

// content_only: the size of the content alone, ignoring the node's own size properties (the
// content size suggestion of the automatic minimum size).
Size LayoutEngine::compute_node(LayoutId id, Opt kw, Opt kh, Size available, Opt parent_w,
                                Opt parent_h, bool perform, bool content_only, bool need_baseline) {
  // kw and kh are outer sizes the parent has settled, unset where the node must find its own.
  // available is the space on offer, and parent_w and parent_h are what fractions refer to. The
  // result includes padding and border but not margins.
  const LayoutStyle& s = style_of(id);
  if (s.display == Display::None) {
    nodes_[id].relative = {};
    return {};
  }
  // The inputs are kept as they came in, since the record of a performed layout is compared before
  // the style's own sizes are filled in.
  const Opt raw_kw = kw, raw_kh = kh;
  if (perform && nodes_[id].before != kNone && !content_only) {
    const Node::Performed& p = nodes_[id].performed;
    // The old placement holds only if every input is equal. A new parent height alone is enough to
    // refuse it, because fractions in the subtree may refer to it.
    if (p.valid && p.kw == kw && p.kh == kh && p.parent_w == parent_w && p.parent_h == parent_h &&
        p.available == available) {
      take_layout_before(id);
      return p.size;
    }
  }
  Limits lim;
  if (!content_only) {
    // The node's own size only fills an axis its parent left open. A size handed down has already
    // been through flexing or stretching and must not be undone here.
    if (!kw) kw = s.width.resolve(parent_w);
    if (!kh) kh = s.height.resolve(parent_h);
    lim.min_w = s.min_width.resolve(parent_w).value_or(0);
    lim.max_w = s.max_width.resolve(parent_w).value_or(kInf);
    lim.min_h = s.min_height.resolve(parent_h).value_or(0);
    lim.max_h = s.max_height.resolve(parent_h).value_or(kInf);
  }
  if (kw) kw = clampf(*kw, lim.min_w, std::max(lim.min_w, lim.max_w));
  if (kh) kh = clampf(*kh, lim.min_h, std::max(lim.min_h, lim.max_h));

  // The space offered along an axis with a known size changes nothing: one entry serves all.
  const float aw = kw ? NAN : available.width, ah = kh ? NAN : available.height;
  // NaN marks an axis whose offer doesn't matter. It is unequal even to itself, so without the
  // second test such an entry would never be found again.
  auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  // A leaf whose size is fixed on both axes is not measured: caching it only evicts entries.
  const bool cached = !perform && !(kw && kh && nodes_[id].measure);
  if (cached) {
    Node& n = nodes_[id];
    for (auto& c : n.cache) {
      if (!c.used) break;  // slots fill in order
      // Known sizes are compared after clamping, just as they were stored. An entry made with a
      // baseline also serves a call that needs none, but not the other way round.
      if (c.has_kw == kw.has_value() && (!kw || c.kw == *kw) && c.has_kh == kh.has_value() &&
          (!kh || c.kh == *kh) && same(c.aw, aw) && same(c.ah, ah) &&
          c.content_only == content_only && (c.with_baseline || !need_baseline)) {
        // Callers read the baseline from the node after the call, so a hit has to put it back
        // along with the size.
        n.baseline = c.baseline;
        return c.result;
      }
    }
    // A container whose size is fixed on both axes needs no look at its children, unless the
    // parent aligns it by its baseline.
    if (kw && kh && !n.measure && !need_baseline) {
      const Box box = box_for(id, parent_w);
      return {std::max(*kw, box.pb_w), std::max(*kh, box.pb_h)};
    }
  }
  // Counts the calls that reach a real computation; cache hits, reused subtrees and the shortcut
  // above don't add to it.
  ++measure_calls_;
  Size r;
  Node& n = nodes_[id];
  if (n.measure) {
    r = compute_leaf(id, kw, kh, available, parent_w);
  } else if (s.display == Display::Grid) {
    r = compute_grid(id, kw, kh, available, parent_w, perform);
  } else {
    r = compute_flex(id, kw, kh, available, parent_w, perform, need_baseline);
  }
  const Box box = box_for(id, parent_w);
  // Known sizes were clamped above, so only those found from the content are clamped here. Padding
  // and border come last and beat even the maximum: a maximum width of 20 with 15 of padding on
  // both sides gives 30.
  if (!kw) r.width = clampf(r.width, lim.min_w, std::max(lim.min_w, lim.max_w));
  if (!kh) r.height = clampf(r.height, lim.min_h, std::max(lim.min_h, lim.max_h));
  r.width = std::max(r.width, box.pb_w);
  r.height = std::max(r.height, box.pb_h);
  if (perform && !content_only)
    nodes_[id].performed = {raw_kw, raw_kh, parent_w, parent_h, available, r, true};
  if (cached) {
    Node& m = nodes_[id];
    // The slots form a ring: once all are used, the entry written longest ago is replaced. The
    // node is looked up by id once more to reach its cache after the nested layout.
    auto& c = m.cache[m.next_cache];
    m.next_cache = static_cast<std::uint8_t>((m.next_cache + 1) % kCacheSlots);
    c = {kw.value_or(0),
         kh.value_or(0),
         aw,
         ah,
         r,
         m.baseline,
         kw.has_value(),
         kh.has_value(),
         true,
         content_only,
         need_baseline || n.measure != nullptr};
  }
  return r;
}

Size LayoutEngine::compute_leaf(LayoutId id, Opt kw, Opt kh, Size available, Opt parent_w) {
  Node& n = nodes_[id];
  const Box box = box_for(id, parent_w);
  Size content{0, 0};
  // The content is measured only if an axis is open. The measure function deals in inner sizes, so
  // padding and border come off what goes in and are added to what comes back.
  if (!kw || !kh) {
    content =
        n.measure(minus(kw, box.pb_w), minus(kh, box.pb_h),
                  {minus_inf(available.width, box.pb_w), minus_inf(available.height, box.pb_h)});
  }
  // Moves the baseline from the content's top to the box's top: 12 in the content with 4 of
  // padding and 1 of border gives 17.
  nodes_[id].baseline = nodes_[id].leaf_baseline + box.pad.top + style_of(id).border.top;
  nodes_[id].content = content;
  return {kw ? *kw : content.width + box.pb_w, kh ? *kh : content.height + box.pb_h};
}

// Works in a fixed order: items with their base sizes, lines, the inner main size M, growing or
// shrinking, cross sizes, the inner cross size C, then positions. Each step reads what earlier
// ones left in the items and lines. Only with perform are the children laid out for real, at the
// sizes found here.
Size LayoutEngine::compute_flex(LayoutId id, Opt kw, Opt kh, Size available, Opt parent_w,
                                bool perform, bool need_baseline) {
  const LayoutStyle& s = style_of(id);  // styles_ does not grow during compute
  const Box box = box_for(id, parent_w);
  const bool row = s.direction == FlexDirection::Row;
  Limits own;
  own.min_w = s.min_width.resolve(parent_w).value_or(0);
  own.max_w = s.max_width.resolve(parent_w).value_or(kInf);
  // The parent's height isn't passed in, so fractional height limits have no reference here;
  // compute_node applies them to the result.
  own.min_h = s.min_height.resolve(std::nullopt).value_or(0);
  own.max_h = s.max_height.resolve(std::nullopt).value_or(kInf);

  const Opt inner_w = minus(kw, box.pb_w);
  const Opt inner_h = minus(kh, box.pb_h);
  const float avail_w = kw ? *inner_w : minus_inf(available.width, box.pb_w);
  const float avail_h = kh ? *inner_h : minus_inf(available.height, box.pb_h);
  const Opt main_inner = row ? inner_w : inner_h;
  const Opt cross_inner = row ? inner_h : inner_w;
  const float avail_main = row ? avail_w : avail_h;
  const float avail_cross = row ? avail_h : avail_w;
  const float gap_main = (row ? s.gap_x : s.gap_y).resolve_or_zero(main_inner);
  const float gap_cross = (row ? s.gap_y : s.gap_x).resolve_or_zero(cross_inner);

  // Items and lines live in vectors kept per nesting level: no allocation per call.
  if (scratch_.size() <= scratch_depth_) scratch_.push_back(std::make_unique<FlexScratch>());
  // The scratch is held by pointer, so this reference stays good when a nested call makes scratch_
  // grow.
  FlexScratch& scratch = *scratch_[scratch_depth_];
  ++scratch_depth_;
  // The level must be given back on the way out, or the next sibling would take a deeper slot and
  // share nothing.
  base::OnExit leave{[this] { --scratch_depth_; }};
  using Item = FlexItem;
  using Line = FlexLine;
  std::vector<Item>& items = scratch.items;
  items.clear();
  const Node& self = nodes_[id];
  const std::uint32_t first = self.first_child, count = self.child_count;

  // The child's content size along an axis, measured with the other axis fixed when known.
  auto measure_child = [&](const Item& it, Opt known_main, Opt known_cross, float avail_m,
                           bool content_only = false, bool want_baseline = false) {
    const float ac = minus_inf(avail_cross, it.m_cross_start + it.m_cross_end);
    const Size av = row ? Size{avail_m, ac} : Size{ac, avail_m};
    // Turns main and cross back into width and height: in a column the known main size is the
    // height.
    return compute_node(it.id, row ? known_main : known_cross, row ? known_cross : known_main, av,
                        inner_w, inner_h, false, content_only, want_baseline);
  };
  // Gives the cross size if it is settled before measuring: by the style, or by stretching in a
  // container of known cross size, where 100 with margins of 5 and 5 leaves 90. With wrapping the
  // line's size isn't known yet, so the answer is unset.
  auto stretched_cross = [&](const Item& it) -> Opt {
    if (it.cross_style) return it.cross_style;
    if (it.align == AlignItems::Stretch && cross_inner && !s.wrap)
      return clampf(*cross_inner - it.m_cross_start - it.m_cross_end, it.min_cross, it.max_cross);
    return std::nullopt;
  };

  for (std::uint32_t i = 0; i < count; ++i) {
    const LayoutId c = children_[first + i];
    const LayoutStyle& cs = style_of(c);
    if (cs.display == Display::None) {
      nodes_[c].relative = {};
      continue;
    }
    // Takes no room among the items; layout_absolute places it once the container's size is final.
    if (cs.position == Position::Absolute) continue;
    const Box cb = box_for(c, inner_w);
    Item it{};
    it.id = c;
    it.m_main_start = row ? cb.margin.left : cb.margin.top;
    it.m_main_end = row ? cb.margin.right : cb.margin.bottom;
    it.m_cross_start = row ? cb.margin.top : cb.margin.left;
    it.m_cross_end = row ? cb.margin.bottom : cb.margin.right;
    const Opt w = cs.width.resolve(inner_w), h = cs.height.resolve(inner_h);
    const Opt main_style = row ? w : h;
    it.cross_style = row ? h : w;
    const Dim& min_main_dim = row ? cs.min_width : cs.min_height;
    it.min_auto = min_main_dim.kind == Dim::Kind::Auto;
    it.min_main = min_main_dim.resolve(main_inner).value_or(0);
    it.max_main = (row ? cs.max_width : cs.max_height).resolve(main_inner).value_or(kInf);
    it.min_cross = (row ? cs.min_height : cs.min_width).resolve(cross_inner).value_or(0);
    it.max_cross = (row ? cs.max_height : cs.max_width).resolve(cross_inner).value_or(kInf);
    if (it.cross_style) it.cross_style = clampf(*it.cross_style, it.min_cross, it.max_cross);
    it.align = cs.align_self.value_or(s.align_items);
    const float pb_main = row ? cb.pb_w : cb.pb_h;
    // The base size comes from the basis, else from the main size in the style, else from a
    // measure with unlimited main space, which gives the max-content size.
    if (Opt basis = cs.basis.resolve(main_inner)) {
      it.base = *basis;
    } else if (main_style) {
      it.base = *main_style;
    } else {
      const Size sz = measure_child(it, std::nullopt, stretched_cross(it), kInf);
      it.base = row ? sz.width : sz.height;
      it.content_based = true;
      it.measured_main = it.base;
      it.measured_cross = row ? sz.height : sz.width;
    }
    it.base = std::max(it.base, pb_main);
    // A child that clips or scrolls along the main axis may shrink below its content, so its
    // automatic minimum is 0 and needs no measuring. A minimum set in the style is final as well.
    const bool scroller = (row ? cs.overflow_x : cs.overflow_y) != Overflow::Visible;
    if (!it.min_auto || scroller) it.min_resolved = true;
    if (it.min_auto && scroller) it.min_main = 0;
    it.min_main = std::max(it.min_main, pb_main);
    items.push_back(it);
  }

  // Automatic minimum size: the min-content size, capped by a definite specified size.
  auto resolve_min = [&](Item& it) {
    // Done on demand and once per item, because this measure can walk the whole subtree.
    if (it.min_resolved) return;
    it.min_resolved = true;
    // Offering no main space makes the content as narrow as it can be, and content_only keeps the
    // item's own size from hiding that.
    const Size sz = measure_child(it, std::nullopt, stretched_cross(it), 0.f, true);
    float content_min = row ? sz.width : sz.height;
    const LayoutStyle& cs = style_of(it.id);
    // An item 50 wide whose content needs 80 gets a minimum of 50, not 80: the automatic minimum
    // must not push it past its own size.
    if (Opt spec = (row ? cs.width : cs.height).resolve(row ? inner_w : inner_h))
      content_min = std::min(content_min, *spec);
    it.min_main = std::max(it.min_main, std::min(content_min, it.max_main));
  };
  for (auto& it : items) {
    // A content-based size is never below the min-content size: its minimum only matters
    // when it shrinks.
    if (it.min_auto && !it.min_resolved && !it.content_based) resolve_min(it);
    it.hyp = clampf(it.base, it.min_main, std::max(it.min_main, it.max_main));
  }

  // Lines.
  std::vector<Line>& lines = scratch.lines;
  lines.clear();
  const float limit = main_inner ? *main_inner : avail_main;
  {
    std::size_t begin = 0;
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].hyp + items[i].m_main_start + items[i].m_main_end;
      const float add = (i == begin ? 0 : gap_main) + outer;
      // The i > begin test gives an item wider than the limit a line of its own, where an empty
      // line would come out otherwise; 0.001 absorbs float error. With limit 100, gap 10 and items
      // 40, 40 and 20, the sums are 40, 90 and 120, so the third item starts a line.
      if (s.wrap && i > begin && used + add > limit + 0.001f) {
        lines.push_back({begin, i});
        begin = i;
        used = outer;
      } else {
        used += add;
      }
    }
    // Pushed even with no items, so there is at least one line and lines.size() - 1 below can't
    // wrap around.
    lines.push_back({begin, items.size()});
  }

  // The container's inner main size.
  float M;
  if (main_inner) {
    M = *main_inner;
  } else {
    M = 0;
    for (const auto& ln : lines) {
      float sum = 0;
      for (std::size_t i = ln.begin; i < ln.end; ++i)
        sum += items[i].hyp + items[i].m_main_start + items[i].m_main_end;
      if (ln.end > ln.begin) sum += gap_main * static_cast<float>(ln.end - ln.begin - 1);
      M = std::max(M, sum);
    }
    const float pbm = row ? box.pb_w : box.pb_h;
    // The limits include padding and border while M doesn't, so they are reduced first: a minimum
    // of 200 with 20 of padding and border holds M at 180 or more.
    const float lo = std::max(0.f, (row ? own.min_w : own.min_h) - pbm);
    const float hi = std::max(lo, (row ? own.max_w : own.max_h) - pbm);
    M = clampf(M, lo, hi);
  }

  // Resolve the flexible lengths of each line.
  for (const auto& ln : lines) {
    const std::size_t n = ln.end - ln.begin;
    if (n == 0) continue;
    const float gaps = gap_main * static_cast<float>(n - 1);
    float sum_hyp = gaps;
    for (std::size_t i = ln.begin; i < ln.end; ++i)
      sum_hyp += items[i].hyp + items[i].m_main_start + items[i].m_main_end;
    const bool growing = sum_hyp < M;
    // No free space: every item keeps its hypothetical size, so no minimum needs resolving
    // (min-content measures of whole subtrees otherwise cascade down every level).
    if (sum_hyp == M) {
      for (std::size_t i = ln.begin; i < ln.end; ++i) items[i].target = items[i].hyp;
      continue;
    }
    for (std::size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      it.target = it.hyp;
      const float factor = growing ? style_of(it.id).grow : style_of(it.id).shrink;
      // Items that can't flex in this direction are settled at once. When growing, a base of 120
      // cut to a hyp of 100 by its maximum has nothing to gain and stays at 100.
      it.frozen = factor == 0 || (growing && it.base > it.hyp) || (!growing && it.base < it.hyp);
      if (!growing && !it.frozen) resolve_min(it);
    }
    // The free space before the rounds start; factors that sum to less than 1 take their share of
    // this amount.
    float initial_free = M - gaps;
    for (std::size_t i = ln.begin; i < ln.end; ++i) {
      const Item& it = items[i];
      initial_free -= (it.frozen ? it.target : it.base) + it.m_main_start + it.m_main_end;
    }
    // A round either settles all open items or freezes those a limit has changed, and the next one
    // shares out what is left among the rest.
    for (int round = 0; round < 64; ++round) {
      float free = M - gaps, sum_factor = 0, sum_scaled = 0;
      bool any = false;
      for (std::size_t i = ln.begin; i < ln.end; ++i) {
        const Item& it = items[i];
        free -= (it.frozen ? it.target : it.base) + it.m_main_start + it.m_main_end;
        if (it.frozen) continue;
        any = true;
        const LayoutStyle& cs = style_of(it.id);
        sum_factor += growing ? cs.grow : cs.shrink;
        sum_scaled += cs.shrink * it.base;
      }
      if (!any) break;
      // Factors below 1 in total leave space unused: one item with grow 0.5 and 100 free takes 50.
      if (sum_factor < 1) {
        const float scaled = initial_free * sum_factor;
        if (std::abs(scaled) < std::abs(free)) free = scaled;
      }
      float violation = 0;
      for (std::size_t i = ln.begin; i < ln.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        const LayoutStyle& cs = style_of(it.id);
        float t = it.base;
        if (growing && sum_factor > 0) {
          // With 60 free, grow factors 1 and 2 add 20 and 40.
          t = it.base + free * cs.grow / sum_factor;
        } else if (!growing && sum_scaled > 0) {
          // Shrinking is weighted by base size, so small items don't vanish first: bases 100 and
          // 300 with equal factors and 40 too much lose 10 and 30.
          t = it.base + free * (cs.shrink * it.base) / sum_scaled;
        }
        const float clamped = clampf(t, it.min_main, std::max(it.min_main, it.max_main));
        // Positive when a minimum raised the item, negative when a maximum cut it. The sum tells
        // which kind outweighs the other and so has to be frozen first.
        it.violation = clamped - t;
        violation += it.violation;
        it.target = clamped;
      }
      // Freeze: all when there is no violation; else the items clamped in its direction.
      for (std::size_t i = ln.begin; i < ln.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        if (std::abs(violation) < 1e-4f || (violation > 0 && it.violation > 0) ||
            (violation < 0 && it.violation < 0))
          it.frozen = true;
      }
      bool all = true;
      for (std::size_t i = ln.begin; i < ln.end; ++i) all = all && items[i].frozen;
      if (all) break;
    }
  }

  // Hypothetical cross sizes and baselines.
  const bool baseline_row = row;
  for (auto& it : items) {
    if (it.cross_style) {
      it.cross = *it.cross_style;
      if (it.align == AlignItems::Baseline || (need_baseline && &it == &items.front())) {
        // The returned size is dropped; the call is made for the baseline it leaves on the node.
        measure_child(it, it.target, it.cross_style, it.target, false, true);
      }
    } else {
      // The first item gives the container its own baseline, when someone asks for it.
      const bool want_baseline =
          it.align == AlignItems::Baseline || (need_baseline && &it == &items.front());
      float measured;
      if (it.target == it.measured_main && !want_baseline && !nodes_[it.id].fractions) {
        // Kept at its max-content size: laid out at that size it is what was measured.
        measured = it.measured_cross;
      } else {
        const Size sz =
            measure_child(it, it.target, stretched_cross(it), it.target, false, want_baseline);
        measured = row ? sz.height : sz.width;
      }
      it.cross = clampf(measured, it.min_cross, std::max(it.min_cross, it.max_cross));
    }
    // NaN means the child has no baseline. Its cross size stands in, so in a row it is aligned by
    // its bottom edge.
    const float b = nodes_[it.id].baseline;
    it.baseline = std::isnan(b) ? it.cross : b;
  }

  // Line cross sizes.
  for (auto& ln : lines) {
    if (!s.wrap && cross_inner) {
      ln.cross = *cross_inner;
    }
    float max_outer = 0, max_above = 0, max_below = 0;
    for (std::size_t i = ln.begin; i < ln.end; ++i) {
      const Item& it = items[i];
      const float outer = it.cross + it.m_cross_start + it.m_cross_end;
      if (it.align == AlignItems::Baseline && baseline_row) {
        // Baseline items can need more room than the tallest of them: with 20 above and 5 below in
        // one, 12 above and 10 below in another, the line is 20 + 10 = 30, though the items are 25
        // and 22 high.
        const float above = it.baseline + it.m_cross_start;
        max_above = std::max(max_above, above);
        max_below = std::max(max_below, outer - above);
      } else {
        max_outer = std::max(max_outer, outer);
      }
    }
    ln.max_above = max_above;
    if (s.wrap || !cross_inner) ln.cross = std::max(max_outer, max_above + max_below);
  }
  float C;
  if (cross_inner) {
    C = *cross_inner;
  } else {
    C = 0;
    for (const auto& ln : lines) C += ln.cross;
    C += gap_cross * static_cast<float>(lines.size() - 1);
    const float pbc = row ? box.pb_h : box.pb_w;
    const float lo = std::max(0.f, (row ? own.min_h : own.min_w) - pbc);
    const float hi = std::max(lo, (row ? own.max_h : own.max_w) - pbc);
    C = clampf(C, lo, hi);
  }
  // align-content distributes the free cross space between lines.
  {
    float sum = gap_cross * static_cast<float>(lines.size() - 1);
    for (const auto& ln : lines) sum += ln.cross;
    // Only wrapping containers share this out. Negative free space, from lines that don't fit,
    // neither stretches nor spreads them, but it does move them for Center and End.
    float free = C - sum;
    float start = 0, between = 0;
    if (s.wrap) {
      switch (s.align_content) {
        case AlignContent::Stretch:
          if (free > 0)
            for (auto& ln : lines) ln.cross += free / static_cast<float>(lines.size());
          break;
        case AlignContent::Start:
          break;
        case AlignContent::Center:
          start = free / 2;
          break;
        case AlignContent::End:
          start = free;
          break;
        case AlignContent::SpaceBetween:
          if (lines.size() > 1 && free > 0) between = free / static_cast<float>(lines.size() - 1);
          break;
      }
    }
    float pos = start;
    for (auto& ln : lines) {
      ln.offset = pos;
      pos += ln.cross + gap_cross + between;
    }
  }

  // Positions.
  for (const auto& ln : lines) {
    const std::size_t n = ln.end - ln.begin;
    float used = gap_main * static_cast<float>(n ? n - 1 : 0);
    for (std::size_t i = ln.begin; i < ln.end; ++i)
      used += items[i].target + items[i].m_main_start + items[i].m_main_end;
    const float free = M - used;
    float pos = 0, extra = 0;
    switch (s.justify) {
      case JustifyContent::Start:
        break;
      case JustifyContent::Center:
        // Free space may be negative: items of 120 in 100 start at -10 and stick out by 10 at both
        // ends. SpaceBetween starts at 0 in that case.
        pos = free / 2;
        break;
      case JustifyContent::End:
        pos = free;
        break;
      case JustifyContent::SpaceBetween:
        if (n > 1 && free > 0) extra = free / static_cast<float>(n - 1);
        break;
    }
    for (std::size_t i = ln.begin; i < ln.end; ++i) {
      Item& it = items[i];
      // The line's size is final only now, so a stretched item gets its real cross size here,
      // whatever it measured before.
      if (it.align == AlignItems::Stretch && !it.cross_style) {
        it.cross = clampf(ln.cross - it.m_cross_start - it.m_cross_end, it.min_cross,
                          std::max(it.min_cross, it.max_cross));
      }
      it.main_pos = pos + it.m_main_start;
      pos += it.m_main_start + it.target + it.m_main_end + gap_main + extra;
      const float outer = it.cross + it.m_cross_start + it.m_cross_end;
      float cp = 0;
      switch (it.align) {
        case AlignItems::Start:
        case AlignItems::Stretch:
          break;
        case AlignItems::End:
          cp = ln.cross - outer;
          break;
        case AlignItems::Center:
          cp = (ln.cross - outer) / 2;
          break;
        case AlignItems::Baseline:
          // Moves the item down until its baseline meets the line's: with a line maximum of 20 and
          // 12 of its own, by 8.
          if (baseline_row) cp = ln.max_above - (it.baseline + it.m_cross_start);
          break;
      }
      it.cross_pos = ln.offset + cp + it.m_cross_start;
    }
  }

  const Size own_size = row ? Size{M + box.pb_w, C + box.pb_h} : Size{C + box.pb_w, M + box.pb_h};
  // Baseline of the container: its first item's.
  Node& me = nodes_[id];
  me.baseline = NAN;
  if (need_baseline && !items.empty()) {
    const Item& f = items.front();
    const float ox = box.pad.left + s.border.left, oy = box.pad.top + s.border.top;
    // Positions count from the inside of the padding, so the top border and padding are added to
    // reach the container's own edge.
    me.baseline = (row ? f.cross_pos : f.main_pos) + oy + f.baseline;
    (void)ox;
  }

  if (perform) {
    const float ox = box.pad.left + s.border.left, oy = box.pad.top + s.border.top;
    // M and C are settled by now, so the children's fractions can resolve even where the
    // container's size came from its content.
    const Opt fw = row ? Opt(M) : Opt(C), fh = row ? Opt(C) : Opt(M);
    float extent_w = 0, extent_h = 0;
    for (auto& it : items) {
      const float w = row ? it.target : it.cross, h = row ? it.cross : it.target;
      // Both sizes are handed down as known, which keeps the child from choosing others; it only
      // places its own children within them.
      const Size sz = compute_node(it.id, w, h, {w, h}, fw, fh, true);
      const float x = row ? it.main_pos : it.cross_pos, y = row ? it.cross_pos : it.main_pos;
      nodes_[it.id].relative = {{ox + x, oy + y}, sz};
      extent_w =
          std::max(extent_w, box.pad.left + x + sz.width + (row ? it.m_main_end : it.m_cross_end));
      extent_h =
          std::max(extent_h, box.pad.top + y + sz.height + (row ? it.m_cross_end : it.m_main_end));
    }
    // The content extent counts from inside the border, end margins and padding included, and is
    // never smaller than the container's own area inside its border.
    nodes_[id].content = {
        std::max(extent_w + box.pad.right, own_size.width - s.border.left - s.border.right),
        std::max(extent_h + box.pad.bottom, own_size.height - s.border.top - s.border.bottom)};
    Size final_size = own_size;
    if (kw) final_size.width = *kw;
    if (kh) final_size.height = *kh;
    // Absolute children come last, since right and bottom insets need the final size.
    layout_absolute(id, final_size, true);
  }
  return own_size;
}

void LayoutEngine::layout_absolute(LayoutId id, Size own, bool perform) {
  const Node& n = nodes_[id];
  const LayoutStyle& s = styles_[n.style];
  // Insets and fractions refer to the area inside the border, padding included, as CSS has it for
  // absolute boxes.
  const float pw = std::max(0.f, own.width - s.border.left - s.border.right);
  const float ph = std::max(0.f, own.height - s.border.top - s.border.bottom);
  const Box box = box_for(id, pw);
  const std::uint32_t first = n.first_child, count = n.child_count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const LayoutId c = children_[first + i];
    const LayoutStyle& cs = style_of(c);
    if (cs.position != Position::Absolute || cs.display == Display::None) continue;
    const Box cb = box_for(c, pw);
    const Opt l = cs.inset.left.resolve(pw), r = cs.inset.right.resolve(pw);
    const Opt t = cs.inset.top.resolve(ph), b = cs.inset.bottom.resolve(ph);
    Opt w = cs.width.resolve(pw), h = cs.height.resolve(ph);
    // Two opposite insets settle an open size: 200 with left 10 and right 30 leaves 160, less the
    // margins.
    if (!w && l && r) w = std::max(0.f, pw - *l - *r - cb.margin.left - cb.margin.right);
    if (!h && t && b) h = std::max(0.f, ph - *t - *b - cb.margin.top - cb.margin.bottom);
    const Size avail{
        std::max(0.f, pw - l.value_or(0) - r.value_or(0) - cb.margin.left - cb.margin.right),
        std::max(0.f, ph - t.value_or(0) - b.value_or(0) - cb.margin.top - cb.margin.bottom)};
    Size sz = compute_node(c, w, h, avail, pw, ph, false);
    // The size must be found before the children can be placed in it, so the node is measured
    // first and then laid out at exactly that size.
    if (perform) sz = compute_node(c, sz.width, sz.height, sz, pw, ph, true);
    float x, y;
    // Left wins over right when both are set. A box held only by its right edge starts at the far
    // side less its size: 200 wide, right 10 and size 50 give x = 140 without border and margin.
    // With neither inset it sits at the content's corner.
    if (l)
      x = s.border.left + *l + cb.margin.left;
    else if (r)
      x = own.width - s.border.right - *r - sz.width - cb.margin.right;
    else
      x = s.border.left + box.pad.left + cb.margin.left;
    if (t)
      y = s.border.top + *t + cb.margin.top;
    else if (b)
      y = own.height - s.border.bottom - *b - sz.height - cb.margin.bottom;
    else
      y = s.border.top + box.pad.top + cb.margin.top;
    nodes_[c].relative = {{x, y}, sz};
  }
}

Size LayoutEngine::compute_grid(LayoutId id, Opt kw, Opt kh, Size available, Opt parent_w,
                                bool perform) {
  const LayoutStyle s = style_of(id);
  const Box box = box_for(id, parent_w);
  // At least one column, since the column width and row count divide by it.
  const std::uint32_t cols = std::max<std::uint32_t>(1, s.grid_columns);
  const Opt inner_w = minus(kw, box.pb_w);
  const Opt inner_h = minus(kh, box.pb_h);
  const float gap_x = s.gap_x.resolve_or_zero(inner_w);
  const float gap_y = s.gap_y.resolve_or_zero(inner_h);
  std::vector<LayoutId> items;
  const Node& self = nodes_[id];
  for (std::uint32_t i = 0; i < self.child_count; ++i) {
    const LayoutId c = children_[self.first_child + i];
    const auto& cs = style_of(c);
    if (cs.display != Display::None && cs.position != Position::Absolute) items.push_back(c);
  }
  float W;
  // The width is the known one, else everything on offer, else enough for all columns to be as
  // wide as the widest item.
  if (inner_w) {
    W = *inner_w;
  } else if (std::isfinite(available.width)) {
    W = std::max(0.f, available.width - box.pb_w);
  } else {
    float widest = 0;
    for (LayoutId c : items)
      widest = std::max(widest, compute_node(c, std::nullopt, std::nullopt, {kInf, kInf},
                                             std::nullopt, std::nullopt, false)
                                    .width);
    W = widest * static_cast<float>(cols) + gap_x * static_cast<float>(cols - 1);
  }
  // Columns are equal: 320 with three columns and gaps of 10 gives (320 - 20) / 3 = 100.
  const float col_w =
      std::max(0.f, (W - gap_x * static_cast<float>(cols - 1)) / static_cast<float>(cols));
  // Rounds up, so 7 items in 3 columns take 3 rows, and no items take none.
  const std::size_t rows = (items.size() + cols - 1) / cols;
  std::vector<float> row_h(rows, 0.f);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const LayoutId c = items[i];
    const Box cb = box_for(c, W);
    const float w =
        style_of(c).width.resolve(col_w).value_or(col_w - cb.margin.left - cb.margin.right);
    const Size sz = compute_node(c, w, std::nullopt, {w, kInf}, col_w, std::nullopt, false);
    // Items fill the rows from left to right, so i / cols is the row; it becomes as high as its
    // tallest item with margins.
    row_h[i / cols] = std::max(row_h[i / cols], sz.height + cb.margin.top + cb.margin.bottom);
  }
  float H = 0;
  for (float h : row_h) H += h;
  if (rows > 1) H += gap_y * static_cast<float>(rows - 1);
  // A known height sets the size of the grid only; the rows keep the heights their items gave
  // them.
  const Size own{W + box.pb_w, (inner_h ? *inner_h : H) + box.pb_h};
  if (perform) {
    const float ox = box.pad.left + s.border.left, oy = box.pad.top + s.border.top;
    float y = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t k = 0; k < cols && r * cols + k < items.size(); ++k) {
        const LayoutId c = items[r * cols + k];
        const Box cb = box_for(c, W);
        const float w =
            style_of(c).width.resolve(col_w).value_or(col_w - cb.margin.left - cb.margin.right);
        // An item without a height of its own fills its row, less its margins.
        const float h = style_of(c).height.resolve(row_h[r]).value_or(row_h[r] - cb.margin.top -
                                                                      cb.margin.bottom);
        const Size sz = compute_node(c, w, h, {w, h}, col_w, row_h[r], true);
        nodes_[c].relative = {
            {ox + static_cast<float>(k) * (col_w + gap_x) + cb.margin.left, oy + y + cb.margin.top},
            sz};
      }
      y += row_h[r] + gap_y;
    }
    nodes_[id].content = {W + box.pad.left + box.pad.right, H + box.pad.top + box.pad.bottom};
    layout_absolute(id, {kw.value_or(own.width), kh.value_or(own.height)}, true);
  }
  // A grid offers no baseline, so a parent that aligns by baselines falls back to its cross size.
  nodes_[id].baseline = NAN;
  return own;
}

}  // namespace gui::inline layout
