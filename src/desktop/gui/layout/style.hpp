/*
 * Holds what an element can be told about its looks as plain data with defaults, its lengths still
 * in px, rem, fractions or auto. LayoutStyle::from takes a Style together with the rem size to
 * produce what the layout engine reads. Text settings work separately: a Style carries only a
 * TextStyleRefinement, and TextStyle::refine lays that over a complete TextStyle, so inheritance
 * comes out right only when ancestors are applied before descendants.
 */
#pragma once
// The style of one element: layout properties for the flex engine, paint properties, the
// inherited text style and the state styles (hover, focus, active, disabled).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/gui/layout/color.hpp"
#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/layout/length.hpp"

namespace gui::inline layout {

// Horizontal alignment of text in its box.
enum class TextAlign : std::uint8_t { Left, Center, Right };

enum class Display : std::uint8_t { Block, Flex, Grid, None };
enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column };
enum class AlignItems : std::uint8_t { Start, Center, End, Stretch, Baseline };
enum class JustifyContent : std::uint8_t { Start, Center, End, SpaceBetween };
enum class AlignContent : std::uint8_t { Stretch, Start, Center, End, SpaceBetween };
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };
enum class BorderStyle : std::uint8_t { Solid, Dashed };
enum class Cursor : std::uint8_t {
  Arrow,
  PointingHand,
  IBeam,
  OpenHand,
  ClosedHand,
  Crosshair,
  ResizeLeftRight,
  ResizeUpDown,
  ResizeDiagonal,      // top-left to bottom-right
  ResizeAntiDiagonal,  // top-right to bottom-left
  Hidden,
};

struct BoxShadow {
  Point offset;
  float blur = 0;
  float spread = 0;
  Color color;
};

// Inherited by descendants; unset fields come from the parent.
struct TextStyleRefinement {
  std::optional<std::string> family;
  std::optional<float> size;
  std::optional<int> weight;
  std::optional<Color> color;
  std::optional<Length> line_height;  // px/rem, or a fraction of the font size
  std::optional<TextAlign> align;
  std::optional<bool> no_wrap;
  std::optional<bool> ellipsis;
  std::optional<bool> underline;
  std::optional<bool> italic;
};

struct TextStyle {
  std::string family;
  float size = 16;
  int weight = 400;
  Color color = rgb(0x000000);
  Length line_height = relative(1.3f);
  TextAlign align = TextAlign::Left;
  bool no_wrap = false;
  bool ellipsis = false;
  bool underline = false;
  bool italic = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;

  // Overwrites only the fields that r has set, so this object must already hold the inherited
  // values. A field set to false still counts as set and turns off an inherited true.
  void refine(const TextStyleRefinement& r) {
    if (r.family) family = *r.family;
    if (r.size) size = *r.size;
    if (r.weight) weight = *r.weight;
    if (r.color) color = *r.color;
    if (r.line_height) line_height = *r.line_height;
    if (r.align) align = *r.align;
    if (r.no_wrap) no_wrap = *r.no_wrap;
    if (r.ellipsis) ellipsis = *r.ellipsis;
    if (r.underline) underline = *r.underline;
    if (r.italic) italic = *r.italic;
  }
  // A fraction multiplies this style's own font size, not a parent box: the default 1.3 at size 16
  // gives 20.8. A rem value uses rem_px instead, so rems(1.5) with a 16 px rem gives 24 whatever
  // the font size.
  float line_height_px(float rem_px) const {
    return line_height.unit == Length::Unit::Fraction ? line_height.value * size
                                                      : to_px(line_height, rem_px);
  }
};

struct Style {
  // layout
  Display display = Display::Block;
  Position position = Position::Relative;
  FlexDirection direction = FlexDirection::Row;
  bool wrap = false;
  AlignItems align_items = AlignItems::Stretch;
  std::optional<AlignItems> align_self;
  JustifyContent justify = JustifyContent::Start;
  AlignContent align_content = AlignContent::Stretch;
  // Zero has to be spelled out here and for padding, margin and radii, because a default Length is
  // auto rather than 0.
  Length gap_x = px(0), gap_y = px(0);
  float grow = 0, shrink = 1;
  Length basis;
  Length width, height, min_width, min_height, max_width, max_height;
  Edges<Length> padding = Edges<Length>::all(px(0));
  Edges<Length> margin = Edges<Length>::all(px(0));
  Edges<Length> inset;  // auto unless set
  Edges<float> border_widths;
  Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
  std::uint16_t grid_columns = 0;

  // paint
  Fill background;
  Color border_color = transparent_black();
  BorderStyle border_style = BorderStyle::Solid;
  Corners<Length> radii = Corners<Length>::all(px(0));
  std::vector<BoxShadow> shadows;
  float opacity = 1;
  std::optional<Cursor> cursor;
  bool visible = true;

  // Holds only what this element changes; unset fields let the inherited value through.
  TextStyleRefinement text;
};

// Returns the colour with its alpha scaled.
inline Color with_opacity(Color c, float o) {
  // The product is cut, not rounded: alpha 255 at 0.5 becomes 127. Keep o within 0 to 1, as
  // converting a float outside the range of the byte is undefined.
  c.a = static_cast<std::uint8_t>(c.a * o);
  return c;
}

}  // namespace gui::inline layout
