// Flexbox cases; every expected box is worked out by hand from the CSS flexible box rules
// (border-box sizing, min-width/height auto = the automatic minimum size).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "desktop/gui/layout/layout.hpp"
#include "support/test_name.hpp"

namespace gui {
namespace {

// Lays out small style trees and compares the resulting boxes with boxes worked out by hand. A
// tree of N is turned into engine nodes from the leaves up by build, which files the id of each
// named node; compute then places the tree in a given space, and the boxes are read back by name.
// Most cases are entries of one table run by a parameterised test, with styles put together from
// small functions that each change a few fields. The tests after the table cover scroll content
// sizes, a root sized by its content, measured leaves and the cost of measuring.
constexpr float kInf = std::numeric_limits<float>::infinity();

// One node of a test tree. With a content size it becomes a measured leaf and its kids are not
// passed to the engine.
struct N {
  std::string name;
  // May be nullptr, which leaves the node with the default style apart from its flex display.
  std::function<void(Style&)> style;
  std::vector<N> kids;
  std::optional<Size> content;  // a leaf of fixed content size
  // Handed to the engine only for leaves that have a content size.
  float baseline = NAN;
};

// The ids have meaning only for the engine beside them, so the two are kept together.
struct Built {
  LayoutEngine engine;
  std::map<std::string, LayoutId> ids;
};

LayoutId build(Built& b, const N& n) {
  std::vector<LayoutId> kids;
  // Children come first, because a container is requested with the ids of its finished children.
  for (const auto& k : n.kids) kids.push_back(build(b, k));
  Style s;
  // Set before the node's own style runs, so that a case can still choose None or Grid.
  s.display = Display::Flex;
  if (n.style) n.style(s);
  // The 16 is the pixel size of one rem: in the "rem lengths" case rems(1) of padding gives 16 and
  // rems(2) of width gives 32.
  const LayoutStyle ls = LayoutStyle::from(s, 16);
  LayoutId id;
  if (n.content) {
    // Copied so that the measuring callback does not depend on the tree node. The callback returns
    // this size whatever space it is offered.
    const Size c = *n.content;
    id = b.engine.request_measured(
        ls, [c](auto, auto, Size) { return c; }, n.baseline);
  } else {
    id = b.engine.request(ls, kids);
  }
  // Unnamed nodes are laid out but cannot be looked up. Names must be unique within a tree, since
  // a second one would replace the first id.
  if (!n.name.empty()) b.ids[n.name] = id;
  return id;
}

// One table entry. The name serves both as the test's name and as the prefix of its failure
// messages.
struct Case {
  const char* name;
  Size root_size;
  N root;
  // Only the boxes listed here are checked. The display none case, for instance, lists just the
  // item that remains.
  std::map<std::string, Bounds> expected;
};

auto w(float v) {
  return [v](Style& s) { s.width = px(v); };
}
auto wh(float a, float b) {
  return [a, b](Style& s) {
    s.width = px(a);
    s.height = px(b);
  };
}
// Applies the style functions from left to right, so a later one overrides an earlier one:
// all(flex1(), grow(2)) keeps the zero basis but ends with a grow factor of 2, which splits 300
// into 200 and 100 against a plain flex1().
template <class... F>
std::function<void(Style&)> all(F... f) {
  return [=](Style& s) { (f(s), ...); };
}
auto row() {
  return [](Style& s) { s.direction = FlexDirection::Row; };
}
auto col() {
  return [](Style& s) { s.direction = FlexDirection::Column; };
}
// Leaves the basis alone, so only the space left over after the items' base sizes is shared: of
// 300, two 50 wide items leave 200, and two growing items get 100 each on top of their own base.
auto grow(float g = 1) {
  return [g](Style& s) { s.grow = g; };
}
// With a zero basis the whole line is shared by factor and content no longer counts as a starting
// size, though it still counts as the automatic minimum.
auto flex1() {
  return [](Style& s) {
    s.grow = 1;
    s.shrink = 1;
    s.basis = relative(0);
  };
}
auto h(float v) {
  return [v](Style& s) { s.height = px(v); };
}
// Needed wherever a fixed size must survive a line that is too short; without it such items give
// way, as the shrink cases show.
auto shrink0() {
  return [](Style& s) { s.shrink = 0; };
}
// Replaces the automatic minimum, which would otherwise stop an item from becoming narrower than
// its content.
auto min_w0() {
  return [](Style& s) { s.min_width = px(0); };
}
auto gap(float g) {
  return [g](Style& s) {
    s.gap_x = px(g);
    s.gap_y = px(g);
  };
}

// Arguments are left, top, width and height. Positions include the offset of the root and are not
// relative to the parent.
Bounds B(float x, float y, float ww, float hh) {
  return {{x, y}, {ww, hh}};
}

class FlexCases : public ::testing::TestWithParam<Case> {};

TEST_P(FlexCases, BoxesFollowTheCssRules) {
  const Case& c = GetParam();
  Built b;
  const LayoutId root = build(b, c.root);
  // The root takes the full size given here, which is why a child with no height in a 300 by 100
  // row stretches to 100.
  b.engine.compute(root, c.root_size);
  for (const auto& [name, want] : c.expected) {
    // Looking up with at() makes a misspelt name in the expected boxes throw, where the index
    // operator would quietly add an id.
    const Bounds got = b.engine.bounds(b.ids.at(name));
    // The tolerance is for fractions such as 93.3333, a third of 280 in the grid case.
    EXPECT_NEAR(got.left(), want.left(), 0.01) << c.name << " " << name << " x";
    EXPECT_NEAR(got.top(), want.top(), 0.01) << c.name << " " << name << " y";
    EXPECT_NEAR(got.size.width, want.size.width, 0.01) << c.name << " " << name << " width";
    EXPECT_NEAR(got.size.height, want.size.height, 0.01) << c.name << " " << name << " height";
  }
}

// Three entries need more than one step. Basis 0 in a width of 100: both items first get 50, the
// first is held at its content of 80, and the other is left with 20. Shrinking 120 and 150 into
// 200: the 70 too much is split by base size, so the first loses 70 * 120 / 270 = 31.11 and ends
// at 88.89. Wrapping in a height of 200: lines of 20 and 30 leave 150, each line gains 75, and the
// second starts at 20 + 75 = 95.
const Case kCases[] = {
    {"row places items in order", {300, 100},
     {"root", row(), {{"a", wh(50, 20)}, {"b", wh(70, 30)}}},
     {{"a", B(0, 0, 50, 20)}, {"b", B(50, 0, 70, 30)}}},
    {"row gap", {300, 100},
     {"root", all(row(), gap(10)), {{"a", wh(50, 20)}, {"b", wh(70, 30)}}},
     {{"a", B(0, 0, 50, 20)}, {"b", B(60, 0, 70, 30)}}},
    {"auto height stretches on the cross axis", {300, 100},
     {"root", row(), {{"a", w(50)}}},
     {{"a", B(0, 0, 50, 100)}}},
    {"grow shares the free space by factor", {300, 100},
     {"root", row(), {{"a", w(50)}, {"b", grow()}, {"c", all(w(50), grow())}}},
     {{"a", B(0, 0, 50, 100)}, {"b", B(50, 0, 100, 100)}, {"c", B(150, 0, 150, 100)}}},
    {"grow 2:1", {300, 10},
     {"root", row(), {{"a", all(flex1(), grow(2))}, {"b", flex1()}}},
     {{"a", B(0, 0, 200, 10)}, {"b", B(200, 0, 100, 10)}}},
    {"basis 0 items split equally whatever their content", {300, 10},
     {"root", row(), {{"a", flex1(), {}, Size{100, 10}}, {"b", flex1(), {}, Size{20, 10}}}},
     {{"a", B(0, 0, 150, 10)}, {"b", B(150, 0, 150, 10)}}},
    {"basis 0 item cannot go below its content (min-width auto)", {100, 10},
     {"root", row(), {{"a", flex1(), {}, Size{80, 10}}, {"b", flex1(), {}, Size{10, 10}}}},
     {{"a", B(0, 0, 80, 10)}, {"b", B(80, 0, 20, 10)}}},
    {"min-width 0 lets a basis 0 item share equally", {100, 10},
     {"root", row(), {{"a", all(flex1(), min_w0()), {}, Size{80, 10}}, {"b", flex1(), {}, Size{10, 10}}}},
     {{"a", B(0, 0, 50, 10)}, {"b", B(50, 0, 50, 10)}}},
    {"shrink in proportion to the base size", {200, 10},
     {"root", row(), {{"a", w(150)}, {"b", w(100)}}},
     {{"a", B(0, 0, 120, 10)}, {"b", B(120, 0, 80, 10)}}},
    {"shrink 0 keeps its size", {200, 10},
     {"root", row(), {{"a", all(w(150), shrink0())}, {"b", w(150)}}},
     {{"a", B(0, 0, 150, 10)}, {"b", B(150, 0, 50, 10)}}},
    {"content item does not shrink below its content", {200, 10},
     {"root", row(), {{"a", nullptr, {}, Size{120, 10}}, {"b", w(150)}}},
     {{"a", B(0, 0, 120, 10)}, {"b", B(120, 0, 80, 10)}}},
    {"min-width 0 lets a content item shrink", {200, 10},
     {"root", row(), {{"a", min_w0(), {}, Size{120, 10}}, {"b", w(150)}}},
     {{"a", B(0, 0, 88.8889f, 10)}, {"b", B(88.8889f, 0, 111.1111f, 10)}}},
    {"max-width freezes a growing item", {300, 10},
     {"root", row(), {{"a", all(grow(), [](Style& s) { s.max_width = px(100); })}, {"b", grow()}}},
     {{"a", B(0, 0, 100, 10)}, {"b", B(100, 0, 200, 10)}}},
    {"column with a growing item", {100, 300},
     {"root", col(), {{"a", h(50)}, {"b", grow()}}},
     {{"a", B(0, 0, 100, 50)}, {"b", B(0, 50, 100, 250)}}},
    {"justify center", {300, 10},
     {"root", all(row(), [](Style& s) { s.justify = JustifyContent::Center; }), {{"a", w(50)}, {"b", w(50)}}},
     {{"a", B(100, 0, 50, 10)}, {"b", B(150, 0, 50, 10)}}},
    {"justify end", {300, 10},
     {"root", all(row(), [](Style& s) { s.justify = JustifyContent::End; }), {{"a", w(50)}, {"b", w(50)}}},
     {{"a", B(200, 0, 50, 10)}, {"b", B(250, 0, 50, 10)}}},
    {"justify space-between", {300, 10},
     {"root", all(row(), [](Style& s) { s.justify = JustifyContent::SpaceBetween; }),
      {{"a", w(50)}, {"b", w(50)}, {"c", w(50)}}},
     {{"a", B(0, 0, 50, 10)}, {"b", B(125, 0, 50, 10)}, {"c", B(250, 0, 50, 10)}}},
    {"space-between with one item starts it", {300, 10},
     {"root", all(row(), [](Style& s) { s.justify = JustifyContent::SpaceBetween; }), {{"a", w(50)}}},
     {{"a", B(0, 0, 50, 10)}}},
    {"align items center and end", {300, 100},
     {"root", all(row(), [](Style& s) { s.align_items = AlignItems::Center; }),
      {{"a", wh(50, 20)}, {"b", all(wh(50, 20), [](Style& s) { s.align_self = AlignItems::End; })}}},
     {{"a", B(0, 40, 50, 20)}, {"b", B(50, 80, 50, 20)}}},
    {"baseline alignment", {300, 100},
     {"root", all(row(), [](Style& s) { s.align_items = AlignItems::Start; }),
      {{"l", [](Style& s) { s.align_items = AlignItems::Baseline; },
        {N{"a", nullptr, {}, Size{50, 20}, 15}, N{"b", nullptr, {}, Size{50, 40}, 30}}}}},
     {{"a", B(0, 15, 50, 20)}, {"b", B(50, 0, 50, 40)}, {"l", B(0, 0, 100, 40)}}},
    {"wrap breaks lines and align-content stretches them", {200, 200},
     {"root", all(row(), [](Style& s) { s.wrap = true; }),
      {{"a", wh(120, 20)}, {"b", wh(120, 30)}, {"c", wh(50, 10)}}},
     {{"a", B(0, 0, 120, 20)}, {"b", B(0, 95, 120, 30)}, {"c", B(120, 95, 50, 10)}}},
    {"wrap with gaps and lines packed at the start", {200, 200},
     {"root", all(row(), gap(10), [](Style& s) { s.wrap = true; s.align_content = AlignContent::Start; }),
      {{"a", wh(120, 20)}, {"b", wh(120, 30)}, {"c", wh(50, 10)}}},
     {{"a", B(0, 0, 120, 20)}, {"b", B(0, 30, 120, 30)}, {"c", B(130, 30, 50, 10)}}},
    {"margins push items", {300, 100},
     {"root", row(), {{"a", all(wh(50, 20), [](Style& s) { s.margin = Edges<Length>::all(px(10)); })}, {"b", wh(10, 10)}}},
     {{"a", B(10, 10, 50, 20)}, {"b", B(70, 0, 10, 10)}}},
    {"padding and border make the content box; sizes are border-box", {300, 100},
     {"root", all(row(), [](Style& s) { s.padding = Edges<Length>::all(px(10)); s.border_widths = Edges<float>::all(2); }),
      {{"a", grow()}}},
     {{"a", B(12, 12, 276, 76)}}},
    {"rem lengths", {300, 100},
     {"root", all(row(), [](Style& s) { s.padding.left = rems(1); }), {{"a", [](Style& s) { s.width = rems(2); }}}},
     {{"a", B(16, 0, 32, 100)}}},
    {"percent sizes resolve against the content box", {400, 200},
     {"root", all(row(), [](Style& s) { s.padding = Edges<Length>::all(px(20)); }),
      {{"a", [](Style& s) { s.width = percent(50); s.height = percent(25); }}, {"b", [](Style& s) { s.width = percent(25); }}}},
     {{"a", B(20, 20, 180, 40)}, {"b", B(200, 20, 90, 160)}}},
    {"absolute insets in the padding box", {300, 200},
     {"root", [](Style& s) { s.padding = Edges<Length>::all(px(10)); },
      {{"tl", [](Style& s) { s.position = Position::Absolute; s.inset.left = px(5); s.inset.top = px(5); s.width = px(50); s.height = px(50); }},
       {"br", [](Style& s) { s.position = Position::Absolute; s.inset.right = px(10); s.inset.bottom = px(10); s.width = px(50); s.height = px(50); }},
       {"span", [](Style& s) { s.position = Position::Absolute; s.inset.left = px(10); s.inset.right = px(10); s.inset.top = px(0); s.height = px(5); }},
       {"neg", [](Style& s) { s.position = Position::Absolute; s.inset.left = px(-20); s.inset.top = px(-4); s.width = px(30); s.height = px(8); }},
       {"pct", [](Style& s) { s.position = Position::Absolute; s.inset.left = percent(50); s.inset.top = percent(50); s.width = percent(25); s.height = px(10); }},
       {"static", [](Style& s) { s.position = Position::Absolute; s.width = px(7); s.height = px(7); }},
       {"flow", wh(100, 20)}}},
     {{"tl", B(5, 5, 50, 50)}, {"br", B(240, 140, 50, 50)}, {"span", B(10, 0, 280, 5)},
      {"neg", B(-20, -4, 30, 8)}, {"pct", B(150, 100, 75, 10)}, {"static", B(10, 10, 7, 7)},
      {"flow", B(10, 10, 100, 20)}}},
    {"display none takes no room", {300, 10},
     {"root", row(), {{"a", all(w(50), [](Style& s) { s.display = Display::None; })}, {"b", w(50)}}},
     {{"b", B(0, 0, 50, 10)}}},
    {"grid of three equal columns", {300, 100},
     {"root", all(gap(10), [](Style& s) { s.display = Display::Grid; s.grid_columns = 3; }),
      {{"a", h(20)}, {"b", h(30)}, {"c", h(10)}, {"d", h(5)}, {"e", nullptr}}},
     {{"a", B(0, 0, 93.3333f, 20)}, {"b", B(103.3333f, 0, 93.3333f, 30)}, {"c", B(206.6667f, 0, 93.3333f, 10)},
      {"d", B(0, 40, 93.3333f, 5)}, {"e", B(103.3333f, 40, 93.3333f, 5)}}},
    {"nested scroll containers keep their content size", {200, 100},
     {"outer", all(col(), [](Style& s) { s.overflow_y = Overflow::Scroll; }),
      {{"inner", all(col(), h(60), shrink0(), [](Style& s) { s.overflow_y = Overflow::Scroll; }),
        {{"i1", all(h(40), shrink0())}, {"i2", all(h(40), shrink0())}, {"i3", all(h(40), shrink0())}}},
       {"after", all(h(80), shrink0())}}},
     {{"inner", B(0, 0, 200, 60)}, {"i3", B(0, 80, 200, 40)}, {"after", B(0, 60, 200, 80)}}},
    {"fixed heights in a short column shrink (min-height auto is 0 without content)", {100, 100},
     {"root", col(), {{"a", h(80)}, {"b", h(80)}}},
     {{"a", B(0, 0, 100, 50)}, {"b", B(0, 50, 100, 50)}}},
};

INSTANTIATE_TEST_SUITE_P(Flexbox, FlexCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name and needs each to be unique, so the descriptive case
                           // name goes through a conversion, and two cases must not end up with
                           // the same one.
                           return testing_support::test_name(param.param.name);
                         });

TEST(Layout, ScrollContentSizeCoversOverflowingChildren) {
  Built b;
  // Every child has shrink 0; otherwise the columns would squeeze their children to fit and there
  // would be less overflow to measure.
  N tree{"outer",
         all(col(), [](Style& s) { s.overflow_y = Overflow::Scroll; }),
         {{"inner",
           all(col(), h(60), shrink0(), [](Style& s) { s.overflow_y = Overflow::Scroll; }),
           {{"i1", all(h(40), shrink0())},
            {"i2", all(h(40), shrink0())},
            {"i3", all(h(40), shrink0())}}},
          {"after", all(h(80), shrink0())}}};
  const LayoutId root = build(b, tree);
  b.engine.compute(root, {200, 100});
  // The inner box counts with its own height of 60, not with what scrolls inside it: 60 + 80 =
  // 140.
  EXPECT_EQ(b.engine.content_size(b.ids["outer"]).height, 140);
  // Three children of 40 make 120, twice the height of the box that holds them.
  EXPECT_EQ(b.engine.content_size(b.ids["inner"]).height, 120);
}

TEST(Layout, ContentSizedRootOfAnOverlay) {
  Built b;
  N tree{"menu", col(), {{"a", wh(120, 20)}, {"b", wh(80, 20)}}};
  const LayoutId root = build(b, tree);
  // The third argument is the origin of the root. The last one, false, lets the root take the size
  // of its content and not fill the 1000 by 1000 space.
  b.engine.compute(root, {1000, 1000}, {30, 40}, false);
  // The width is that of the wider child, 120, and the height is the sum of both, 20 + 20.
  EXPECT_EQ(b.engine.bounds(root), B(30, 40, 120, 40));
  // The top is the origin plus the first child, 40 + 20. The item keeps its own width of 80
  // although the menu is 120 wide.
  EXPECT_EQ(b.engine.bounds(b.ids["b"]), B(30, 60, 80, 20));
  (void)kInf;
}

TEST(Layout, MeasuredLeavesKeepTheirPaddingAndBorder) {
  LayoutEngine e;
  Style leaf;
  leaf.display = Display::Flex;
  leaf.padding = Edges<Length>::all(px(5));
  leaf.border_widths = Edges<float>::all(1);
  // The callback reports only the content size; the engine has to add padding and border around
  // it.
  const LayoutId l = e.request_measured(LayoutStyle::from(leaf, 16), [](auto, auto, Size) {
    return Size{10, 10};
  });
  Style row;
  row.display = Display::Flex;
  // Keeps the leaf at its own height; stretched to the row, it would be 100 high and hide the sum
  // under test.
  row.align_items = AlignItems::Start;
  const LayoutId ids[] = {l};
  const LayoutId root = e.request(LayoutStyle::from(row, 16), ids);
  e.compute(root, {100, 100});
  // Each axis is 10 of content plus 5 of padding and 1 of border on both sides: 10 + 10 + 2 = 22.
  EXPECT_EQ(e.bounds(l), B(0, 0, 22, 22));
}

// Nested rows and columns measured independently grew exponentially with depth: the cost per
// node must not depend on how deep the chain is.
TEST(Layout, MeasuringStaysLinearAtAnyDepth) {
  // Builds a chain of nested containers, lays it out once and returns the measure calls per node.
  // Each level adds four measured leaves and one container, so a depth of 4 requests 20 nodes.
  auto per_node = [](int depth) {
    LayoutEngine e;
    Style leaf;
    leaf.display = Display::Flex;
    Style level;
    level.display = Display::Flex;
    level.gap_x = px(2);
    LayoutId inner = 0;
    for (int d = 0; d < depth; ++d) {
      std::vector<LayoutId> kids;
      for (int i = 0; i < 4; ++i)
        kids.push_back(e.request_measured(
            LayoutStyle::from(leaf, 16),
            [](auto, auto, Size) {
              return Size{12, 10};
            },
            8));
      // The innermost level has no container to hold; until then inner is only a starting value
      // and not a node.
      if (d > 0) kids.push_back(inner);
      // Alternating directions make the main axis of one level the cross axis of the next, so a
      // parent's question about size passes down through the whole chain.
      level.direction = d % 2 ? FlexDirection::Column : FlexDirection::Row;
      // Levels 0, 3, 6 and so on grow, which mixes flexible and content-sized containers. The
      // style object is reused, so both fields have to be set again on every pass.
      level.grow = d % 3 == 0 ? 1.f : 0.f;
      inner = e.request(LayoutStyle::from(level, 16), kids);
    }
    // After the loop inner is the outermost container, the root of the chain.
    e.compute(inner, {1300, 900});
    // Dividing by the node count makes chains of different depth comparable.
    return static_cast<double>(e.measure_calls()) / static_cast<double>(e.node_count());
  };
  const double shallow = per_node(4), deep = per_node(14), deeper = per_node(24);
  // A few passes per node at most; ten more levels add almost nothing.
  EXPECT_LT(shallow, 30);
  EXPECT_LT(deep, 30);
  // Compares depth 24 with depth 14. If each level doubled the work per node, ten more levels
  // would multiply it by about 1000, so a limit of 1.25 leaves room for small effects but not for
  // growth with depth.
  EXPECT_LT(deeper, deep * 1.25);
}

}  // namespace
}  // namespace gui
