#pragma once
// Our flexbox engine: the CSS flexible box rules for the properties the style builders offer
// (direction, wrap, gap, grow/shrink/basis, automatic minimum size, align, justify,
// align-content), absolute positioning in the parent's padding box, percentages, scroll
// containers, and a grid of N equal columns. Sizes are border-box. The tree is rebuilt every
// frame: nodes are requested children first, then computed from a root.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/layout/style.hpp"

namespace gui::inline layout {

using LayoutId = std::uint32_t;

// A length with rem already resolved: px, a fraction of the reference size, or auto.
struct Dim {
  enum class Kind : std::uint8_t { Auto, Px, Fraction };
  Kind kind = Kind::Auto;
  float value = 0;
  static Dim from(Length l, float rem_px) {
    switch (l.unit) {
      case Length::Unit::Auto:
        return {};
      case Length::Unit::Px:
        return {Kind::Px, l.value};
      case Length::Unit::Rem:
        return {Kind::Px, l.value * rem_px};
      case Length::Unit::Fraction:
        return {Kind::Fraction, l.value};
    }
    return {};
  }
  // Auto or an unresolved fraction gives nothing.
  std::optional<float> resolve(std::optional<float> reference) const {
    if (kind == Kind::Px) return value;
    if (kind == Kind::Fraction && reference) return value * *reference;
    return std::nullopt;
  }
  float resolve_or_zero(std::optional<float> reference) const {
    return resolve(reference).value_or(0.f);
  }
  friend bool operator==(const Dim&, const Dim&) = default;
};

struct LayoutStyle {
  Display display = Display::Flex;
  Position position = Position::Relative;
  FlexDirection direction = FlexDirection::Row;
  bool wrap = false;
  AlignItems align_items = AlignItems::Stretch;
  std::optional<AlignItems> align_self;
  JustifyContent justify = JustifyContent::Start;
  AlignContent align_content = AlignContent::Stretch;
  Dim gap_x{Dim::Kind::Px, 0}, gap_y{Dim::Kind::Px, 0};
  float grow = 0, shrink = 1;
  Dim basis;
  Dim width, height, min_width, min_height, max_width, max_height;
  Edges<Dim> padding, margin, inset;
  Edges<float> border;
  Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
  std::uint16_t grid_columns = 0;

  static LayoutStyle from(const Style& s, float rem_px);
  friend bool operator==(const LayoutStyle&, const LayoutStyle&) = default;
};

// Size of a leaf's content. known: a size already fixed by the parent (content box);
// available: the space offered (content box; infinity = unbounded).
using MeasureFn = std::function<Size(std::optional<float> known_width,
                                     std::optional<float> known_height, Size available)>;

class LayoutEngine {
 public:
  LayoutEngine();
  ~LayoutEngine();
  LayoutEngine(const LayoutEngine&) = delete;
  LayoutEngine& operator=(const LayoutEngine&) = delete;
  void clear();
  LayoutId request(const LayoutStyle& style, std::span<const LayoutId> children);
  LayoutId request_measured(const LayoutStyle& style, MeasureFn measure,
                            float first_baseline = NAN);
  // Lays the subtree out in the available size with its border box at origin; fill makes an
  // auto-sized root take the whole available size; snap rounds the edges of every box to whole
  // pixels (crisp borders; neighbours stay flush).
  void compute(LayoutId root, Size available, Point origin = {}, bool fill = true,
               bool snap = false);
  // Lays a subtree out at a fixed width, its height from its content (rows of a list).
  void compute_at_width(LayoutId root, float width, Point origin = {}, bool snap = false);
  // Absolute border box after compute.
  Bounds bounds(LayoutId id) const { return nodes_[id].absolute; }
  // Extent of the children (for scroll containers), relative to the padding box.
  Size content_size(LayoutId id) const { return nodes_[id].content; }
  std::size_t node_count() const { return nodes_.size(); }
  // The last frame's tree is kept: a node just requested that is the same as node `before` of
  // that tree (same style, children that are the same as its children) takes over its sizes,
  // and a subtree laid out in the same space as before is not laid out again.
  void same_as_before(LayoutId now, LayoutId before);
  // Nodes that took over the last frame's layout whole, in the last compute.
  std::size_t reused_nodes() const { return reused_nodes_; }
  std::uint64_t measure_calls() const { return measure_calls_; }

 private:
  // Sizes computed in this pass, by the constraints that produced them: without it, each level
  // of nesting measures its children several times and the cost grows with depth.
  struct CacheEntry {
    // A known size is the float with its has_ flag (a compact std::optional: entries are
    // scanned on every measure, and a node holds eight).
    float kw = 0, kh = 0;
    float aw = 0, ah = 0;  // NAN along an axis whose size is known (the space offered is unused)
    Size result;
    float baseline = NAN;
    bool has_kw : 1 = false, has_kh : 1 = false;
    bool used : 1 = false;
    bool content_only : 1 = false;
    bool with_baseline : 1 = false;  // baseline computed too (only when someone aligns by it)
  };
  static constexpr int kCacheSlots = 8;
  // Resolved padding and margins, and padding plus border along each axis.
  struct Box {
    Edges<float> pad, margin;
    float pb_w = 0, pb_h = 0;
  };
  struct Node {
    std::uint32_t style = 0;  // in styles_
    Box box;
    bool box_relative = false;  // a fraction of the parent's width: resolved each time
    bool fractions = false;     // it or a descendant sizes by fractions, wraps or is a grid
    std::uint32_t first_child = 0, child_count = 0;
    MeasureFn measure;
    float leaf_baseline = NAN;
    Bounds relative;  // border box relative to the parent's border box
    Bounds absolute;
    Size content;
    float baseline = NAN;  // from the top of the border box
    CacheEntry cache[kCacheSlots];
    std::uint8_t next_cache = 0;
    // The last full layout of this node: its inputs and size.
    struct Performed {
      std::optional<float> kw, kh, parent_w, parent_h;
      Size available, size;
      bool valid = false;
    } performed;
    LayoutId before = kNone;  // the same node of the last frame's tree
  };
  static constexpr LayoutId kNone = ~LayoutId{0};
  void take_layout_before(LayoutId id);

  // Border-box size of a node; when perform is set, also positions its children.
  Size compute_node(LayoutId id, std::optional<float> known_w, std::optional<float> known_h,
                    Size available, std::optional<float> parent_w, std::optional<float> parent_h,
                    bool perform, bool content_only = false, bool need_baseline = false);
  Size compute_flex(LayoutId id, std::optional<float> known_w, std::optional<float> known_h,
                    Size available, std::optional<float> parent_w, bool perform,
                    bool need_baseline);
  Size compute_grid(LayoutId id, std::optional<float> known_w, std::optional<float> known_h,
                    Size available, std::optional<float> parent_w, bool perform);
  Size compute_leaf(LayoutId id, std::optional<float> known_w, std::optional<float> known_h,
                    Size available, std::optional<float> parent_w);
  Node& new_node(const LayoutStyle& style);
  static Box resolve_box(const LayoutStyle& s, std::optional<float> reference_w);
  Box box_for(LayoutId id, std::optional<float> reference_w) const;
  void layout_absolute(LayoutId id, Size own, bool perform);
  void finish_absolute(LayoutId id, Point parent_origin, bool snap);

  const LayoutStyle& style_of(LayoutId id) const { return styles_[nodes_[id].style]; }
  std::uint32_t add_style(const LayoutStyle& style);

  std::vector<Node> nodes_, nodes_before_;
  // The distinct styles of the tree: siblings and cousins mostly share one, so a node keeps an
  // index and the styles the layout reads stay in the processor's cache.
  std::vector<LayoutStyle> styles_, styles_before_;
  std::vector<LayoutId> children_, children_before_;
  std::size_t reused_nodes_ = 0;
  std::uint64_t measure_calls_ = 0;
  struct FlexScratch;
  std::vector<std::unique_ptr<FlexScratch>> scratch_;  // by nesting depth
  std::size_t scratch_depth_ = 0;
};

}  // namespace gui::inline layout
