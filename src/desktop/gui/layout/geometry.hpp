/*
 * Plain value types for positions, sizes and boxes, with x growing to the right and y growing
 * down. A box is kept as origin plus size and its edges are derived from them.
 */
#pragma once
// Logical-pixel geometry shared by layout, paint and input.
#include <algorithm>

namespace gui::inline layout {

struct Point {
  float x = 0, y = 0;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(Point, Point) = default;
};

struct Size {
  float width = 0, height = 0;
  friend bool operator==(Size, Size) = default;
};

struct Bounds {
  Point origin;
  Size size;

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  // The left and top edges belong to the box, the right and bottom ones don't, so of two boxes
  // side by side only one holds a point on the shared edge.
  bool contains(Point p) const {
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  // Boxes that don't meet give a size of 0, not a negative one: x ranges 0 to 10 and 20 to 30 give
  // l = 20, r = 10 and width 0.
  Bounds intersect(const Bounds& o) const {
    const float l = std::max(left(), o.left()), t = std::max(top(), o.top());
    const float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {{l, t}, {std::max(0.f, r - l), std::max(0.f, b - t)}};
  }
  bool intersects(const Bounds& o) const {
    return left() < o.right() && o.left() < right() && top() < o.bottom() && o.top() < bottom();
  }
  bool contains_bounds(const Bounds& o) const {
    return o.left() >= left() && o.right() <= right() && o.top() >= top() && o.bottom() <= bottom();
  }
  // The smallest box holding both (an empty box adds nothing).
  Bounds union_with(const Bounds& o) const {
    // Empty means neither width nor height here: a box 50 wide and 0 high still stretches the
    // result.
    if (size.width <= 0 && size.height <= 0) return o;
    if (o.size.width <= 0 && o.size.height <= 0) return *this;
    const float l = std::min(left(), o.left()), t = std::min(top(), o.top());
    const float r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
    return {{l, t}, {r - l, b - t}};
  }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

template <class T>
struct Edges {
  // Declared clockwise from the top, so a brace list {1, 2, 3, 4} means top, right, bottom, left.
  T top{}, right{}, bottom{}, left{};
  static Edges all(T v) { return {v, v, v, v}; }
  friend bool operator==(const Edges&, const Edges&) = default;
};

template <class T>
struct Corners {
  T top_left{}, top_right{}, bottom_right{}, bottom_left{};
  static Corners all(T v) { return {v, v, v, v}; }
  friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace gui::inline layout
